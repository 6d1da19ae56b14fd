// Why the display program shows no bars, in words a user knows: what arrives (a headline for the
// state) and, when nothing does, the one thing to change. The checks in their order, each
// deciding on what the probes found and worded in English or Russian.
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
// Levels that change pass them all, whichever program runs the plug-in; levels that arrive but
// hold still are told as such (the plug-in runs: its player has stopped). Only where nothing
// arrives are the player's folder and settings checked.
enum class Step {
    PlayerFolder = 1, // a player's folder is found, as the installer finds it, or Winamp runs
    PluginFile,       // the plug-in's file is in that player's vis folder
    PluginChosen,     // visplugin_name and visplugin_num choose it
    Autoexec,         // visplugin_autoexec is on
    PlayerRunning,    // Winamp runs: its main window is there
    RegionExists,     // the region is there, whole
    LevelsChange,     // its levels change
};

// The class of Winamp's main window, which it has kept since its first versions.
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

    std::optional<bool> playerRunning; // a window of PlayerWindowClass is there
    std::optional<RegionState> region;
    std::string regionError; // when Unusable: the system's words, UTF-8
    std::optional<bool> levelsChange;
    int unchangedSeconds = 0; // when the levels do not change: how long they have held still
};

// The region's findings as a watch has seen them until `nowMs`: its state, and whether its
// levels change once they have had UnchangedLimitMs to do so.
void AddRegionFindings(const RegionWatch& watch, double nowMs, Findings& findings);

// Whether the findings need those of the player's folder and settings: only where no levels
// arrive (the region is not open), since levels that arrive say that the plug-in runs.
bool NeedsSettingsFindings(const Findings& findings);

struct Diagnosis {
    std::optional<Step> failed; // empty: all is well
    std::string headline;       // UTF-8: what arrives, "No levels: the plug-in is not running."
    std::string sentence;       // UTF-8: what to change; where all is well, that it is

    // The whole of it on one line: the headline and what to change, or that all is well.
    std::string Line() const { return failed ? headline + " " + sentence : sentence; }
};

// The first check that the findings fail, with the headline of what arrives and the sentence of
// what to change; or the sentence that all is well.
Diagnosis Diagnose(const Findings& findings, Language language);

// The window's status line: that the plug-in is sending levels, or that the levels have just
// appeared; once the region is not open or its levels have held still for UnchangedLimitMs,
// the diagnosis's line.
std::string StatusLine(const RegionWatch& watch, double nowMs, const Diagnosis& diagnosis,
                       Language language);
