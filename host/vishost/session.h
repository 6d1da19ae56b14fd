// One run of vishost: the plug-in loaded as a player loads it, its module fed from the sounds
// with the call pattern of one of the players it must run under (a profile).
#pragma once

#include "guarded_call.h"
#include "owned_handle.h"
#include "player.h"
#include "player_setup.h"
#include "player_window.h"
#include "plugin_loader.h"
#include "sound.h"
#include "wa2Vis2Unit.h"

#include <windows.h>

#include <string>
#include <vector>

struct Profile;

// What the command line asks for.
struct Options {
    std::wstring plugin;       // the DLL, by path
    std::wstring pluginFolder; // --plugins: a player's plug-in folder to list or pick from
    std::wstring playerFolder; // --player: a player's folder, whose settings choose the plug-in
    int pick = 0;              // --pick N[:M]: plug-in N of the folder's list (from 1), ...
    int module = 0;            // ... and its module M (0 the first, as the player counts)
    std::vector<std::wstring> wavs; // played in this order; none: the built-in signal
    double seconds = -1.0;          // < 0: the whole playlist
    const Profile* profile = nullptr;
    bool config = false;   // only open the module's Config and wait for it to be closed
    double pauseAt = -1.0; // --pause AT:FOR, in seconds of the playlist; < 0: none
    double pauseFor = 0.0;
    double configAt = -1.0;      // --config-at, in seconds of the playlist; < 0: none
    double stoppedSeconds = 0.0; // --stopped: how long to stay stopped before exiting
    double tickMs = 0.0;         // --tick: the system timer's tick that Sleep ends on; 0: none
    // What --player found: lines printed once the plug-in has loaded, what names the plug-in,
    // for the line that says why it did not load, and the rest of the settings it follows.
    std::wstring chosenLines;
    std::wstring chosenBy;
    bool playerFound = false; // `player` is --player's; else it is made beside the plug-in
    PlayerSetup player;
};

// What a profile works with while it plays.
struct Session {
    Session(const Options& o, Playlist& list, SpectrumKind kind);

    const Options& options;
    Playlist& playlist;
    PlayerSetup setup; // --player's, or the plug-in's own folder's
    DWORD uiThread;    // the thread that owns the main window
    Player player;
    PlayerWindow window; // the player's main window
    HWND parent = nullptr;
    VisPlugin plugin;
    winampVisModule* module = nullptr; // the module played, once loaded
    int delayMs = 0; // the module's delayMs when it loaded, or the fallback (see DelayMsOf)
    bool played = false;
    int exitCode = 0;
};

// A real player's way of driving a module, one file each.
struct Profile {
    const char* name;
    const char* summary; // one line for the usage text
    // Called on the UI thread; loads the plug-in where its player does (Begin) and returns when
    // the player is done with it (after its Quit, or when it never started).
    void (*play)(Session& s);
    // Whether this player calls Quit after Config on a module that never ran.
    bool quitAfterConfig;
    // How this player computes the spectrum it hands to the module.
    SpectrumKind spectrum;
    // Whether this player uses module 0 only, whatever else the plug-in offers.
    bool firstModuleOnly;
    // Whether it plays a playlist, pauses and opens Config as Preferences do (--pause,
    // --config-at, --stopped, several --wav).
    bool playsPlaylists;
    // How its player checks a plug-in's header.
    HeaderCheck headerCheck;
    // Whether its main window is Winamp's, answering WM_WA_IPC (else a plain one).
    bool winampWindow;
    // Whether it sleeps delayMs between renders, the sleep that --tick ends on a tick.
    bool sleepsBetweenRenders;
};

extern const Profile WinampProfile;
extern const Profile TimerProfile;
extern const Profile WrapperProfile;
extern const Profile DecoderProfile;
// Every profile, for the command line; null-terminated.
extern const Profile* const Profiles[];

// Plays the playlist into module options.module of options.plugin with options.profile (or only
// opens its Config). Returns the exit code.
int RunPlugin(const Options& options, Playlist& playlist);

// ---- what the profiles share ---------------------------------------------------------------

// On this thread: loads the plug-in (its header checked as the profile's player checks it, and
// asked with `mainWindow`), lists its header and modules, takes options.module. False, with the
// exit code 1 and one line told, when the plug-in does not load or has no such module.
bool LoadModule(Session& s, HWND mainWindow);
// Lists the sounds, once the plug-in has loaded, and loads the first into the player.
void ListSounds(Session& s);
// LoadModule, then ListSounds.
bool Begin(Session& s, HWND mainWindow);
// The summary (when it played), FreeLibrary and the line that says so; nothing once unloaded.
void EndRun(Session& s);
// FreeLibrary and the line that says so.
void Unload(Session& s);

// The delayMs that `module` asks for now, 0 included; outside 0 to 1000 (a Sleep of a negative
// number would never end) FallbackDelayMs.
int DelayMsOf(const winampVisModule* module);
constexpr int FallbackDelayMs = 25;
// Sleep(ms) as the player's system gives it: with --tick, the sleep ends on the first tick of
// the system timer at or after `ms` (Sleep(0) only gives the rest of the time slice up).
void SleepBetweenRenders(const Session& s, int ms);

// Serves this thread's windows (a box a module opens, the parent window).
void PumpMessages();
// Keeps this thread's windows served until `handle` is signalled; false after `timeoutMs`.
bool WaitPumping(HANDLE handle, DWORD timeoutMs = INFINITE);
// Runs `body(param)` on a thread of its own (a player's plug-in or decoding thread) and keeps
// this thread's windows served until it ends; false, with the exit code 1 and one line told,
// when the thread cannot be made.
bool RunOnThread(Session& s, LPTHREAD_START_ROUTINE body, void* param);
// A thread of its own for `body(param)`, started suspended when `suspended`; null, with the
// exit code 1 and one line told, when the system refuses one. Likewise a manual-reset event,
// not set.
OwnedHandle StartThread(Session& s, LPTHREAD_START_ROUTINE body, void* param,
                        bool suspended = false, DWORD* id = nullptr);
OwnedHandle MakeEvent(Session& s);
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
// Calls Config on `module` on this thread, the UI thread, while another thread closes the box
// it opens: at once, or once `after` is set (null: at once). Returns whether it closed one.
bool ConfigDismissed(Session& s, winampVisModule* module, HANDLE after = nullptr);
// The one line for a plug-in's crash in `call`, on standard error.
void TellCrash(const Session& s, const char* call, const Crash& crash, const char* consequence);
