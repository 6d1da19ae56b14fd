// --player FOLDER: the plug-in a Winamp player starts on play, found as the player finds it.
#pragma once

#include "session.h"

// Follows the player's folder (o.playerFolder) as Winamp does (settings/plugin_choice.h): its
// paths.ini, the settings file that names, there VISDir, visplugin_name and visplugin_num, and
// visplugin_autoexec, which must be on. Sets o.plugin and o.module to what the player starts,
// o.chosenLines to what was followed (the settings file, the vis folder, a relative path's
// note), o.chosenBy to what names it, and returns -1 (the run goes on). Else prints one line
// that names the setting and its file and says what to do, and returns 1: no such folder or no
// Winamp.exe in it, settings that cannot be read, and each reason the player starts nothing.
// The texts stay UTF-16, as Win32 and the settings hold them, until they are printed.
int FindChosenPlugin(Options& o);
