// ini_helper.dll: what the installer and the uninstaller know of the player's settings, called
// through NSIS's System plug-in: where the player lives, where its winamp.ini and vis folder
// are (settings/), and the one way of writing winamp.ini. The edit itself is winamp_ini's; this
// unit reads the file, writes the result beside it and puts it in place with one rename, so
// that the player never finds a half-written file, and an edit that changes nothing writes
// nothing. Like the plug-in, it links no C runtime: memory comes from the process heap.
#include "install_entry.h"
#include "settings_win32.h"
#include "winamp_ini.h"

#include <windows.h>

#include <new>

namespace {

// Beside the file, so that the rename stays on one volume.
constexpr wchar_t TempSuffix[] = L".quorvantis-new";
constexpr std::size_t TempSuffixLength = sizeof TempSuffix / sizeof TempSuffix[0] - 1;

// The editor's output, gathered in memory; `failed` once the heap ran out.
struct Output {
    HeapBuffer bytes;
    bool failed = false;
};

void Append(void* context, std::string_view piece) {
    Output& out = *static_cast<Output*>(context);
    const std::size_t size = out.bytes.size();
    if (out.failed ||
        !out.bytes.Reserve(size + piece.size() > 2 * size ? size + piece.size() : 2 * size)) {
        out.failed = true;
        return;
    }
    for (std::size_t i = 0; i < piece.size(); ++i) {
        out.bytes.data()[size + i] = piece[i];
    }
    out.bytes.resize(size + piece.size());
}

// UTF-16 from the installer in the file's ANSI code page. Fails when a character has no exact
// byte form there: a best-fit stand-in would write another value than the one asked for.
DWORD ToAnsi(const wchar_t* text, HeapBuffer& out) {
    BOOL lossy = FALSE;
    const int size =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) {
        return ERROR_NO_UNICODE_TRANSLATION;
    }
    if (!out.Reserve(static_cast<std::size_t>(size))) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size) - 1); // without the terminating zero
    return ERROR_SUCCESS;
}

DWORD WriteAndReplace(const wchar_t* path, std::string_view text) {
    std::size_t length = 0;
    while (path[length] != L'\0') {
        ++length;
    }
    HeapBuffer tempBytes;
    if (!tempBytes.Reserve((length + TempSuffixLength + 1) * sizeof(wchar_t))) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    wchar_t* temp = reinterpret_cast<wchar_t*>(tempBytes.data());
    for (std::size_t i = 0; i < length; ++i) {
        temp[i] = path[i];
    }
    for (std::size_t i = 0; i <= TempSuffixLength; ++i) {
        temp[length + i] = TempSuffix[i];
    }

    HANDLE file =
        CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    DWORD error = ERROR_SUCCESS;
    DWORD written = 0;
    if (!WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size() || !FlushFileBuffers(file)) {
        error = GetLastError();
    }
    CloseHandle(file);
    if (error == ERROR_SUCCESS &&
        !MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        DeleteFileW(temp);
    }
    return error;
}

} // namespace

// Applies `edits` (one per line: "key=value" sets, "key" removes; see winamp_ini.h) to the first
// section `section` of the file at `path`, creating the file if it is missing and a value is set.
// Returns 0, or the Win32 error code of what failed (ERROR_UNSUPPORTED_TYPE for a UTF-16 file,
// ERROR_NO_UNICODE_TRANSLATION for text the ANSI code page cannot hold, ERROR_INVALID_PARAMETER
// for more edits than the editor takes, or a section, key or value the player would not read
// back as given: one holding a line end, a key starting with '['). cdecl: NSIS calls it with
// the "?c" option.
extern "C" __declspec(dllexport) DWORD
    EditIni(const wchar_t* path, const wchar_t* section, const wchar_t* edits) {
    HeapBuffer sectionBytes, editBytes, text;
    if (const DWORD error = ToAnsi(section, sectionBytes); error != ERROR_SUCCESS) {
        return error;
    }
    if (const DWORD error = ToAnsi(edits, editBytes); error != ERROR_SUCCESS) {
        return error;
    }
    IniEdit parsed[MaxIniEdits];
    std::size_t count = 0;
    if (!ParseIniEdits(editBytes.view(), parsed, count)) {
        return ERROR_INVALID_PARAMETER;
    }
    // A file that is not there is empty.
    if (const DWORD error = ReadWholeFile(path, text);
        error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) {
        return error;
    }
    Output edited;
    switch (EditIniSection(text.view(), sectionBytes.view(), parsed, count, Append, &edited)) {
    case IniEditResult::Done:
        break;
    case IniEditResult::Utf16:
        return ERROR_UNSUPPORTED_TYPE;
    case IniEditResult::TooManyEdits:
    case IniEditResult::BadEdit:
        return ERROR_INVALID_PARAMETER;
    }
    if (edited.failed) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (SameBytes(edited.bytes.view(), text.view())) {
        return ERROR_SUCCESS; // also: only removals from a file that is not there
    }
    return WriteAndReplace(path, edited.bytes.view());
}

namespace {

// `text` into `out` of `capacity` characters, NUL-terminated; false (and "") where it does not
// fit.
bool CopyOut(std::u16string_view text, wchar_t* out, DWORD capacity) {
    if (capacity == 0) {
        return false;
    }
    out[0] = L'\0';
    if (text.size() >= capacity) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[i] = static_cast<wchar_t>(text[i]);
    }
    out[text.size()] = L'\0';
    return true;
}

} // namespace

// Where the player in `playerFolder` reads its settings from and lists its vis plug-ins, as it
// finds them when it starts (settings/player_settings.h): paths.ini's inidir and inifile, then
// VISDir of that winamp.ini (UTF-8 where it says utf8=1), else <playerFolder>\Plugins.
// `winampIni` and `visFolder` receive the full paths as far as they were found ("" where not),
// `message` one line of English on the result that names its file; each holds `capacity`
// characters, the NUL included (NSIS gives ${NSIS_MAX_STRLEN}). Returns the result's code:
// 0 found (also where winamp.ini is not there yet: the player starts with its defaults);
// 1 the folder is no full path; 2, 3 paths.ini unreadable, UTF-16; 4 an unknown %VARIABLE%;
// 5 an unknown {N}; 6 a path of more than 259 characters, or more than `capacity` holds;
// 7, 8 winamp.ini unreadable, UTF-16; 9, 10 a value that is not UTF-8, not ANSI text; or
// ERROR_OUTOFMEMORY (14) when the heap has no room. cdecl: NSIS calls it with "?c".
extern "C" __declspec(dllexport) DWORD
    FindPlayerSettings(const wchar_t* playerFolder, wchar_t* winampIni, wchar_t* visFolder,
                       wchar_t* message, DWORD capacity) {
    HeapBuffer block; // larger than a stack frame may be without the C runtime's stack probe
    if (!block.Reserve(sizeof(PlayerSettings))) {
        return ERROR_OUTOFMEMORY;
    }
    PlayerSettings& settings = *new (block.data()) PlayerSettings;
    SettingsResult result = ResolvePlayerSettingsWin32(playerFolder, settings);
    if (!CopyOut(settings.winampIni.View(), winampIni, capacity) ||
        !CopyOut(settings.visFolder.View(), visFolder, capacity)) {
        result = SettingsResult::PathTooLong;
    }
    DescribeSettingsResult(settings, reinterpret_cast<char16_t*>(message), capacity);
    return static_cast<DWORD>(result);
}

// Where the player lives (settings/player_location.h), from the two values its installer
// records, as NSIS reads them: `winampKey` the default value of HKCU\Software\Winamp, and
// `uninstallString` UninstallString of HKLM\...\Uninstall\Winamp ("" where missing). `folder`
// (of `capacity` characters) receives the folder, `hasPlayer` 1 when Winamp.exe is in it, else 0
// (a stale record, to refuse). Returns the record: 0 none, 1 HKCU\Software\Winamp,
// 2 UninstallString. cdecl: NSIS calls it with "?c".
extern "C" __declspec(dllexport) DWORD
    FindPlayerFolder(const wchar_t* winampKey, const wchar_t* uninstallString, wchar_t* folder,
                     DWORD capacity, DWORD* hasPlayer) {
    PlayerLocation location;
    LocatePlayer(Utf16Of(winampKey), Utf16Of(uninstallString), FileExistsWin32, nullptr, location);
    if (!CopyOut(location.folder.View(), folder, capacity)) {
        location.record = PlayerRecord::None;
        location.hasPlayer = false;
    }
    *hasPlayer = location.hasPlayer ? 1 : 0;
    return static_cast<DWORD>(location.record);
}

// The name of the player folder's own uninstall entry after the product's (install_entry.h):
// `entryHash` (of `capacity` characters) receives the hash digits of `playerFolder` in its
// plain form, upper-cased as the file system compares names, so that every spelling of one
// folder names one entry. Returns 0, or 1 when the folder is no full path (or too long).
// cdecl: NSIS calls it with "?c".
extern "C" __declspec(dllexport) DWORD
    PlayerEntryHash(const wchar_t* playerFolder, wchar_t* entryHash, DWORD capacity) {
    PlayerText plain;
    if (FullPlayerPath(u"", Utf16Of(playerFolder), plain) != PathResult::Done) {
        return 1;
    }
    wchar_t* units = reinterpret_cast<wchar_t*>(plain.text);
    if (plain.length > 0 &&
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, units, static_cast<int>(plain.length),
                     units, static_cast<int>(plain.length)) == 0) {
        return 1;
    }
    char16_t digits[EntryHashDigits + 1];
    FolderEntryHash(plain.View(), digits);
    return CopyOut(std::u16string_view(digits, EntryHashDigits), entryHash, capacity) ? 0 : 1;
}
