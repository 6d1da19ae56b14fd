// The installer's file work on Windows: every file it writes (the plug-in, bandview, the
// uninstaller, winamp.ini) written whole under a name of its own beside the target and put in
// place with one rename, folders made and taken away again, and the plug-in removed only once
// the uninstall has given the settings back. Part of ini_helper.dll: no C runtime.
//
// A write counts only when every byte was written, FlushFileBuffers succeeded and the rename
// succeeded; otherwise the temporary file goes and the target stays as it was. A write that a
// full disk cuts short is such a failure (ERROR_DISK_FULL), never a success. The temporary
// names (install_paths.h) are known again: before it writes a file, each run removes what a
// killed run left beside it.
#pragma once

#include "owned_handle.h"
#include "settings_win32.h"

#include <windows.h>

#include <string_view>

// The Win32 error, never ERROR_SUCCESS, that GetLastError gives for a failure (a call that fails
// without saying why gives ERROR_WRITE_FAULT).
DWORD LastError();

// `bytes` as the whole file at `target` (a full path in its plain form), which keeps `attributes`
// (hidden, system, archive); ERROR_SUCCESS or the error that stopped it.
DWORD WriteWholeFile(std::u16string_view target, std::string_view bytes, DWORD attributes);

// Removes the temporary files that an earlier, killed run left beside `target`.
void RemoveLeftovers(std::u16string_view target);

// A copy of the file at `source` put at `target` as WriteWholeFile writes. What is at `target`
// is refused, and left as it is, where it is read-only (ERROR_FILE_READ_ONLY), a folder
// (ERROR_DIRECTORY_NOT_SUPPORTED) or a link (ERROR_REPARSE_POINT_ENCOUNTERED). A file in use
// gives the rename's error (ERROR_ACCESS_DENIED or ERROR_SHARING_VIOLATION).
DWORD PlaceFile(const wchar_t* source, std::u16string_view target);

// The settings file as the player reaches it: a link followed to the file it leads to, which is
// where an edit goes (the link stays).
struct SettingsFile {
    HeapBuffer path; // of the file itself, NUL-terminated
    HeapBuffer bytes;
    bool exists = false;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
};

// Reads it. The installer runs as an administrator, and the settings folder may be one a user
// can write (a portable player's): a link there is followed only to a settings file of the same
// name (else ERROR_REPARSE_POINT_ENCOUNTERED), so that none can steer the edit into another
// program's file. A path that names a device gives ERROR_BAD_DEVICE; a missing file is no
// error (`exists` false).
DWORD ReadSettingsFile(std::u16string_view path, SettingsFile& out);

// `edited` written over it where it differs; a read-only file is left as it is
// (ERROR_FILE_READ_ONLY).
DWORD WriteSettingsFile(const SettingsFile& file, std::string_view edited);

// Makes `folder` with every level above it that is missing; `made` receives the highest level
// made (empty where the folder was there).
DWORD MakeFolder(std::u16string_view folder, HeapBuffer& made);

// Removes `folder` and each level above it up to `made` (a level MakeFolder made), as long as
// each is empty; nothing where `made` is empty or no level of `folder`.
void RemoveMadeFolders(std::u16string_view folder, std::u16string_view made);

// A file held open and marked to go when it is closed: the plug-in, while the uninstaller gives
// the settings back. No one loads it meanwhile, and if the settings cannot be given back, the
// mark is taken back and the file stays.
class PendingRemoval {
public:
    // ERROR_SUCCESS, also where there is no file; else why it cannot go (in use, read-only).
    DWORD Mark(std::u16string_view path);
    // The file stays.
    void Keep();
    // Closes it, so that it goes: ERROR_SUCCESS once it is gone.
    DWORD Finish();

private:
    HeapBuffer path_;
    OwnedFile file_;
};
