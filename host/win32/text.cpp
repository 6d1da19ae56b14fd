/*
 * Converts text by asking Windows for the length first and then filling a string of that size,
 * with UTF-16 as the middle form between ANSI and UTF-8. Output runs through Write, which tests
 * the handle on each call and sends either UTF-16 to a console or the bytes as they are. The
 * printf-style functions format into a buffer in Print and then take the same path.
 */
#include "text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

std::wstring WideFromUtf8(std::string_view utf8) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    return wide;
}

namespace {

std::string Narrow(UINT codePage, std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    // The length is passed explicitly, so no NUL is counted and the result has exactly n bytes.
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), size, text.data(), n, nullptr, nullptr);
    return text;
}

} // namespace

std::string Utf8FromWide(std::wstring_view wide) {
    return Narrow(CP_UTF8, wide);
}

std::string Utf8FromUtf16(std::u16string_view text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide text is UTF-16");
    return Utf8FromWide({reinterpret_cast<const wchar_t*>(text.data()), text.size()});
}

std::string AnsiFromWide(std::wstring_view wide) {
    return Narrow(CP_ACP, wide);
}

std::string Utf8FromAnsi(const char* ansi) {
    if (ansi == nullptr || *ansi == '\0') {
        return {};
    }
    // A length of -1 reads up to the NUL and counts it: "abc" gives n = 4, and the resize below
    // brings the text back to 3.
    const int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide.data(), n);
    wide.resize(wide.size() - 1); // the NUL
    return Utf8FromWide(wide);
}

std::string WindowsErrorText(DWORD code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system stores the address of its own block in `text`, hence the
    // cast of the pointer's address; the block is freed with LocalFree. IGNORE_INSERTS is needed
    // because no arguments are given for placeholders such as %1.
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                       FORMAT_MESSAGE_ALLOCATE_BUFFER,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring s = text != nullptr ? text : L"";
    LocalFree(text);
    // System messages end in a line break, which would otherwise fall before the closing bracket.
    while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r' || s.back() == L' ')) {
        s.pop_back();
    }
    return "Windows error " + std::to_string(code) +
           (s.empty() ? "" : " (" + Utf8FromWide(s) + ")");
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    // The mode itself is not used: the call succeeds for a console handle and fails for a pipe or
    // a file.
    return GetConsoleMode(handle, &mode) != 0;
}

namespace {

void Write(DWORD which, std::string_view utf8) {
    const HANDLE handle = GetStdHandle(which);
    DWORD written = 0;
    if (IsConsole(handle)) {
        const std::wstring wide = WideFromUtf8(utf8);
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
        WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    }
}

void Print(DWORD which, const char* format, va_list args) {
    va_list again;
    // The measuring pass uses up `args`, so the second pass needs a copy made before it.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    if (n > 0) {
        // One byte more for the NUL that vsnprintf writes; the view passed on leaves it out.
        std::vector<char> text(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        Write(which, std::string_view(text.data(), static_cast<std::size_t>(n)));
    }
    va_end(again);
}

} // namespace

void WriteOut(std::string_view utf8) {
    Write(STD_OUTPUT_HANDLE, utf8);
}

void WriteErr(std::string_view utf8) {
    Write(STD_ERROR_HANDLE, utf8);
}

void PrintOut(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Print(STD_OUTPUT_HANDLE, format, args);
    va_end(args);
}

void PrintErr(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Print(STD_ERROR_HANDLE, format, args);
    va_end(args);
}
