// The player's visualization plug-in interface (header version 0x101) as this plug-in uses it:
// the header and module records and the one export. The callbacks and the region's state are
// wa2Vis2Unit.cpp's own. 32-bit Windows only.
//
// What the plug-in asks of its player, as players do it: Init, Render and Quit never overlap
// (they share the region's handle and view, and the path Init chose, with no lock); Config may
// come at any time, from any thread, also while those run, since it touches no state.
#pragma once

#include "UTypes.h"

#include <windows.h>

#include <cstddef>

// The header version the player checks before it asks for modules.
constexpr int VisHeaderVersion = 0x101;

struct winampVisModule;

// Every function of the interface uses the C calling convention (the player's default).
using VisModuleGetter = winampVisModule* (*)(int which);
using VisModuleProc = void (*)(winampVisModule* module);
using VisModuleFunc = int (*)(winampVisModule* module);

struct winampVisHeader {
    int version;             // VisHeaderVersion
    const char* description; // shown in the player's plug-in list
    VisModuleGetter getModule;
};

struct winampVisModule {
    const char* description; // module name shown by the player
    HWND hwndParent;         // filled by the player
    HINSTANCE hDllInstance;  // filled by the player
    int sRate;               // filled by the player
    int nCh;                 // filled by the player
    int latencyMs;           // how far ahead of the audio the player should compute frames
    int delayMs;             // the player calls Render about this often
    int spectrumNch;         // channels of spectrumData the player fills
    int waveformNch;         // channels of waveformData the player fills
    unsigned char spectrumData[SpectrumChannels][SpectrumWidth];
    unsigned char waveformData[SpectrumChannels][SpectrumWidth];
    VisModuleProc Config;
    VisModuleFunc Init;   // 0: running; anything else: the player does not start the module
    VisModuleFunc Render; // 0: keep running; anything else: the player stops the module
    VisModuleProc Quit;
    void* userData;
};

#if defined(_WIN32) && !defined(_WIN64)
// The player reads these records by offset: pin the 32-bit layout.
static_assert(sizeof(winampVisHeader) == 12);
static_assert(offsetof(winampVisHeader, description) == 4);
static_assert(offsetof(winampVisHeader, getModule) == 8);

static_assert(sizeof(winampVisModule) == 2360);
static_assert(offsetof(winampVisModule, hwndParent) == 4);
static_assert(offsetof(winampVisModule, hDllInstance) == 8);
static_assert(offsetof(winampVisModule, sRate) == 12);
static_assert(offsetof(winampVisModule, nCh) == 16);
static_assert(offsetof(winampVisModule, latencyMs) == 20);
static_assert(offsetof(winampVisModule, delayMs) == 24);
static_assert(offsetof(winampVisModule, spectrumNch) == 28);
static_assert(offsetof(winampVisModule, waveformNch) == 32);
static_assert(offsetof(winampVisModule, spectrumData) == 36);
static_assert(offsetof(winampVisModule, waveformData) == 1188);
static_assert(offsetof(winampVisModule, Config) == 2340);
static_assert(offsetof(winampVisModule, Init) == 2344);
static_assert(offsetof(winampVisModule, Render) == 2348);
static_assert(offsetof(winampVisModule, Quit) == 2352);
static_assert(offsetof(winampVisModule, userData) == 2356);
#endif

// The spectrum data lies in the record exactly as the band reduction reads a frame.
static_assert(sizeof(winampVisModule::spectrumData) == sizeof(SpectrumFrame));

// The DLL's single export; the player finds it by this undecorated name.
using VisHeaderGetter = winampVisHeader* (*)();
constexpr char VisHeaderExportName[] = "winampVisGetHeader";
extern "C" winampVisHeader* winampVisGetHeader();
