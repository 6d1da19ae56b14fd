// The player's main window: the parent window of every plug-in vishost runs, and, for the winamp
// profile, one that answers as Winamp 5.x's does. Of its class, "Winamp v1.x", which plug-ins
// and bandview look for, it answers WM_WA_IPC (WM_USER, the request in lParam):
//      0  the version: 0x5066, as Winamp 5.66 gives it
//    104  whether it plays: 1 playing, 3 paused, 0 stopped
//    105  output time: wParam 0 the position in the track in ms, 1 the track's length in s
//    334  the settings file (winamp.ini) and 335 its folder, 336 the plug-in folder: each a
//         char* to the path in the ANSI code page, which stays valid while the window lives
//    611  takes wParam as the vis window, which 612 gives back
//    613  whether a vis plug-in runs: 1 or 0
// and 0 to any other request. 505, the embedded-window interface, is among those others: its
// record is no interface this project writes down, and a plug-in given 0 there makes a window
// of its own, where one given a record of a guessed layout would write past its end.
#pragma once

#include "player.h"
#include "player_setup.h"

#include <windows.h>

#include <string>

class PlayerWindow {
public:
    PlayerWindow() = default;
    ~PlayerWindow();
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    // On the thread that serves it: a window that answers as Winamp's (asWinamp) or one that
    // answers nothing, as other hosts' windows. `player` tells what plays. False, with the
    // system's error, when it cannot be made.
    bool Create(bool asWinamp, const PlayerSetup& setup, const Player& player, DWORD& error);
    HWND hwnd() const { return window_; }
    // Whether a vis plug-in runs, for request 613: set by the thread that runs it.
    void SetVisRunning(bool running) { InterlockedExchange(&visRunning_, running ? 1 : 0); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Answer(WPARAM wParam, LPARAM request);

    HWND window_ = nullptr;
    const Player* player_ = nullptr;
    std::string settingsFile_; // in the ANSI code page
    std::string settingsFolder_;
    std::string pluginFolder_;
    HWND visWindow_ = nullptr; // served on the window's own thread only
    volatile LONG visRunning_ = 0;
};
