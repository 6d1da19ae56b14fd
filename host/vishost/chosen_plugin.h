// --player FOLDER: the plug-in a Winamp player starts on play, found as the player finds it.
#pragma once

#include "session.h"

// Follows the player's folder (o.playerFolder) as Winamp does: its paths.ini, the winamp.ini
// that names, there VISDir, visplugin_name and visplugin_num, and visplugin_autoexec, which
// must be on. Sets o.plugin and o.module to what the player starts, o.chosenLines to what was
// followed (the settings file, the vis folder), o.chosenBy to what names it, and returns -1
// (the run goes on). Else prints one line that names the setting and its file and says what to
// do, and returns 1: no such folder or no Winamp.exe in it, settings that cannot be read,
// autoexec off, no plug-in chosen, the chosen file missing.
int FindChosenPlugin(Options& o);
