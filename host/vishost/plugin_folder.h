// A player's plug-in folder as the player sees it: the files it lists as visualization
// plug-ins, each loaded for its descriptions, as its visualization settings show them.
#pragma once

#include <string>
#include <vector>

// True for a name a player lists: "vis_", anything, ".dll", in any case. FindFirstFileW's
// pattern "vis_*.dll" is no such test: it also matches a name whose 8.3 short form does
// ("vis_x.dllx" is VIS_X~1.DLL).
bool IsVisPluginName(const std::wstring& name);

struct FolderEntry {
    std::wstring file; // the file's name in the folder
    bool usable = false;
    std::string reason;      // why it is skipped, when it is not usable
    std::string description; // the header's, when it is
    std::vector<std::string> modules;
};

// Every vis_*.dll of `folder`, in the order of their names, each loaded, described and let go
// again. False, with `error` set, when the folder cannot be read.
bool ScanPluginFolder(const std::wstring& folder, std::vector<FolderEntry>& entries,
                      std::string& error);

// The list as the player shows it: the usable plug-ins numbered from 1, each module as the
// N:M that picks it (M from 0, as the player counts modules), the others with their reason.
void PrintPluginList(const std::wstring& folder, const std::vector<FolderEntry>& entries);

// The path of entry `file` in `folder`.
std::wstring PathInFolder(const std::wstring& folder, const std::wstring& file);

// --plugins FOLDER [--pick N[:M]]: without a pick (0) prints the list and returns 0; with one,
// sets `path` to the picked plug-in and returns -1 (the run goes on), or prints the list and
// an error and returns 1 when there is no such plug-in or module. 1 also when the folder
// cannot be read.
int PickFromFolder(const std::wstring& folder, int pick, int module, std::wstring& path);
