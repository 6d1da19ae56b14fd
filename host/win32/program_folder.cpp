/*
 * Gets paths from Windows as strings cut to their exact length, growing or measuring the buffer
 * first.
 */
#include "program_folder.h"

#include <windows.h>

std::wstring ThisProgramPath() {
    // GetModuleFileNameW cuts a long path to the buffer and says so only by filling it.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A result equal to the buffer size means the path was cut, so 260 characters become 520,
        // then 1040.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring ThisProgramFolder() {
    const std::wstring path = ThisProgramPath();
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::wstring FullPathOf(const std::wstring& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) {
        return path;
    }
    std::wstring full(n, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    // The first count includes the terminating null, the second does not: "C:\a.dll" gives 9, then
    // 8.
    if (written == 0 || written >= n) {
        return path;
    }
    full.resize(written);
    return full;
}
