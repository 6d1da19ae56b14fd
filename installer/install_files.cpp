/*
 * Puts files in place for an install and takes them away again, reporting outcomes as Win32 error
 * codes. PlaceFile and WriteSettingsFile look at what the target is and then share WriteWholeFile,
 * which fills a temporary neighbour and renames it over the target. For settings, ReadSettingsFile
 * comes first: the path, bytes and attributes it finds are what WriteSettingsFile compares with
 * and writes to. MakeFolder reports the highest level it made, and RemoveMadeFolders takes that
 * level as its upper limit. A PendingRemoval is marked first and then either kept or finished.
 */
#include "install_files.h"

#include "file_words.h"
#include "heap_text.h"
#include "install_paths.h"
#include "winamp_ini.h"

namespace {

// The attributes a file keeps when it is written anew.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Tries at a temporary name no file has yet.
constexpr int TemporaryNameTries = 64;
// One WriteFile at most: a full disk shows at the call that meets it.
constexpr DWORD WriteChunk = 1u << 20;

// A view of a path as a NUL-terminated copy, for the Win32 calls.
struct PathText {
    HeapBuffer block;
    bool ok;
    explicit PathText(std::u16string_view path) : ok(Join(block, {path})) {}
    const wchar_t* get() { return Wide(block); }
};

// Every byte of `bytes` into `file`: a write that takes none of them means no room is left.
DWORD WriteAll(HANDLE file, std::string_view bytes) {
    // WriteFile may take fewer bytes than asked, so the view shrinks by what was written and the
    // rest is asked for again. Empty input writes nothing and succeeds.
    while (!bytes.empty()) {
        // The sizes are compared before the cast to DWORD, so a large size is not cut to 32 bits.
        // 2.5 MiB go out as 1, 1 and 0.5 MiB.
        const DWORD ask = bytes.size() < WriteChunk ? static_cast<DWORD>(bytes.size()) : WriteChunk;
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), ask, &written, nullptr)) {
            return LastError();
        }
        // Without this, a call that succeeds but writes nothing would repeat forever.
        if (written == 0) {
            return ERROR_DISK_FULL;
        }
        bytes.remove_prefix(written);
    }
    return ERROR_SUCCESS;
}

// The path of a handle's file once every link on the way is followed, without the \\?\ that
// GetFinalPathNameByHandleW puts before it.
DWORD FinalPathOf(HANDLE file, HeapBuffer& out) {
    DWORD capacity = MAX_PATH;
    HeapBuffer found;
    // The call returns the length without the NUL when the path fits, and the size needed with the
    // NUL when it does not. So a length below the capacity means success, and any other length is
    // the next capacity to try. It is a loop because the path may have grown again between two
    // calls.
    for (;;) {
        if (!found.Reserve(capacity * sizeof(wchar_t))) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        const DWORD length = GetFinalPathNameByHandleW(file, Wide(found), capacity,
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return LastError();
        }
        if (length < capacity) {
            const std::u16string_view path(reinterpret_cast<const char16_t*>(Wide(found)), length);
            constexpr std::u16string_view Unc = u"\\\\?\\UNC\\", Local = u"\\\\?\\";
            bool joined = false;
            // The UNC prefix is tested first because it begins with the shorter one.
            // \\?\UNC\server\share\a becomes \\server\share\a, and \\?\C:\a becomes C:\a.
            if (Part(path, 0, Unc.size()) == Unc) {
                joined = Join(out, {u"\\\\", Part(path, Unc.size())});
            } else if (Part(path, 0, Local.size()) == Local) {
                joined = Join(out, {Part(path, Local.size())});
            } else {
                joined = Join(out, {path});
            }
            return joined ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
        }
        capacity = length;
    }
}

DWORD FinalPathOf(const wchar_t* path, HeapBuffer& out) {
    // No access is asked for and all sharing is granted, as the handle only serves to query the
    // path. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, which IsLink needs.
    OwnedFile file(CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        return LastError();
    }
    return FinalPathOf(file.get(), out);
}

// Whether the file at `path` is a link of its own: a reparse point (a symbolic link, a mount
// point), or a name that leads elsewhere than into its folder (a link that the file system keeps
// below Windows: Wine shows a Unix symbolic link as the file it leads to).
bool IsLink(std::u16string_view whole) {
    PathText path(whole);
    if (!path.ok) {
        return false;
    }
    {
        OwnedFile file(CreateFileW(
            path.get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!file.valid()) {
            return false;
        }
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
            (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return true;
        }
    }
    // The folder is resolved as well, so that a link higher up does not count as a link of the
    // file. If C:\P leads to D:\W, then C:\P\a.dll ends at D:\W\a.dll, which is just what is
    // expected; if it ended at D:\X\a.dll, the file itself would be a link.
    PathText folder(FolderOf(whole));
    HeapBuffer folderFinal, fileFinal, expected;
    if (!folder.ok || FinalPathOf(folder.get(), folderFinal) != ERROR_SUCCESS ||
        FinalPathOf(path.get(), fileFinal) != ERROR_SUCCESS) {
        return false;
    }
    return Join(expected, {ViewOf(folderFinal), u"\\", FileNameOf(whole)}) &&
           !SameNameIgnoringCase(ViewOf(expected), ViewOf(fileFinal));
}

bool IsFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether `ancestor` is `path` or a folder above it, the case of letters aside.
bool IsAtOrAbove(std::u16string_view ancestor, std::u16string_view path) {
    // The character after the common part must be a separator, or both must be equally long:
    // C:\Win is not above C:\Winamp. An empty ancestor is above nothing.
    return !ancestor.empty() && ancestor.size() <= path.size() &&
           SameNameIgnoringCase(ancestor, Part(path, 0, ancestor.size())) &&
           (ancestor.size() == path.size() || path[ancestor.size()] == u'\\');
}

} // namespace

DWORD LastError() {
    // This has to run before any other Win32 call, which could overwrite the thread's error.
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT;
}

void RemoveLeftovers(std::u16string_view target) {
    const std::u16string_view folder = FolderOf(target), name = FileNameOf(target);
    HeapBuffer pattern;
    if (!LongPath(pattern, target) || !Join(pattern, {ViewOf(pattern), u".quorvantis-*.new"})) {
        return;
    }
    WIN32_FIND_DATAW found;
    OwnedSearch search(FindFirstFileW(Wide(pattern), &found));
    for (bool more = search.valid(); more; more = FindNextFileW(search.get(), &found) != FALSE) {
        // The wildcard is only a first sieve: folders are passed over, and IsTemporaryNameFor must
        // accept the name for this very target before anything is deleted.
        HeapBuffer leftover, longLeftover;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            !IsTemporaryNameFor(name, Utf16Of(found.cFileName)) ||
            !Join(leftover, {folder, u"\\", Utf16Of(found.cFileName)}) ||
            !LongPath(longLeftover, ViewOf(leftover))) {
            continue;
        }
        // DeleteFileW refuses a read-only file, so the attributes are reset first. The results are
        // ignored: a leftover that stays does not stop the write that follows.
        SetFileAttributesW(Wide(longLeftover), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Wide(longLeftover));
    }
}

DWORD WriteWholeFile(std::u16string_view target, std::string_view bytes, DWORD attributes) {
    RemoveLeftovers(target);
    const std::u16string_view folder = FolderOf(target), name = FileNameOf(target);
    HeapBuffer longTarget, temp, tempName;
    // The buffer needs room for the NUL too, since the temporary name is read back below as a
    // NUL-terminated string.
    if (!LongPath(longTarget, target) ||
        !tempName.Reserve((name.size() + TemporaryNameExtra + 1) * sizeof(char16_t))) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    DWORD seed = GetCurrentProcessId() * 2654435761u ^ counter.LowPart ^ GetTickCount();
    // Read-only is among the bits dropped: 0x21 (read-only and archive) becomes 0x20. If nothing
    // remains, the file is created with FILE_ATTRIBUTE_NORMAL, which is valid only by itself.
    const DWORD kept = attributes & KeptAttributes;
    OwnedFile file;
    for (int i = 0; i < TemporaryNameTries && !file.valid(); ++i) {
        seed = seed * 1664525u + 1013904223u; // a linear congruential step (Numerical Recipes)
        char16_t* tempText = reinterpret_cast<char16_t*>(tempName.data());
        TemporaryNameFor(name, seed, tempText);
        HeapBuffer joined;
        if (!Join(joined, {folder, u"\\", std::u16string_view(tempText)}) ||
            !LongPath(temp, ViewOf(joined))) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        // CREATE_NEW fails on a name already taken, so no existing file is overwritten. Only that
        // failure leads to another name; any other, such as a denied folder, ends the write at
        // once.
        file.Reset(CreateFileW(Wide(temp), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid() && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            return LastError();
        }
    }
    if (!file.valid()) {
        return ERROR_FILE_EXISTS;
    }
    DWORD error = WriteAll(file.get(), bytes);
    // The data is flushed before the rename, so that the target's name does not come to lead to
    // bytes that are still only in the cache.
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file.get())) {
        error = LastError();
    }
    // The file is closed even after a failed write: it was opened without sharing, so an open
    // handle would block both the rename and the deletion below. A close error counts only if
    // there was no earlier one, which keeps the first cause.
    if (!file.Close() && error == ERROR_SUCCESS) {
        error = LastError();
    }
    // Both names lie in the same folder and copying is not allowed, so this is a rename and not a
    // second write of the data.
    if (error == ERROR_SUCCESS &&
        !MoveFileExW(Wide(temp), Wide(longTarget),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = LastError();
    }
    if (error != ERROR_SUCCESS) {
        DeleteFileW(Wide(temp));
    } else if (kept != 0) {
        SetFileAttributesW(Wide(longTarget), kept); // where the file system did not keep them
    }
    return error;
}

DWORD PlaceFile(const wchar_t* source, std::u16string_view target) {
    PathText path(target);
    if (!path.ok) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (!DeviceNameIn(target).empty()) {
        return FileError::BadDevice;
    }
    const DWORD attributes = GetFileAttributesW(path.get());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (IsFolder(attributes)) {
            return FileError::DirectoryNotSupported;
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            return ERROR_FILE_READ_ONLY;
        }
        if (IsLink(target)) {
            return FileError::ReparsePoint;
        }
    }
    HeapBuffer bytes;
    // The source is read in full before WriteWholeFile starts, so an unreadable source leaves the
    // target's folder untouched.
    if (const DWORD error = ReadWholeFile(source, bytes); error != ERROR_SUCCESS) {
        return error;
    }
    return WriteWholeFile(target, bytes.view(), 0);
}

DWORD ReadSettingsFile(std::u16string_view whole, SettingsFile& out) {
    out.exists = false;
    if (!DeviceNameIn(whole).empty()) {
        return FileError::BadDevice;
    }
    PathText path(whole);
    if (!path.ok) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    const DWORD attributes = GetFileAttributesW(path.get());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Only a missing file or folder counts as no settings. The path is then kept as given, for
        // WriteSettingsFile to create the file there; other errors, such as denied access, are
        // returned.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            return LastError();
        }
        return Join(out.path, {whole}) ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
    }
    if (IsFolder(attributes)) {
        return FileError::DirectoryNotSupported;
    }
    DWORD error = ERROR_SUCCESS;
    {
        // Opened as ReadWholeFile opens it: a file another program holds without sharing is in
        // use.
        OwnedFile file(CreateFileW(path.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            return LastError();
        }
        error = FinalPathOf(file.get(), out.path);
    }
    // A winamp.ini that leads to D:\Set\winamp.ini passes; one that leads to D:\Set\other.ini is
    // refused before its bytes are read.
    if (error == ERROR_SUCCESS &&
        !SameNameIgnoringCase(FileNameOf(whole), FileNameOf(ViewOf(out.path)))) {
        error = FileError::ReparsePoint;
    }
    if (error == ERROR_SUCCESS) {
        error = ReadWholeFile(Wide(out.path), out.bytes);
    }
    out.exists = error == ERROR_SUCCESS;
    // These are the attributes of the resolved file, since that is the one to be replaced; those
    // found at the given path serve only if it cannot be asked.
    out.attributes = GetFileAttributesW(Wide(out.path));
    if (out.attributes == INVALID_FILE_ATTRIBUTES) {
        out.attributes = attributes;
    }
    return error;
}

DWORD WriteSettingsFile(const SettingsFile& file, std::string_view edited) {
    // This comes before the read-only check, so a read-only file that needs no change is a
    // success.
    if (file.exists ? SameBytes(edited, file.bytes.view()) : edited.empty()) {
        return ERROR_SUCCESS; // also: nothing to take out of a file that is not there
    }
    if (file.exists && (file.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return ERROR_FILE_READ_ONLY;
    }
    return WriteWholeFile(ViewOf(file.path), edited, file.exists ? file.attributes : 0);
}

DWORD MakeFolder(std::u16string_view folder, HeapBuffer& made) {
    made.resize(0);
    std::u16string_view highest;
    // Climbs from the folder to the first level that exists and remembers the last one missing.
    // For C:\A\B\C where only C:\A exists, `highest` ends as C:\A\B.
    for (std::u16string_view level = folder; !level.empty(); level = FolderOf(level)) {
        PathText text(level);
        if (!text.ok) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        if (IsFolder(GetFileAttributesW(text.get()))) {
            break;
        }
        highest = level;
        if (FolderOf(level).size() + 1 >= level.size()) {
            break; // a root: it is there or it is not, it cannot be made
        }
    }
    if (highest.empty()) {
        return Join(made, {}) ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
    }
    // Each level from the highest down to the folder itself.
    for (std::size_t end = highest.size(); end <= folder.size(); ++end) {
        if (end < folder.size() && folder[end] != u'\\') {
            continue;
        }
        HeapBuffer level;
        if (!LongPath(level, Part(folder, 0, end))) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        // A folder that another process made in the meantime is accepted; a file of that name is
        // not.
        if (!CreateDirectoryW(Wide(level), nullptr) &&
            (GetLastError() != ERROR_ALREADY_EXISTS ||
             !IsFolder(GetFileAttributesW(Wide(level))))) {
            const DWORD error = LastError();
            RemoveMadeFolders(Part(folder, 0, end), highest);
            return error;
        }
    }
    return Join(made, {highest}) ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

void RemoveMadeFolders(std::u16string_view folder, std::u16string_view made) {
    if (!IsAtOrAbove(made, folder)) {
        return;
    }
    for (std::u16string_view level = folder; IsAtOrAbove(made, level); level = FolderOf(level)) {
        HeapBuffer path;
        // RemoveDirectoryW fails on a folder that still holds something, and that ends the climb:
        // the levels above cannot be empty either. This is why the deepest level goes first.
        if (!LongPath(path, level) || !RemoveDirectoryW(Wide(path))) {
            return;
        }
        if (level.size() == made.size()) {
            return;
        }
    }
}

DWORD PendingRemoval::Mark(std::u16string_view whole) {
    if (!Join(path_, {whole})) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    const DWORD attributes = GetFileAttributesW(Wide(path_));
    // With no file there, no handle is opened, and Keep and Finish then have nothing to do.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND
                   ? ERROR_SUCCESS
                   : LastError();
    }
    if (IsFolder(attributes)) {
        return FileError::DirectoryNotSupported;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return ERROR_FILE_READ_ONLY;
    }
    // The link itself goes, not what it leads to.
    file_.Reset(CreateFileW(Wide(path_), DELETE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file_.valid()) {
        return LastError();
    }
    // The mark takes effect only when the file is closed, so it can still be taken back until
    // then. If it is refused, the handle is closed at once and the file stays.
    FILE_DISPOSITION_INFO dispose{TRUE};
    if (!SetFileInformationByHandle(file_.get(), FileDispositionInfo, &dispose, sizeof dispose)) {
        const DWORD error = LastError();
        file_.Close();
        return error;
    }
    return ERROR_SUCCESS;
}

void PendingRemoval::Keep() {
    if (file_.valid()) {
        // The mark must be cleared before the handle is closed, as closing is what deletes the
        // file.
        FILE_DISPOSITION_INFO keep{FALSE};
        SetFileInformationByHandle(file_.get(), FileDispositionInfo, &keep, sizeof keep);
        file_.Close();
    }
}

DWORD PendingRemoval::Finish() {
    if (!file_.valid()) {
        return ERROR_SUCCESS;
    }
    // Closing carries out the mark. The path is then asked for again, because a file that still
    // answers has not gone.
    file_.Close();
    return GetFileAttributesW(Wide(path_)) == INVALID_FILE_ATTRIBUTES ? ERROR_SUCCESS
                                                                      : ERROR_ACCESS_DENIED;
}
