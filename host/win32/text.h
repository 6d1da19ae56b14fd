// Text between the host's UTF-8 strings and Windows' UTF-16 and ANSI, and output that shows
// UTF-8 right whether it goes to a console, a pipe or a file.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
// The same for UTF-16 held as char16_t, as the player's settings hold their texts.
std::string Utf8FromUtf16(std::u16string_view text);
// UTF-16 held as char16_t as a wide string: the same code units.
inline std::wstring WideFromUtf16(std::u16string_view text) {
    return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}
// Text in the ANSI code page, as a plug-in's descriptions are written, as UTF-8; "" for NULL.
std::string Utf8FromAnsi(const char* ansi);
// The other way: UTF-16 in the ANSI code page, as the player's winamp.ini holds its paths.
std::string AnsiFromWide(std::wstring_view wide);

// One line for a Win32 error code: "Windows error 2 (The system cannot find the file
// specified.)", the text as the system words it.
std::string WindowsErrorText(DWORD code);

// Whether `handle` is a console (where WriteConsoleW shows any text) rather than a pipe or
// a file (which get the UTF-8 bytes, for a UTF-8 terminal or reader to show).
bool IsConsole(HANDLE handle);

// UTF-8 text to standard output or standard error, unbuffered: through WriteConsoleW to a
// console, as the bytes themselves anywhere else.
void WriteOut(std::string_view utf8);
void WriteErr(std::string_view utf8);
// printf-style formatting, then WriteOut / WriteErr.
void PrintOut(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));
void PrintErr(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));
