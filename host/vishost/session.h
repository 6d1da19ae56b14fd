// One run of vishost: the plug-in loaded as a player loads it, its module fed from a sound with
// the call pattern of one of the players it must run under (a profile).
#pragma once

#include "player.h"
#include "sound.h"
#include "wa2Vis2Unit.h"

#include <windows.h>

#include <string>

struct Profile;

// What the command line asks for.
struct Options {
    std::wstring plugin;       // the DLL, by path
    std::wstring pluginFolder; // --plugins: a player's plug-in folder to list or pick from
    int pick = 0;              // --pick N[:M]: plug-in N of the folder's list (from 1), ...
    int module = 0;            // ... and its module M (0 the first, as the player counts)
    std::wstring wav;          // empty: the built-in signal
    double seconds = -1.0;     // < 0: the whole sound
    const Profile* profile = nullptr;
    bool config = false; // only open the module's Config and wait for it to be closed
};

// What a profile works with while it plays.
struct Session {
    const Options& options;
    HMODULE dll;
    winampVisHeader* header;
    int moduleIndex;
    winampVisModule* module;
    HWND parent;    // the player's main window
    DWORD uiThread; // the thread that owns it
    Sound& sound;
    int delayMs; // the module's delayMs, or the fallback when it asks for no sane one
    Player& player;
    int exitCode = 0;
};

// A real player's way of driving a module, one file each.
struct Profile {
    const char* name;
    const char* summary; // one line for the usage text
    // Called on the UI thread once the module is found; returns when the player is done with
    // it (after its Quit, or when it never started).
    void (*play)(Session& s);
    // Whether this player calls Quit after Config on a module that never ran.
    bool quitAfterConfig;
    // How this player computes the spectrum it hands to the module.
    SpectrumKind spectrum;
    // Whether this player uses module 0 only, whatever else the plug-in offers.
    bool firstModuleOnly;
};

extern const Profile WinampProfile;
extern const Profile TimerProfile;
extern const Profile WrapperProfile;
extern const Profile DecoderProfile;
// Every profile, for the command line; null-terminated.
extern const Profile* const Profiles[];

// Loads options.plugin, lists its header and modules, and plays module options.module (or only
// opens its Config). Returns the exit code.
int RunPlugin(const Options& options, Sound& sound);

// ---- what the profiles share ---------------------------------------------------------------

// Serves this thread's windows (a box a module opens, the parent window).
void PumpMessages();
// Keeps this thread's windows served until `thread` ends.
void WaitPumping(HANDLE thread);
// Runs `body(param)` on a thread of its own (a player's plug-in or decoding thread) and keeps
// this thread's windows served until it ends.
void RunOnThread(LPTHREAD_START_ROUTINE body, void* param);
// The members a player fills before Init.
void FillHostMembers(Session& s, int rate, int channels);
// Calls Init; false when it failed, with the failure told as the profile handles it.
bool CallInit(Session& s, const char* consequence);
// Whether the module asked to stop (its last Render returned non-zero); says so when it did.
bool AskedToStop(const Session& s, Player::Step last);
// After the sound: one zeroed Render as Winamp sends on stop, unless the module asked to stop.
void Finish(Session& s, Player::Step last);
// Closes every box that Config opens on the UI thread, as a user pressing OK would, until
// `configDone` is set (or a box has not closed for ten seconds). Returns whether it closed any.
bool DismissConfigBoxes(const Session& s, const volatile LONG& configDone);
