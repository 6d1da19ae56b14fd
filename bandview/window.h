// bandview's window: the twenty bands as bars with their peak markers and centre frequencies,
// and a status line that says what is wrong when no levels arrive.
#pragma once

#include "diagnosis.h"

#include <windows.h>

// The window's title, the name of its Start menu shortcut: also the title of bandview's boxes.
const wchar_t* BandViewTitle(Language language);

// Opens the window and runs it until it is closed; the program's exit code.
int RunBandViewWindow(HINSTANCE instance, int show, Language language);
