// Links as a user makes them on the system Wine runs on, for the tests that plant one where a
// program writes: a Unix symbolic link, which Wine shows to Windows programs as the file it
// leads to, as a symbolic link or a junction leads on Windows. Wine's CreateSymbolicLinkW makes
// none, so the link is made by ln(1), which Wine runs as it runs any Unix program.
#pragma once

#include "child_process.h"
#include "owned_handle.h"

#include <windows.h>

#include <filesystem>
#include <string>

// The Unix path of a Windows path, by Wine's own mapping (kernel32's wine_get_unix_file_name);
// empty where there is none (not under Wine).
inline std::wstring UnixPathOf(const std::filesystem::path& path) {
    using UnixFileName = char*(__cdecl*)(const wchar_t*);
    const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixFileName != nullptr ? unixFileName(path.c_str()) : nullptr;
    if (name == nullptr) {
        return {};
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
    std::wstring wide(size > 0 ? size - 1 : 0, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, name, -1, wide.data(), size);
    HeapFree(GetProcessHeap(), 0, name);
    return wide;
}

// The Windows path of a Unix path, by Wine's own mapping (kernel32's wine_get_dos_file_name);
// empty where there is none (not under Wine).
inline std::wstring WindowsPathOf(const std::string& unixPath) {
    using DosFileName = wchar_t*(__cdecl*)(const char*);
    const auto dosFileName = reinterpret_cast<DosFileName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    wchar_t* name = dosFileName != nullptr ? dosFileName(unixPath.c_str()) : nullptr;
    if (name == nullptr) {
        return {};
    }
    std::wstring path(name);
    HeapFree(GetProcessHeap(), 0, name);
    return path;
}

// A symbolic link at `link` that leads to `target`; false when none could be made.
inline bool MakeUnixLink(const std::filesystem::path& link, const std::filesystem::path& target) {
    const std::wstring from = UnixPathOf(target), at = UnixPathOf(link);
    if (from.empty() || at.empty()) {
        return false;
    }
    // Wine hands a Unix program over to the system and has no handle that waits for its end:
    // the link is there when it is there.
    ChildProcess ln(CommandLine({L"Z:\\bin\\ln", L"-s", from, at}));
    constexpr DWORD LinkTimeoutMs = 10000;
    for (const DWORD start = GetTickCount(); GetTickCount() - start < LinkTimeoutMs; Sleep(1)) {
        if (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return true;
        }
    }
    return false;
}

// Whether `path` leads elsewhere than into its own folder: a link, as Wine shows one.
inline bool LeadsElsewhere(const std::filesystem::path& path) {
    const auto finalPath = [](const std::filesystem::path& p) {
        const OwnedHandle file(CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                           nullptr));
        wchar_t text[MAX_PATH * 2] = L"";
        if (file) {
            GetFinalPathNameByHandleW(file.get(), text, MAX_PATH * 2, VOLUME_NAME_DOS);
        }
        return std::wstring(text);
    };
    const std::wstring folder = finalPath(path.parent_path());
    return !folder.empty() &&
           CompareStringOrdinal(finalPath(path).c_str(), -1,
                                (folder + L"\\" + path.filename().wstring()).c_str(), -1,
                                TRUE) != CSTR_EQUAL;
}
