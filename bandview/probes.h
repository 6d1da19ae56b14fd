// The Win32 half of the diagnosis: what the checks need to know, found on this system.
#pragma once

#include "diagnosis.h"

// The user's language for bandview's texts: Russian where the user's UI language is.
Language UserLanguage();

// Whether the player's main window is there (hidden ones count: the player may sit in the
// tray).
bool PlayerWindowFound();

// The findings of the player's folder and settings (steps 1 to 4), as the installer finds them:
// the folder its installer recorded, the settings of the player there, whether the plug-in's
// file is in its vis folder, and what the player starts on play. Each is probed only where the
// one before it passes.
void AddSettingsFindings(Findings& findings);

// Probes the checks in their order: the player's folder and settings and its window; then,
// where the player runs, the region and its levels, watched for up to UnchangedLimitMs (levels
// that change there pass the checks of the folder and settings); else it stops there.
Diagnosis DiagnoseNow(Language language);
