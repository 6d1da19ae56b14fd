// A player's plug-in folder as Winamp 5.x sees it: the files it lists as visualization
// plug-ins, each loaded for its descriptions, in the order its Preferences show them.
#pragma once

#include <string>
#include <vector>

// True for a name Winamp 5.x lists as a visualization plug-in: any "*.dll" but those of the
// other kinds of plug-ins that may share the folder, whose names begin with "in_", "out_",
// "gen_", "dsp_", "ml_", "enc_", "pmp_" or "CDDB". Case does not count, as in Windows' names.
// FindFirstFileW's pattern "*.dll" is no such test: it also matches a name whose 8.3 short form
// does ("x.dllx" is X~1.DLL).
bool IsListedAsVisPlugin(const std::wstring& name);

struct FolderEntry {
    std::wstring file; // the file's name in the folder
    bool usable = false;
    std::string reason;      // why it is skipped, when it is not usable
    std::string warning;     // what the player lets pass (another header version), or ""
    std::string description; // the header's, when it is usable
    std::vector<std::string> modules;
};

// Every file of `folder` that the player lists, each loaded as Winamp 5.x loads it (no check of
// the header's version), described and let go again: the usable ones in the player's order, by
// description (then file name), then the others by file name. False, with `error` set, when the
// folder cannot be read.
bool ScanPluginFolder(const std::wstring& folder, std::vector<FolderEntry>& entries,
                      std::string& error);

// The list as the player shows it: the usable plug-ins numbered from 1, each module as the
// N:M that picks it (M from 0, as the player counts modules), then the others with their reason.
void PrintPluginList(const std::wstring& folder, const std::vector<FolderEntry>& entries);

// The path of entry `file` in `folder`.
std::wstring PathInFolder(const std::wstring& folder, const std::wstring& file);

// --plugins FOLDER [--pick N[:M]]: without a pick (0) prints the list and returns 0; with one,
// sets `path` to the picked plug-in and returns -1 (the run goes on), or prints the list and
// an error and returns 1 when there is no such plug-in or module. 1 also when the folder
// cannot be read.
int PickFromFolder(const std::wstring& folder, int pick, int module, std::wstring& path);
