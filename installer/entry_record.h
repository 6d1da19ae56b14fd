// This product's uninstall entries under HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall
// (as a 32-bit program sees it, where NSIS writes), and what each records of its install: one
// entry a player folder (install_entry.h names it), with its own values beside the usual ones.
// Part of ini_helper.dll: no C runtime.
#pragma once

#include "owned_handle.h"
#include "settings_choice.h"
#include "settings_win32.h"

#include <windows.h>

#include <string_view>

constexpr std::u16string_view UninstallRoot =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The entry's values that the uninstaller reads.
namespace EntryValue {
constexpr wchar_t InstallLocation[] = L"InstallLocation"; // the vis folder the plug-in is in
constexpr wchar_t PlayerFolder[] = L"PlayerFolder";
constexpr wchar_t MadePluginFolder[] = L"MadePluginFolder"; // the highest level the install made
constexpr wchar_t Shortcut[] = L"Shortcut";                 // this install's Start menu shortcut
constexpr wchar_t Bandview[] = L"Bandview";                 // 1: an install put bandview.exe there
constexpr wchar_t SettingsFile[] = L"SettingsFile";         // the winamp.ini the choice was made in
constexpr wchar_t CreatedSettingsFile[] = L"CreatedSettingsFile"; // 1: the install made it
constexpr wchar_t MadeSettingsFolder[] = L"MadeSettingsFolder";   // and that folder's levels
// "Line_<key>" holds each key's line as it stood, base64 ("" where the key was missing), and
// "SectionAdded" a SectionAdded code.
constexpr wchar_t SectionAddedName[] = L"SectionAdded";
} // namespace EntryValue

class Entry {
public:
    // HKLM\`key` with `access`; `create` makes it where missing. ERROR_SUCCESS or the registry's
    // error.
    DWORD Open(std::u16string_view key, REGSAM access, bool create = false);
    bool opened() const { return key_.valid(); }

    // A text value into `out` (its size without the NUL after it); false where it is missing or
    // no text.
    bool Read(const wchar_t* name, HeapBuffer& out) const;
    bool ReadNumber(const wchar_t* name, DWORD& value) const;
    bool Has(const wchar_t* name) const;
    DWORD Write(const wchar_t* name, std::u16string_view text) const;
    DWORD WriteNumber(const wchar_t* name, DWORD value) const;
    void Delete(const wchar_t* name) const;

private:
    OwnedKey key_;
};

// The choice the install found in `settingsFile`, as the entry keeps it.
DWORD WriteChoiceRecord(const Entry& entry, std::u16string_view settingsFile,
                        const ChoiceRecord& record);

// What WriteChoiceRecord wrote: false where the entry records no choice, or a record that is
// not whole. `lines` holds the bytes `record` points into.
struct RecordedChoice {
    HeapBuffer settingsFile;
    HeapBuffer lines[ChoiceKeyCount];
    ChoiceRecord record;
};
bool ReadChoiceRecord(const Entry& entry, RecordedChoice& out);

// The key name (under UninstallRoot) of each entry of this product and its InstallLocation,
// given to `visit` until it returns false.
template <class Visit> void ForEachEntry(Visit visit);

// How many entries other than the one named `except` have their plug-in in `folder`.
std::size_t OtherEntriesIn(std::u16string_view folder, std::u16string_view except);

// Whether `name` has the form of one of this product's entries (install_entry.h).
bool IsEntryName(std::u16string_view name);
// The product's name, before the hash in its entries' names.
std::u16string_view ProductName();

// ---- the template ----

void ForEachEntryName(bool (*visit)(void* context, std::u16string_view name,
                                    std::u16string_view location),
                      void* context);

template <class Visit> void ForEachEntry(Visit visit) {
    ForEachEntryName(
        [](void* context, std::u16string_view name, std::u16string_view location) {
            return (*static_cast<Visit*>(context))(name, location);
        },
        &visit);
}
