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

// Watches the region for up to UnchangedLimitMs, until it is not there or its levels have changed
// or held still that long; then, where it is not there, probes the player's folder, settings and
// window; and diagnoses.
Diagnosis DiagnoseNow(Language language);
