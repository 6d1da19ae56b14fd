// Why the display program shows no bars, in one sentence that says what to change: the checks
// in their order, each deciding on what the probes found and worded in English or Russian.
// Portable: no platform header; the Win32 probes (probes.h) fill the findings.
#pragma once

#include "player_location.h"
#include "player_settings.h"
#include "plugin_choice.h"
#include "region_state.h"
#include "region_watch.h"

#include <optional>
#include <string>

// The plug-in's file as players find it in their vis folder, the name the installer and the zip
// give it (set by the build).
constexpr char16_t PluginFileName[] = u"" QUORVANTIS_PLUGIN_FILE;

// The checks, in the order they are made; the first that fails is the one the user is told.
enum class Step {
    PlayerFolder = 1, // a player's folder is found, as the installer finds it
    PluginFile,       // the plug-in's file is in that player's vis folder
    PluginChosen,     // visplugin_name and visplugin_num choose it
    Autoexec,         // visplugin_autoexec is on
    PlayerRunning,    // the player runs: its main window is there
    RegionExists,     // the region is there, whole
    LevelsChange,     // its levels change
};

// The class of the player's main window, which Winamp has kept since its first versions.
constexpr char PlayerWindowClass[] = "Winamp v1.x";

// What the probes found. A finding left empty was not probed, and its check is passed over.
struct Findings {
    // Where the player's installer recorded its folder.
    std::optional<PlayerLocation> player;
    // The settings of the player in that folder, as it finds them: when it holds Winamp.exe.
    std::optional<PlayerSettings> settings;
    // Whether PluginFileName is in the vis folder, and what the player starts on play: when the
    // settings were found.
    std::optional<bool> pluginFileThere;
    std::optional<PlayerChoice> choice;

    std::optional<bool> playerRunning;
    std::optional<RegionState> region;
    std::string regionError; // when Unusable: the system's words, UTF-8
    std::optional<bool> levelsChange;
    int unchangedSeconds = 0; // when the levels do not change: how long they have held still
};

// The region's findings as a watch has seen them until `nowMs`: its state, and whether its
// levels change once they have had UnchangedLimitMs to do so.
void AddRegionFindings(const RegionWatch& watch, double nowMs, Findings& findings);

struct Diagnosis {
    std::optional<Step> failed; // empty: all is well
    std::string sentence;       // UTF-8, one line
};

// The first check that the findings fail, and its sentence; or the sentence that all is well.
// Levels that change while the player runs pass the checks of its folder and settings: the
// plug-in runs in it, whatever its files say (the player writes the plug-in's settings only
// when its Preferences close, and reads them only when it starts).
Diagnosis Diagnose(const Findings& findings, Language language);

// The status line: the region's state, then the diagnosis's sentence whenever the region is
// not open or its levels have held still for UnchangedLimitMs.
std::string StatusLine(const RegionWatch& watch, double nowMs, const Diagnosis& diagnosis,
                       Language language);
