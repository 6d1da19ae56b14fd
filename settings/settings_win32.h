// The player's settings and folder on Windows: the platform's part of player_settings.h and
// player_location.h. Files are read by their wide paths (any name: Cyrillic letters, spaces),
// variables come from GetEnvironmentVariableW, {N} from SHGetFolderPathW, ANSI text is decoded
// by MultiByteToWideChar. Like the portable core it needs no C runtime (ini_helper.dll carries
// it): memory comes from the process heap. Links kernel32 and shell32; LocatePlayerWin32,
// alone in its own unit, links advapi32 too.
#pragma once

#include "player_location.h"
#include "player_settings.h"

#include <windows.h>

#include <cstddef>
#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide text is UTF-16");

// A block of the process heap, freed with its owner.
class HeapBuffer {
public:
    HeapBuffer() = default;
    ~HeapBuffer();
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;

    // Keeps the first size() bytes; false when the heap has no room.
    bool Reserve(std::size_t capacity);
    char* data() { return data_; }
    std::size_t size() const { return size_; }
    void resize(std::size_t size) { size_ = size; } // within the capacity reserved
    std::string_view view() const { return {data_, size_}; }
    void Swap(HeapBuffer& other) noexcept;

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The whole file at `path` in `bytes`: ERROR_SUCCESS, or the Win32 error that stopped it
// (ERROR_FILE_NOT_FOUND for a file that is not there, ERROR_FILE_TOO_LARGE above 2 GiB).
DWORD ReadWholeFile(const wchar_t* path, HeapBuffer& bytes);

// ResolvePlayerSettings for the player in `playerFolder` (NUL-terminated), with this system's
// files, environment, shell folders and ANSI code page. A file that or whose folder is not
// there is missing; any other failure to open or read it makes it unreadable, with the Win32
// error in the result. {N} with N below 0 or above 255 (CSIDL flags) names no folder: nothing
// is created.
SettingsResult ResolvePlayerSettingsWin32(const wchar_t* playerFolder, PlayerSettings& out);

// Whether a file (not a folder) is at `path`; a FileExists of player_settings.h.
bool FileExistsWin32(void* context, const char16_t* path);

// LocatePlayer with the values the player's installer recorded in the registry (as a 32-bit
// program sees them, where the player's 32-bit installer wrote them).
void LocatePlayerWin32(PlayerLocation& out);

inline const wchar_t* WideOf(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}
inline std::u16string_view Utf16Of(const wchar_t* text) {
    std::size_t length = 0;
    while (text[length] != L'\0') {
        ++length;
    }
    return {reinterpret_cast<const char16_t*>(text), length};
}
