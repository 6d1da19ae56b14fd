/*
 * Keeps what an install did as registry values, through Entry, whose reads and writes work on the
 * key that Open received, so Open has to come first. WriteChoiceRecord stores each settings line
 * in base64 under a name made from its key, and ReadChoiceRecord decodes them into buffers the
 * caller owns. ForEachEntryName walks the Uninstall key and hands on the subkeys that have the
 * right form of name and a readable InstallLocation; OtherEntriesIn counts with it.
 */
#include "entry_record.h"

#include "heap_text.h"
#include "install_entry.h"

#ifndef QUORVANTIS_PRODUCT
#error "CMake defines QUORVANTIS_PRODUCT, the project's name"
#endif

namespace {

constexpr std::u16string_view Product = u"" QUORVANTIS_PRODUCT;
constexpr std::u16string_view LinePrefix = u"Line_";
// The longest key name under Uninstall that Windows keeps.
constexpr DWORD MaxKeyName = 256;

// "Line_<key>" for a key of the choice (ASCII).
bool LineValueName(HeapBuffer& out, std::string_view key) {
    if (!out.Reserve((LinePrefix.size() + key.size() + 1) * sizeof(wchar_t))) {
        return false;
    }
    wchar_t* name = Wide(out);
    for (const char16_t c : LinePrefix) {
        *name++ = static_cast<wchar_t>(c);
    }
    for (const char c : key) {
        *name++ = static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    *name = L'\0';
    // The name's end is marked by its NUL alone: the size of `out` is not set here, so callers use
    // Wide(out), not ViewOf(out).
    return true;
}

// Upper case only: a name with "a" to "f" among its digits is not taken for an entry.
bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

} // namespace

std::u16string_view ProductName() {
    return Product;
}

bool IsEntryName(std::u16string_view name) {
    // The length is tested first, which keeps the index of the dash in range. With a product name
    // of 10 characters the dash is at index 10 and the digits start at 11.
    if (name.size() != Product.size() + 1 + EntryHashDigits ||
        !SameNameIgnoringCase(Part(name, 0, Product.size()), Product) ||
        name[Product.size()] != u'-') {
        return false;
    }
    for (const char16_t c : Part(name, Product.size() + 1)) {
        if (!IsHexDigit(c)) {
            return false;
        }
    }
    return true;
}

// The key is copied because a view need not end in a NUL, which the registry calls require. With
// `create`, a key that exists already is opened with its values kept.
DWORD Entry::Open(std::u16string_view key, REGSAM access, bool create) {
    HeapBuffer name;
    if (!Join(name, {key})) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    if (create) {
        return static_cast<DWORD>(RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(name), 0, nullptr, 0,
                                                  access, nullptr, key_.Receive(), nullptr));
    }
    return static_cast<DWORD>(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(name), 0, access, key_.Receive()));
}

bool Entry::Read(const wchar_t* name, HeapBuffer& out) const {
    DWORD type = 0, size = 0;
    // The first call gets type and size, the second the data. Other types, REG_EXPAND_SZ included,
    // are refused. The room for one more character is there because the registry may hold a string
    // without its NUL.
    if (RegQueryValueExW(key_.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ || !out.Reserve(size + sizeof(wchar_t)) ||
        RegQueryValueExW(key_.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(out.data()),
                         &size) != ERROR_SUCCESS) {
        return false;
    }
    // Sizes are in bytes: "ab" with its NUL is 6 bytes, so length goes from 3 to 2 and the
    // buffer's size becomes 4. An empty value succeeds with size 0, which ReadChoiceRecord relies
    // on.
    std::size_t length = size / sizeof(wchar_t);
    while (length > 0 && Wide(out)[length - 1] == L'\0') {
        --length;
    }
    Wide(out)[length] = L'\0';
    out.resize(length * sizeof(wchar_t));
    return true;
}

bool Entry::Has(const wchar_t* name) const {
    // No type or data is asked for, so a value of whatever type counts.
    return RegQueryValueExW(key_.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool Entry::ReadNumber(const wchar_t* name, DWORD& value) const {
    // The size limits the read to four bytes. The type is tested after the read, so `value` may
    // have changed even where the result is false.
    DWORD type = 0, size = sizeof value;
    return RegQueryValueExW(key_.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                            &size) == ERROR_SUCCESS &&
           type == REG_DWORD;
}

DWORD Entry::Write(const wchar_t* name, std::u16string_view text) const {
    HeapBuffer value;
    if (!Join(value, {text})) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    // The byte count has to include the NUL, which Join leaves out of the size: "ab" is stored as
    // 4 + 2 = 6 bytes.
    return static_cast<DWORD>(RegSetValueExW(key_.get(), name, 0, REG_SZ,
                                             reinterpret_cast<const BYTE*>(value.data()),
                                             static_cast<DWORD>(value.size() + sizeof(wchar_t))));
}

DWORD Entry::WriteNumber(const wchar_t* name, DWORD value) const {
    return static_cast<DWORD>(RegSetValueExW(key_.get(), name, 0, REG_DWORD,
                                             reinterpret_cast<const BYTE*>(&value), sizeof value));
}

void Entry::Delete(const wchar_t* name) const {
    RegDeleteValueW(key_.get(), name);
}

DWORD WriteChoiceRecord(const Entry& entry, std::u16string_view settingsFile,
                        const ChoiceRecord& record) {
    for (std::size_t i = 0; i < ChoiceKeyCount; ++i) {
        HeapBuffer name, encoded;
        // A key without a line is still written, as an empty value: this replaces what an earlier
        // record held, and the reader refuses a record that lacks one of the values.
        const std::string_view line = record.had[i] ? record.line[i] : std::string_view();
        if (!LineValueName(name, ChoiceSettings[i].key) ||
            !encoded.Reserve(Base64Length(line.size()) * sizeof(char16_t) + sizeof(char16_t))) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        EncodeBase64(line, reinterpret_cast<char16_t*>(encoded.data()));
        const std::u16string_view text(reinterpret_cast<const char16_t*>(encoded.data()),
                                       Base64Length(line.size()));
        if (const DWORD error = entry.Write(Wide(name), text); error != ERROR_SUCCESS) {
            return error;
        }
    }
    if (const DWORD error = entry.WriteNumber(EntryValue::SectionAddedName,
                                              static_cast<DWORD>(record.sectionAdded));
        error != ERROR_SUCCESS) {
        return error;
    }
    // Written last: ReadChoiceRecord requires this value, so in an entry that had none, a record
    // broken off midway is not taken for a whole one.
    return entry.Write(EntryValue::SettingsFile, settingsFile);
}

bool ReadChoiceRecord(const Entry& entry, RecordedChoice& out) {
    DWORD added = 0;
    // The code is checked against the highest SectionAdded value before the cast below. On false,
    // `out` may be partly filled and is not to be used.
    if (!entry.opened() || !entry.Read(EntryValue::SettingsFile, out.settingsFile) ||
        out.settingsFile.size() == 0 || !entry.ReadNumber(EntryValue::SectionAddedName, added) ||
        added > static_cast<DWORD>(SectionAdded::EndingTheLastLine)) {
        return false;
    }
    out.record.sectionAdded = static_cast<SectionAdded>(added);
    for (std::size_t i = 0; i < ChoiceKeyCount; ++i) {
        HeapBuffer name, encoded;
        if (!LineValueName(name, ChoiceSettings[i].key) || !entry.Read(Wide(name), encoded)) {
            return false;
        }
        const std::u16string_view text = ViewOf(encoded);
        std::size_t size = 0;
        // Four characters decode to at most three bytes: 8 give room for 6, plus one, so that an
        // empty text still asks for a byte.
        if (!out.lines[i].Reserve(text.size() / 4 * 3 + 1) ||
            !DecodeBase64(text, out.lines[i].data(), size)) {
            return false;
        }
        out.lines[i].resize(size);
        // An empty value: the key had no line. A line is never empty: it holds its key.
        out.record.had[i] = size > 0;
        // This view points into `out.lines`, so the buffer must keep its size and place while the
        // record is used.
        out.record.line[i] = out.lines[i].view();
    }
    return true;
}

void ForEachEntryName(bool (*visit)(void* context, std::u16string_view name,
                                    std::u16string_view location),
                      void* context) {
    HeapBuffer rootName;
    OwnedKey root;
    if (!Join(rootName, {UninstallRoot}) ||
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(rootName), 0, KEY_READ, root.Receive()) !=
            ERROR_SUCCESS) {
        return;
    }
    wchar_t name[MaxKeyName];
    // `size` goes in as the buffer's capacity and comes back as the name's length, so it is reset
    // for each step. Subkeys are found by index, so `visit` must not create or delete any during
    // the walk.
    for (DWORD i = 0, size = MaxKeyName; RegEnumKeyExW(root.get(), i, name, &size, nullptr, nullptr,
                                                       nullptr, nullptr) == ERROR_SUCCESS;
         ++i, size = MaxKeyName) {
        const std::u16string_view entryName(reinterpret_cast<const char16_t*>(name), size);
        if (!IsEntryName(entryName)) {
            continue;
        }
        HeapBuffer key, location;
        Entry entry;
        // An entry that cannot be opened or has no location is passed over, and the walk goes on.
        if (!Join(key, {UninstallRoot, u"\\", entryName}) ||
            entry.Open(ViewOf(key), KEY_QUERY_VALUE) != ERROR_SUCCESS ||
            !entry.Read(EntryValue::InstallLocation, location)) {
            continue;
        }
        if (!visit(context, entryName, ViewOf(location))) {
            return;
        }
    }
}

std::size_t OtherEntriesIn(std::u16string_view folder, std::u16string_view except) {
    std::size_t count = 0;
    ForEachEntry([&](std::u16string_view name, std::u16string_view location) {
        // An empty `except` leaves nothing out, since an entry's name is never empty.
        if (!SameNameIgnoringCase(name, except) && SameNameIgnoringCase(location, folder)) {
            ++count;
        }
        return true;
    });
    return count;
}
