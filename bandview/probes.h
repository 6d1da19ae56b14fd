// The Win32 half of the diagnosis: what the checks need to know, found on this system.
#pragma once

#include "diagnosis.h"

// The user's language for bandview's texts: Russian where the user's UI language is.
Language UserLanguage();

// Whether the player's main window is there (hidden ones count: the player may sit in the
// tray).
bool PlayerWindowFound();

// Probes the checks in their order and stops at the first that fails: the player's window,
// then one reading of the region, then its levels, watched for up to UnchangedLimitMs.
Diagnosis DiagnoseNow(Language language);
