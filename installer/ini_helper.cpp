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

#include <initializer_list>
#include <new>

// Windows SDK error codes that MinGW-w64's winerror.h lacks.
constexpr DWORD ERROR_DIRECTORY_NOT_SUPPORTED = 336;
constexpr DWORD ERROR_REPARSE_POINT_ENCOUNTERED = 4395;

namespace {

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

// ---- wide text in heap blocks ----

wchar_t* Wide(HeapBuffer& block) {
    return reinterpret_cast<wchar_t*>(block.data());
}

std::u16string_view ViewOf(const HeapBuffer& block) {
    return {reinterpret_cast<const char16_t*>(block.view().data()), block.size() / sizeof(wchar_t)};
}

// `out` = the parts one after the other, NUL-terminated (not counted in its size); false when
// the heap has no room. No part may lie in `out`: growing it may move its bytes.
bool Join(HeapBuffer& out, std::initializer_list<std::u16string_view> parts) {
    std::size_t length = 0;
    for (const std::u16string_view part : parts) {
        length += part.size();
    }
    if (!out.Reserve((length + 1) * sizeof(wchar_t))) {
        return false;
    }
    wchar_t* text = Wide(out);
    for (const std::u16string_view part : parts) {
        for (const char16_t c : part) {
            *text++ = static_cast<wchar_t>(c);
        }
    }
    *text = L'\0';
    out.resize(length * sizeof(wchar_t));
    return true;
}

// view.substr(from, count), which throws where `from` is past the end: ini_helper.dll has no C++
// runtime to throw with.
std::u16string_view Part(std::u16string_view view, std::size_t from,
                         std::size_t count = std::u16string_view::npos) {
    if (from > view.size()) {
        from = view.size();
    }
    return {view.data() + from, count < view.size() - from ? count : view.size() - from};
}

bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()),
                                static_cast<int>(a.size()),
                                reinterpret_cast<const wchar_t*>(b.data()),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The last part of a path: the file's name.
std::u16string_view FileNameOf(std::u16string_view path) {
    std::size_t start = path.size();
    while (start > 0 && path[start - 1] != u'\\' && path[start - 1] != u'/') {
        --start;
    }
    return Part(path, start);
}

// ---- files: where a path leads, and writing one without following a link ----

// The path of a handle's file once every link on the way is followed, without the \\?\ that
// GetFinalPathNameByHandleW puts before it.
DWORD FinalPathOf(HANDLE file, HeapBuffer& out) {
    DWORD capacity = MAX_PATH;
    HeapBuffer found;
    for (;;) {
        if (!found.Reserve(capacity * sizeof(wchar_t))) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        const DWORD length = GetFinalPathNameByHandleW(file, Wide(found), capacity,
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return GetLastError();
        }
        if (length < capacity) {
            const std::u16string_view path(reinterpret_cast<const char16_t*>(Wide(found)), length);
            constexpr std::u16string_view Unc = u"\\\\?\\UNC\\", Local = u"\\\\?\\";
            bool joined = false;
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
    HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    const DWORD error = FinalPathOf(file, out);
    CloseHandle(file);
    return error;
}

// Whether the file at `path` is a link of its own: a reparse point (a symbolic link, a mount
// point), or a name that leads elsewhere than into its folder (a link that the file system keeps
// below Windows: Wine shows a Unix symbolic link as the file it leads to).
bool IsLink(const wchar_t* path) {
    HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    const bool reparse =
        GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    CloseHandle(file);
    if (reparse) {
        return true;
    }
    const std::u16string_view whole = Utf16Of(path);
    const std::size_t slash = whole.rfind(u'\\');
    HeapBuffer folder, folderFinal, fileFinal, expected;
    if (slash == std::u16string_view::npos || !Join(folder, {Part(whole, 0, slash)}) ||
        FinalPathOf(Wide(folder), folderFinal) != ERROR_SUCCESS ||
        FinalPathOf(path, fileFinal) != ERROR_SUCCESS) {
        return false;
    }
    return Join(expected, {ViewOf(folderFinal), u"\\", Part(whole, slash + 1)}) &&
           !SameNameIgnoringCase(ViewOf(expected), ViewOf(fileFinal));
}

// The attributes a file keeps when it is written anew.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Writes `bytes` under a name of its own beside `target`, made anew (CREATE_NEW: nothing that is
// there already, a link included, is opened), with the `attributes` it keeps, then renames it
// over `target` in one step. A rename replaces what is at `target` itself, never a file that a
// link there leads to. So the player never finds a half-written file, and no link planted at
// either name is written through.
DWORD WriteAndReplace(const wchar_t* target, std::string_view bytes, DWORD attributes) {
    constexpr int Tries = 64;
    const std::u16string_view name = Utf16Of(target);
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    DWORD seed = GetCurrentProcessId() * 2654435761u ^ counter.LowPart ^ GetTickCount();
    const DWORD kept = attributes & KeptAttributes;
    HeapBuffer temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int i = 0; i < Tries && file == INVALID_HANDLE_VALUE; ++i) {
        seed = seed * 1664525u + 1013904223u; // a linear congruential step (Numerical Recipes)
        char16_t digits[8];
        for (int d = 0; d < 8; ++d) {
            const unsigned nibble = (seed >> (28 - 4 * d)) & 0xFu;
            digits[d] = static_cast<char16_t>(nibble < 10 ? u'0' + nibble : u'a' + nibble - 10);
        }
        if (!Join(temp, {name, u".quorvantis-", std::u16string_view(digits, 8), u".new"})) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        file = CreateFileW(Wide(temp), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            return GetLastError();
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return ERROR_FILE_EXISTS;
    }
    DWORD error = ERROR_SUCCESS;
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !FlushFileBuffers(file)) {
        error = GetLastError();
    }
    CloseHandle(file);
    if (error == ERROR_SUCCESS &&
        !MoveFileExW(Wide(temp), target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
    }
    if (error != ERROR_SUCCESS) {
        DeleteFileW(Wide(temp));
    } else if (kept != 0) {
        SetFileAttributesW(target, kept); // where the file system did not keep them at creation
    }
    return error;
}

// The settings file as the player reaches it: a link followed to the file it leads to, which is
// where an edit goes (the link stays).
struct SettingsFile {
    HeapBuffer path; // of the file itself, NUL-terminated
    HeapBuffer bytes;
    bool exists = false;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
};

DWORD ReadSettingsFile(const wchar_t* path, SettingsFile& out) {
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            return error;
        }
        return Join(out.path, {Utf16Of(path)}) ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return ERROR_DIRECTORY_NOT_SUPPORTED;
    }
    // Opened as ReadWholeFile opens it: a file another program holds without sharing is in use.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError();
    }
    DWORD error = FinalPathOf(file, out.path);
    CloseHandle(file);
    // The installer runs as an administrator, and the settings folder may be one a user can
    // write (a portable player's): a link there is followed only to a settings file of the same
    // name, so that none can steer the edit into another program's file.
    if (error == ERROR_SUCCESS &&
        !SameNameIgnoringCase(FileNameOf(Utf16Of(path)), FileNameOf(Utf16Of(Wide(out.path))))) {
        error = ERROR_REPARSE_POINT_ENCOUNTERED;
    }
    if (error == ERROR_SUCCESS) {
        error = ReadWholeFile(Wide(out.path), out.bytes);
    }
    out.exists = error == ERROR_SUCCESS;
    out.attributes = GetFileAttributesW(Wide(out.path));
    if (out.attributes == INVALID_FILE_ATTRIBUTES) {
        out.attributes = attributes;
    }
    return error;
}

// The edited text written where it differs from the file; a read-only file is left as it is.
DWORD WriteSettingsFile(SettingsFile& file, const Output& edited) {
    if (edited.failed) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (file.exists ? SameBytes(edited.bytes.view(), file.bytes.view())
                    : edited.bytes.size() == 0) {
        return ERROR_SUCCESS; // also: only removals from a file that is not there
    }
    if (file.exists && (file.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return ERROR_FILE_READ_ONLY;
    }
    return WriteAndReplace(Wide(file.path), edited.bytes.view(), file.exists ? file.attributes : 0);
}

// What each export starts with: the edits from the installer, parsed, and the settings file,
// read.
struct IniCall {
    HeapBuffer section, editLines;
    IniEdit edits[MaxIniEdits];
    std::size_t count = 0;
    SettingsFile file;

    DWORD Open(const wchar_t* path, const wchar_t* sectionName, const wchar_t* editText) {
        if (const DWORD error = ToAnsi(sectionName, section); error != ERROR_SUCCESS) {
            return error;
        }
        if (const DWORD error = ToAnsi(editText, editLines); error != ERROR_SUCCESS) {
            return error;
        }
        if (!ParseIniEdits(editLines.view(), edits, count)) {
            return ERROR_INVALID_PARAMETER;
        }
        return ReadSettingsFile(path, file);
    }
};

DWORD EditResultError(IniEditResult result) {
    switch (result) {
    case IniEditResult::Done:
        return ERROR_SUCCESS;
    case IniEditResult::Utf16:
        return ERROR_UNSUPPORTED_TYPE;
    case IniEditResult::TooManyEdits:
    case IniEditResult::BadEdit:
        break;
    }
    return ERROR_INVALID_PARAMETER;
}

// ---- the uninstall entry's record of the lines ----

class Entry {
public:
    Entry(const wchar_t* key, REGSAM access) {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, access, &key_) != ERROR_SUCCESS) {
            key_ = nullptr;
        }
    }
    ~Entry() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    bool opened() const { return key_ != nullptr; }

    // A text value into `out` (its size without the NUL after it); false where it is missing or
    // no text.
    bool Read(const wchar_t* name, HeapBuffer& out) const {
        DWORD type = 0, size = 0;
        if (RegQueryValueExW(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
            type != REG_SZ || !out.Reserve(size + sizeof(wchar_t)) ||
            RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(out.data()),
                             &size) != ERROR_SUCCESS) {
            return false;
        }
        std::size_t length = size / sizeof(wchar_t);
        while (length > 0 && Wide(out)[length - 1] == L'\0') {
            --length;
        }
        Wide(out)[length] = L'\0';
        out.resize(length * sizeof(wchar_t));
        return true;
    }
    bool Has(const wchar_t* name) const {
        return RegQueryValueExW(key_, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }
    bool ReadNumber(const wchar_t* name, DWORD& value) const {
        DWORD type = 0, size = sizeof value;
        return RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                &size) == ERROR_SUCCESS &&
               type == REG_DWORD;
    }
    DWORD Write(const wchar_t* name, std::u16string_view text) const {
        HeapBuffer value;
        if (!Join(value, {text})) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        return static_cast<DWORD>(
            RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                           static_cast<DWORD>(value.size() + sizeof(wchar_t))));
    }
    DWORD WriteNumber(const wchar_t* name, DWORD value) const {
        return static_cast<DWORD>(RegSetValueExW(
            key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value));
    }
    void Delete(const wchar_t* name) const { RegDeleteValueW(key_, name); }

private:
    HKEY key_ = nullptr;
};

// The entry's values: "Line_KEY" holds the key's first line as it stood (base64; "" where the key
// was missing), "Previous_KEY" its value as earlier versions recorded it (read, never written);
// "SectionAdded" says whether the installer added the section, and whether it had to end the
// file's last line to do so.
constexpr std::u16string_view LinePrefix = u"Line_", PreviousPrefix = u"Previous_";
constexpr wchar_t SectionAddedName[] = L"SectionAdded";
constexpr wchar_t SettingsFileName[] = L"SettingsFile";
constexpr DWORD SectionWasThere = 0, SectionAddedAfterLineEnd = 1,
                SectionAddedEndingTheLastLine = 2;

// "Line_KEY" or "Previous_KEY" for a key of the edits (ASCII).
bool ValueName(HeapBuffer& out, std::u16string_view prefix, std::string_view key) {
    if (!out.Reserve((prefix.size() + key.size() + 1) * sizeof(wchar_t))) {
        return false;
    }
    wchar_t* name = Wide(out);
    for (const char16_t c : prefix) {
        *name++ = static_cast<wchar_t>(c);
    }
    for (const char c : key) {
        *name++ = static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    *name = L'\0';
    return true;
}

bool EndsWithLineEnd(std::string_view bytes) {
    return !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
}

} // namespace

// Applies `edits` (one per line: "key=value" sets, "key" removes; see winamp_ini.h) to the first
// section `section` of the file at `path`, creating the file if it is missing and a value is set.
// A link at `path` is followed to a file of the same name, which is edited, and the link stays
// (a link to a file of another name gives ERROR_REPARSE_POINT_ENCOUNTERED). The file keeps its
// attributes. Returns 0, or the Win32 error code of what failed: ERROR_FILE_READ_ONLY
// for a read-only file (left as it is), ERROR_DIRECTORY_NOT_SUPPORTED where `path` is a folder,
// ERROR_SHARING_VIOLATION where another program holds it, ERROR_UNSUPPORTED_TYPE for a UTF-16
// file, ERROR_NO_UNICODE_TRANSLATION for text the ANSI code page cannot hold,
// ERROR_INVALID_PARAMETER for more edits than the editor takes, or a section, key or value the
// player would not read back as given (one holding a line end, a key starting with '[').
// cdecl: NSIS calls it with the "?c" option.
extern "C" __declspec(dllexport) DWORD
    EditIni(const wchar_t* path, const wchar_t* section, const wchar_t* edits) {
    IniCall call;
    if (const DWORD error = call.Open(path, section, edits); error != ERROR_SUCCESS) {
        return error;
    }
    Output edited;
    if (const DWORD error = EditResultError(EditIniSection(
            call.file.bytes.view(), call.section.view(), call.edits, call.count, Append, &edited));
        error != ERROR_SUCCESS) {
        return error;
    }
    return WriteSettingsFile(call.file, edited);
}

// Records in the uninstall entry HKLM\`entryKey` the lines of the file at `path` that `edits`
// (as EditIni takes them) are about to change: each key's first line in `section` as it stands,
// byte for byte, and whether the section is there. An earlier install's record of the same file
// (the entry's "SettingsFile") is kept for each key the file still holds as that install set it:
// what was there before it is what to give back. Returns 0, or the error of EditIni's list for a
// file that cannot be read, or the registry's. cdecl: NSIS calls it with "?c".
extern "C" __declspec(dllexport) DWORD SaveIniLines(const wchar_t* path, const wchar_t* section,
                                                    const wchar_t* edits, const wchar_t* entryKey) {
    IniCall call;
    if (const DWORD error = call.Open(path, section, edits); error != ERROR_SUCCESS) {
        return error;
    }
    const ProfileText text(call.file.bytes.view());
    if (text.Encoding() == ProfileEncoding::Utf16) {
        return ERROR_UNSUPPORTED_TYPE;
    }
    const Entry entry(entryKey, KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!entry.opened()) {
        return ERROR_FILE_NOT_FOUND;
    }
    HeapBuffer recorded;
    const bool sameFile = entry.Read(SettingsFileName, recorded) &&
                          SameNameIgnoringCase(ViewOf(recorded), Utf16Of(path));
    // An earlier version's record (taken over from the single entry) has values only for the
    // keys that were there, and no SectionAdded: a key without one was missing.
    const bool earlierVersion = sameFile && !entry.Has(SectionAddedName);
    for (std::size_t i = 0; i < call.count; ++i) {
        HeapBuffer lineName, previousName, encoded;
        if (!ValueName(lineName, LinePrefix, call.edits[i].key) ||
            !ValueName(previousName, PreviousPrefix, call.edits[i].key)) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        std::string_view value;
        const bool holdsOurs = text.GetString(call.section.view(), call.edits[i].key, value) &&
                               SameBytes(value, call.edits[i].value);
        if (sameFile && holdsOurs && (entry.Has(Wide(lineName)) || earlierVersion)) {
            continue; // the earlier record stands
        }
        ProfileLine line;
        std::u16string_view record;
        if (text.FindKey(call.section.view(), call.edits[i].key, line)) {
            const std::string_view bytes(call.file.bytes.view().data() + line.begin,
                                         line.textEnd - line.begin);
            if (!encoded.Reserve(Base64Length(bytes.size()) * sizeof(char16_t))) {
                return ERROR_NOT_ENOUGH_MEMORY;
            }
            EncodeBase64(bytes, reinterpret_cast<char16_t*>(encoded.data()));
            record = {reinterpret_cast<const char16_t*>(encoded.data()),
                      Base64Length(bytes.size())};
        }
        if (const DWORD error = entry.Write(Wide(lineName), record); error != ERROR_SUCCESS) {
            return error;
        }
        entry.Delete(Wide(previousName));
    }
    DWORD added = SectionWasThere;
    if (!sameFile || !entry.ReadNumber(SectionAddedName, added)) {
        added = text.FindSection(call.section.view()).hasHeader ? SectionWasThere
                : call.file.bytes.size() == 0 || EndsWithLineEnd(call.file.bytes.view())
                    ? SectionAddedAfterLineEnd
                    : SectionAddedEndingTheLastLine;
        if (const DWORD error = entry.WriteNumber(SectionAddedName, added);
            error != ERROR_SUCCESS) {
            return error;
        }
    }
    return ERROR_SUCCESS;
}

// Gives the file at `path` back the lines that SaveIniLines recorded in HKLM\`entryKey`, for each
// key of `edits` ("key=value": what the install set) that still holds that value; a key the user
// has changed since is left as it is. A line recorded as missing goes, a recorded line comes
// back byte for byte, a value recorded by earlier versions ("Previous_KEY") is set again, and a
// section the install added goes once no key is left in it. Returns what EditIni returns.
// cdecl: NSIS calls it with "?c".
extern "C" __declspec(dllexport) DWORD
    RestoreIniLines(const wchar_t* path, const wchar_t* section, const wchar_t* edits,
                    const wchar_t* entryKey) {
    IniCall call;
    if (const DWORD error = call.Open(path, section, edits); error != ERROR_SUCCESS) {
        return error;
    }
    if (!call.file.exists) {
        return ERROR_SUCCESS;
    }
    const ProfileText text(call.file.bytes.view());
    if (text.Encoding() == ProfileEncoding::Utf16) {
        return ERROR_UNSUPPORTED_TYPE;
    }
    const Entry entry(entryKey, KEY_QUERY_VALUE);
    IniEdit restore[MaxIniEdits];
    HeapBuffer held[MaxIniEdits]; // the bytes the edits point into
    std::size_t restoring = 0;
    for (std::size_t i = 0; i < call.count; ++i) {
        std::string_view value;
        if (!text.GetString(call.section.view(), call.edits[i].key, value) ||
            !SameBytes(value, call.edits[i].value)) {
            continue;
        }
        HeapBuffer lineName, previousName, recorded;
        if (!ValueName(lineName, LinePrefix, call.edits[i].key) ||
            !ValueName(previousName, PreviousPrefix, call.edits[i].key)) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        IniEdit& edit = restore[restoring];
        HeapBuffer& bytes = held[restoring];
        edit = {call.edits[i].key, {}, true};
        if (entry.opened() && entry.Read(Wide(lineName), recorded) && recorded.size() > 0) {
            const std::u16string_view encoded = ViewOf(recorded);
            std::size_t size = 0;
            if (!bytes.Reserve(encoded.size() / 4 * 3 + 1) ||
                !DecodeBase64(encoded, bytes.data(), size)) {
                return ERROR_INVALID_DATA;
            }
            bytes.resize(size);
            edit = {call.edits[i].key, bytes.view(), false, true};
        } else if (entry.opened() && !entry.Has(Wide(lineName)) &&
                   entry.Read(Wide(previousName), recorded)) {
            if (const DWORD error = ToAnsi(Wide(recorded), bytes); error != ERROR_SUCCESS) {
                return error;
            }
            edit = {call.edits[i].key, bytes.view()};
        }
        ++restoring;
    }
    Output edited;
    if (const DWORD error = EditResultError(EditIniSection(
            call.file.bytes.view(), call.section.view(), restore, restoring, Append, &edited));
        error != ERROR_SUCCESS) {
        return error;
    }
    DWORD added = SectionWasThere;
    if (entry.opened() && entry.ReadNumber(SectionAddedName, added) && added != SectionWasThere &&
        !edited.failed) {
        Output without;
        if (RemoveEmptyIniSection(edited.bytes.view(), call.section.view(),
                                  added == SectionAddedEndingTheLastLine, Append, &without)) {
            return WriteSettingsFile(call.file, without);
        }
    }
    return WriteSettingsFile(call.file, edited);
}

// Puts a copy of the file at `source` at `target` as WriteAndReplace writes (under a name of its
// own beside it, then one rename). What is at `target` is refused where it is read-only
// (ERROR_FILE_READ_ONLY), a folder (ERROR_DIRECTORY_NOT_SUPPORTED) or a link
// (ERROR_REPARSE_POINT_ENCOUNTERED), and left as it is. A file in use gives the rename's error
// (ERROR_ACCESS_DENIED or ERROR_SHARING_VIOLATION). cdecl: NSIS calls it with "?c".
extern "C" __declspec(dllexport) DWORD PlaceFile(const wchar_t* source, const wchar_t* target) {
    const DWORD attributes = GetFileAttributesW(target);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return ERROR_DIRECTORY_NOT_SUPPORTED;
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            return ERROR_FILE_READ_ONLY;
        }
        if (IsLink(target)) {
            return ERROR_REPARSE_POINT_ENCOUNTERED;
        }
    }
    HeapBuffer bytes;
    if (const DWORD error = ReadWholeFile(source, bytes); error != ERROR_SUCCESS) {
        return error;
    }
    return WriteAndReplace(target, bytes.view(), 0);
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
// VISDir of that settings file (UTF-8 unless it says utf8=0), else <playerFolder>\Plugins.
// `winampIni` and `visFolder` receive the full paths as far as they were found ("" where not;
// a relative one of the player's as it leads from the player's own folder, which
// DescribePlayerSettingsNote says), `message` one line of English on the result that names its
// file; each holds `capacity` characters, the NUL included (NSIS gives ${NSIS_MAX_STRLEN}).
// Returns the result's code: 0 found (also where the settings file is not there yet: the
// player starts with its defaults); 1 the folder is no full path; 2 paths.ini unreadable; 6 a
// path of more than 259 characters, or more than `capacity` holds; 7, 8 the settings file
// unreadable, UTF-16; 9, 10 a value that is not UTF-8, not ANSI text; 11, or
// ERROR_OUTOFMEMORY (14), when the heap has no room. cdecl: NSIS calls it with "?c".
extern "C" __declspec(dllexport) DWORD
    FindPlayerSettings(const wchar_t* playerFolder, wchar_t* winampIni, wchar_t* visFolder,
                       wchar_t* message, DWORD capacity) {
    HeapBuffer block; // larger than a stack frame may be without the C runtime's stack probe
    if (!block.Reserve(sizeof(PlayerSettings))) {
        return ERROR_OUTOFMEMORY;
    }
    PlayerSettings& settings = *new (block.data()) PlayerSettings;
    SettingsResult result = ResolvePlayerSettingsWin32(playerFolder, settings);
    if (!CopyOut(settings.winampIni.path.View(), winampIni, capacity) ||
        !CopyOut(settings.visFolder.path.View(), visFolder, capacity)) {
        result = SettingsResult::PathTooLong;
    }
    DescribeSettingsResult(settings, reinterpret_cast<char16_t*>(message), capacity);
    return static_cast<DWORD>(result);
}

namespace {

Language LanguageOf(DWORD languageId) {
    return PRIMARYLANGID(languageId) == LANG_RUSSIAN ? Language::Russian : Language::English;
}

} // namespace

// The line FindPlayerSettings gives in `message`, in the installer's language `languageId` (a
// LANGID as NSIS's $LANGUAGE holds it: Russian, or else English), for the page or box that
// says why the settings could not be found. Returns what FindPlayerSettings returns.
extern "C" __declspec(dllexport) DWORD
    DescribePlayerSettings(const wchar_t* playerFolder, DWORD languageId, wchar_t* message,
                           DWORD capacity) {
    HeapBuffer block;
    if (!block.Reserve(sizeof(PlayerSettings))) {
        return ERROR_OUTOFMEMORY;
    }
    PlayerSettings& settings = *new (block.data()) PlayerSettings;
    const SettingsResult result = ResolvePlayerSettingsWin32(playerFolder, settings);
    DescribeSettingsResult(settings, reinterpret_cast<char16_t*>(message), capacity,
                           LanguageOf(languageId));
    return static_cast<DWORD>(result);
}

// What users must know of the settings that FindPlayerSettings found, in `message` and in the
// installer's language `languageId`: each path of the player's that is relative (a portable
// player's inidir=.\Profile), which the player takes from the folder it is started in, and
// where it leads from the player's own folder, where the installer takes it. Returns the
// line's length: 0 where there is nothing to say (or the settings were not found).
extern "C" __declspec(dllexport) DWORD
    DescribePlayerSettingsNote(const wchar_t* playerFolder, DWORD languageId, wchar_t* message,
                               DWORD capacity) {
    HeapBuffer block;
    if (capacity == 0 || !block.Reserve(sizeof(PlayerSettings))) {
        return 0;
    }
    PlayerSettings& settings = *new (block.data()) PlayerSettings;
    ResolvePlayerSettingsWin32(playerFolder, settings);
    return static_cast<DWORD>(DescribeSettingsNote(settings, reinterpret_cast<char16_t*>(message),
                                                   capacity, LanguageOf(languageId)));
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
