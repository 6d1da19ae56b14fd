// What vishost takes from the player's settings besides the plug-in they start: what the
// player's main window tells a plug-in, and how the player runs its vis thread. --player fills
// it from the settings found (PlayerSetupOf); without --player it is PlayerSetupBeside the
// plug-in.
#pragma once

#include "player_settings.h"

#include <string>

struct PlayerSetup {
    std::wstring folder;         // the player's own; empty: none (no DLL folder is set)
    std::wstring settingsFile;   // winamp.ini, which the main window names
    std::wstring settingsFolder; // where it lies, which the main window names
    std::wstring pluginFolder;   // the folder the plug-in was found in, which the window names
    bool autoexec = false;       // visplugin_autoexec: the plug-in starts again on play
    int priority = DefaultVisPluginPriority; // visplugin_priority, 0 (idle) to 4 (highest)
};

// From the settings the resolver found for --player (their result Ok).
PlayerSetup PlayerSetupOf(const PlayerSettings& settings);
// For a plug-in given by its path: a player whose settings live in the plug-in's own folder
// (its winamp.ini there, whether or not there is one) and that lists plug-ins from there;
// autoexec off, normal priority.
PlayerSetup PlayerSetupBeside(const std::wstring& pluginPath);

// The thread priority that visplugin_priority names; normal for a value outside 0 to 4.
int VisThreadPriority(int setting);
