/*
 * Finds the visualization plug-ins in a folder, prints them as a numbered list and turns a number
 * from that list into a path. ScanPluginFolder filters the names, sorts them, loads each file for
 * its descriptions and sorts again by description. PrintPluginList and PickFromFolder each count
 * the usable entries of that result from 1, so the two counts must stay in step for a printed
 * number to pick the plug-in it stands beside.
 */
#include "plugin_folder.h"

#include "open_error.h"
#include "plugin_loader.h"
#include "program_folder.h"
#include "text.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace {

constexpr wchar_t Suffix[] = L".dll";
// The other kinds of plug-ins, by the prefixes of their names: Winamp 5.x lists none of them.
constexpr const wchar_t* OtherKinds[] = {L"in_", L"out_", L"gen_", L"dsp_",
                                         L"ml_", L"enc_", L"pmp_", L"CDDB"};

// Both strings must hold at least length characters. The comparison is ordinal, so the user's
// language does not change which names match.
bool SameIgnoringCase(const wchar_t* a, const wchar_t* b, std::size_t length) {
    return CompareStringOrdinal(a, static_cast<int>(length), b, static_cast<int>(length), TRUE) ==
           CSTR_EQUAL;
}

bool StartsWith(const std::wstring& name, const wchar_t* prefix) {
    const std::size_t n = std::wcslen(prefix);
    return name.size() >= n && SameIgnoringCase(name.c_str(), prefix, n);
}

// The player's list is sorted as a list box sorts its lines: case-insensitively, by the user's
// locale (lstrcmpiW).
bool Before(const std::wstring& a, const std::wstring& b) {
    // True only for strictly less, as std::sort requires: equal names give false both ways round.
    // The -1 lengths mean the strings end at their null.
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) ==
           CSTR_LESS_THAN;
}

} // namespace

bool IsListedAsVisPlugin(const std::wstring& name) {
    const std::size_t suffix = std::wcslen(Suffix);
    // The length test keeps the pointer below from starting before the name, and refuses a bare
    // ".dll". For "vis_a.dll", 9 characters, the comparison starts at index 5.
    if (name.size() <= suffix ||
        !SameIgnoringCase(name.c_str() + name.size() - suffix, Suffix, suffix)) {
        return false;
    }
    // "IN_MP3.DLL" is refused here, while "in.dll" passes, as it lacks the underscore.
    return std::none_of(std::begin(OtherKinds), std::end(OtherKinds),
                        [&name](const wchar_t* prefix) { return StartsWith(name, prefix); });
}

std::wstring PathInFolder(const std::wstring& folder, const std::wstring& file) {
    const bool separated = !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
    return folder + (separated ? L"" : L"\\") + file;
}

bool ScanPluginFolder(const std::wstring& folder, std::vector<FolderEntry>& entries,
                      std::string& error) {
    // Entries of an earlier scan go first, so a failed scan leaves the list empty.
    entries.clear();
    // What to give instead.
    const std::string give = ": --plugins takes the folder a player lists its visualization "
                             "plug-ins from (its Plugins folder)";
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Taken at once, because the calls that follow may overwrite the thread's last error.
        const DWORD code = GetLastError();
        const std::string missing = MissingText(FullPathOf(folder), true);
        error = missing.empty() ? "cannot read the folder: " + WindowsErrorText(code)
                                : missing + "; check the path" + give;
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "not a folder" + give;
        return false;
    }
    // Every name, tested here: the pattern would let 8.3 quirks through. The basic level asks
    // for no short names at all.
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW(PathInFolder(folder, L"*").c_str(), FindExInfoBasic,
                                           &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // An ordinary folder yields at least "." and "..", but the root of a drive has neither, so
        // an empty one ends up here.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) {
            return true; // nothing at all in it
        }
        error = "cannot read the folder: " + WindowsErrorText(GetLastError());
        return false;
    }
    std::vector<std::wstring> names;
    // The search has already filled in the first entry, so it is tested before the next is asked
    // for.
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            IsListedAsVisPlugin(found.cFileName)) {
            names.push_back(found.cFileName);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // This order is what the stable sort further down falls back on.
    std::sort(names.begin(), names.end(), Before);

    for (const std::wstring& name : names) {
        FolderEntry entry;
        entry.file = name;
        // Lives for one turn of the loop, so the descriptions are copied into the entry's own
        // strings before it goes.
        VisPlugin plugin;
        entry.usable = plugin.Load(PathInFolder(folder, name), entry.reason, HeaderCheck::AsWinamp);
        if (entry.usable) {
            entry.warning = plugin.warning();
            entry.description = DescriptionText(plugin.header()->description);
            for (const winampVisModule* m : plugin.modules()) {
                entry.modules.push_back(DescriptionText(m->description));
            }
        }
        entries.push_back(std::move(entry));
    }
    // By description, as the player lists them; the names' order (stable) among equals, and for
    // the files it does not list.
    std::stable_sort(
        entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
            // When just one of the two is usable, that one comes first. Two unusable entries
            // compare as equal below, which leaves them in name order.
            if (a.usable != b.usable) {
                return a.usable;
            }
            return a.usable && Before(WideFromUtf8(a.description), WideFromUtf8(b.description));
        });
    return true;
}

void PrintPluginList(const std::wstring& folder, const std::vector<FolderEntry>& entries) {
    const std::string where = Utf8FromWide(folder);
    if (entries.empty()) {
        PrintOut("Visualization plug-ins in %s: none (no *.dll but those of other kinds of "
                 "plug-ins)\n",
                 where.c_str());
        return;
    }
    PrintOut("Visualization plug-ins in %s:\n", where.c_str());
    int number = 0;
    for (const FolderEntry& e : entries) {
        const std::string file = Utf8FromWide(e.file);
        if (!e.usable) {
            PrintOut("  -  %s: skipped: %s\n", file.c_str(), e.reason.c_str());
            continue;
        }
        // Counted after the skipped files have been passed over, so they take no number: with the
        // second of three entries unusable, the third would be number 2.
        ++number;
        const std::string warning = WarningNote(e.warning);
        PrintOut("  %d  %s: \"%s\"%s\n", number, file.c_str(), e.description.c_str(),
                 warning.c_str());
        for (std::size_t m = 0; m < e.modules.size(); ++m) {
            PrintOut("       %d:%u \"%s\"\n", number, static_cast<unsigned>(m),
                     e.modules[m].c_str());
        }
    }
}

int PickFromFolder(const std::wstring& folder, int pick, int module, std::wstring& path) {
    std::vector<FolderEntry> entries;
    std::string error;
    if (!ScanPluginFolder(folder, entries, error)) {
        PrintErr("vishost: %s: %s\n", Utf8FromWide(FullPathOf(folder)).c_str(), error.c_str());
        return 1;
    }
    const FolderEntry* picked = nullptr;
    int number = 0;
    for (const FolderEntry& e : entries) {
        // The count rises only for a usable entry, since && stops at the first false. It is at
        // least 1 when compared, so a pick of 0 matches nothing and leads to the list.
        if (e.usable && ++number == pick) {
            picked = &e;
        }
    }
    // The null test must come first, as the second half reads through the pointer. A negative
    // module becomes a huge number in the cast and is refused like one past the end; with two
    // modules, 0 and 1 pass.
    if (picked == nullptr || static_cast<std::size_t>(module) >= picked->modules.size()) {
        PrintPluginList(folder, entries);
        if (pick == 0) {
            return 0;
        }
        PrintErr("vishost: --pick %d:%d: no such plug-in and module in the list\n", pick, module);
        return 1;
    }
    path = PathInFolder(folder, picked->file);
    PrintOut("Picked %d:%d of %s: %s\n", pick, module, Utf8FromWide(folder).c_str(),
             Utf8FromWide(picked->file).c_str());
    return -1;
}
