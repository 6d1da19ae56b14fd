// Winamp 5.x, as its published source drives a visualization plug-in. The player's main window
// (player_window.h) answers WM_WA_IPC. The playlist plays on a thread of its own, as the
// player's output does; the plug-in runs on its vis thread, made when it starts, with the
// priority visplugin_priority names: LoadLibrary, the header (asked with the main window), the
// module, Init, then a loop whose every turn takes one message if there is one (WM_QUIT ends
// the plug-in) or else renders, and ends with Sleep(delayMs), delayMs and latencyMs read
// afresh each turn (0 allowed); Quit and FreeLibrary at its end. Init, Render and Quit run
// under structured exception handling: a crash is told on one line, Quit still follows a
// crashed Render, and vishost then stops and exits 1. Each Render gets the frame of the ring
// slot after the decoded block nearest to the output time + latencyMs; sRate and nCh are the
// current track's (44100 and 2 before any track); no Render while paused. At the end of the
// playlist one all-zero Render and then none: the plug-in stays loaded, its region open, until
// vishost exits, when Quit comes. A non-zero Render (or a WM_QUIT the plug-in posts itself)
// brings Quit and FreeLibrary at once, and with visplugin_autoexec on the plug-in starts again
// at the next track. After a failed Init neither Render nor Quit, only FreeLibrary. Config
// comes from the UI thread as Preferences open it: through a second LoadLibrary, with only
// hDllInstance and hwndParent set, while the plug-in renders.
#include "session.h"

#include "text.h"

#include <algorithm>
#include <cmath>

namespace {

// What Winamp tells a module before any track: the values the input plug-in last reported,
// at start-up these.
constexpr int RateBeforeAnyTrack = 44100;
constexpr int ChannelsBeforeAnyTrack = 2;
constexpr DWORD QuitRetryMs = 10; // while the vis thread has no message queue yet

// Why a start of the plug-in ended.
enum class Ending {
    NotStarted, // it did not load, or its Init failed or crashed
    Crashed,    // in Render or Quit
    AskedToStop,
    OwnQuit, // a WM_QUIT that vishost did not post
    Exit,    // vishost exits
};

struct WinampState {
    explicit WinampState(Session& session) : s(session) {}

    Session& s;
    // Set by the playback thread: the playlist has reached --config-at, or has stopped first.
    OwnedHandle configDue = MakeEvent(s);
    // The playlist is over (and the stop's zero frame sent), or the plug-in never started or
    // crashed: set before configDue.
    OwnedHandle stopped = MakeEvent(s);
    // Set by the UI thread: vishost exits.
    OwnedHandle exiting = MakeEvent(s);
    // Set by each vis thread once Init has returned, or the plug-in has not started.
    OwnedHandle initDone = MakeEvent(s);
    // The current start's vis thread, and whether vishost posted it its WM_QUIT.
    OwnedHandle visThread;
    DWORD visThreadId = 0;
    volatile LONG quitPosted = 0;
    // Written by the vis thread, read once it has ended (or has set initDone).
    bool started = false; // Init returned 0, this start
    bool everStarted = false;
    Ending ending = Ending::NotStarted;
    bool soundsListed = false;
    volatile LONG crashed = 0;     // the plug-in crashed: vishost stops
    int rate = RateBeforeAnyTrack; // what the input plug-in last reported
    int channels = ChannelsBeforeAnyTrack;
};

bool Ready(const WinampState& w) {
    return w.configDue && w.stopped && w.exiting && w.initDone;
}

int CallInitOf(void* module) {
    auto* m = static_cast<winampVisModule*>(module);
    return m->Init(m);
}

int CallQuitOf(void* module) {
    auto* m = static_cast<winampVisModule*>(module);
    m->Quit(m);
    return 0;
}

// Init under the player's exception handling; true when the module runs.
bool GuardedInit(WinampState& w) {
    Session& s = w.s;
    Crash crash;
    const int result = GuardedCall(CallInitOf, s.module, crash);
    if (crash.happened) {
        TellCrash(s, "Init", crash,
                  "Winamp shows which plug-in crashed and neither renders nor calls Quit");
        return false;
    }
    if (result != 0) {
        PrintOut("Init failed: it returned %d; Winamp neither renders nor calls Quit, it only "
                 "frees the DLL\n",
                 result);
        return false;
    }
    PrintOut("Init returned 0\n");
    return true;
}

void GuardedQuit(WinampState& w) {
    Crash crash;
    GuardedCall(CallQuitOf, w.s.module, crash);
    if (crash.happened) {
        TellCrash(w.s, "Quit", crash, "Winamp shows which plug-in crashed and frees the DLL");
        w.ending = Ending::Crashed;
    }
}

// The turns of the vis thread's loop, from Init to the one that ends the plug-in.
Ending RunTurns(WinampState& w) {
    Session& s = w.s;
    bool zeroTold = false;
    for (;;) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                return InterlockedCompareExchange(&w.quitPosted, 0, 0) ? Ending::Exit
                                                                       : Ending::OwnQuit;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            const Player::Step step = s.player.RenderAsWinamp(s.module->latencyMs);
            if (step == Player::Step::Crashed) {
                TellCrash(s, "Render", s.player.lastCrash(),
                          "Winamp shows which plug-in crashed and calls Quit all the same");
                return Ending::Crashed;
            }
            if (AskedToStop(s, step)) {
                return Ending::AskedToStop;
            }
            if (!zeroTold && s.player.ZeroFrameSent()) {
                zeroTold = true;
                PrintOut("Stopped: one all-zero frame, then no Render; the plug-in stays loaded "
                         "until vishost exits\n");
                SetEvent(w.stopped.get());
            }
        }
        SleepBetweenRenders(s, DelayMsOf(s.module));
    }
}

// One start of the plug-in, on its own thread.
DWORD WINAPI VisThread(LPVOID param) {
    WinampState& w = *static_cast<WinampState*>(param);
    Session& s = w.s;
    MSG none;
    PeekMessageW(&none, nullptr, 0, 0, PM_NOREMOVE); // its message queue, for the WM_QUIT to come
    w.started = false;
    w.ending = Ending::NotStarted;
    if (!LoadModule(s, s.parent)) {
        SetEvent(w.initDone.get());
        return 0;
    }
    if (!w.soundsListed) {
        ListSounds(s);
        w.soundsListed = true;
    }
    s.player.SetModule(s.module, true);
    FillHostMembers(s, w.rate, w.channels);
    s.window.SetVisRunning(true);
    if (!GuardedInit(w)) {
        s.exitCode = 1;
        s.window.SetVisRunning(false);
        Unload(s);
        SetEvent(w.initDone.get());
        return 0;
    }
    w.started = w.everStarted = true;
    SetEvent(w.initDone.get());

    w.ending = RunTurns(w);
    switch (w.ending) {
    case Ending::AskedToStop:
        PrintOut("Quit: at once, as Winamp calls it after a non-zero Render\n");
        break;
    case Ending::OwnQuit:
        PrintOut("Quit: a WM_QUIT came to the plug-in's thread\n");
        break;
    case Ending::Exit:
        PrintOut("Quit: vishost exits\n");
        break;
    case Ending::Crashed:
        PrintOut("Quit: after the crash, as Winamp calls it\n");
        break;
    case Ending::NotStarted:
        break;
    }
    GuardedQuit(w);
    if (w.ending == Ending::Crashed) {
        s.exitCode = 1;
        InterlockedExchange(&w.crashed, 1);
    }
    s.window.SetVisRunning(false);
    Unload(s);
    return 0;
}

bool VisRunning(const WinampState& w) {
    return w.visThread && WaitForSingleObject(w.visThread.get(), 0) == WAIT_TIMEOUT;
}

// Starts the plug-in on a new vis thread and waits for its Init; false when it did not start.
bool StartPlugin(WinampState& w) {
    Session& s = w.s;
    w.visThread.Reset();
    ResetEvent(w.initDone.get());
    InterlockedExchange(&w.quitPosted, 0);
    w.visThread = StartThread(s, VisThread, &w, true, &w.visThreadId);
    if (!w.visThread) {
        return false;
    }
    const int priority = VisThreadPriority(s.setup.priority);
    if (!SetThreadPriority(w.visThread.get(), priority)) {
        PrintErr("vishost: SetThreadPriority(%d) failed: %s\n", priority,
                 WindowsErrorText(GetLastError()).c_str());
    }
    ResumeThread(w.visThread.get());
    const HANDLE events[] = {w.initDone.get(), w.visThread.get()};
    WaitForMultipleObjects(2, events, FALSE, INFINITE);
    return w.started;
}

// Ends the plug-in as the player does when it exits: a WM_QUIT to its thread.
void QuitPlugin(WinampState& w) {
    if (!w.visThread) {
        return;
    }
    InterlockedExchange(&w.quitPosted, 1);
    while (!PostThreadMessageW(w.visThreadId, WM_QUIT, 0, 0) &&
           WaitForSingleObject(w.visThread.get(), QuitRetryMs) == WAIT_TIMEOUT) {
    }
    WaitForSingleObject(w.visThread.get(), INFINITE);
}

// Plays the tracks; false when vishost is to stop (the plug-in did not start, or crashed).
bool PlayTracks(WinampState& w) {
    Session& s = w.s;
    const Options& o = s.options;
    bool pausePending = o.pauseAt >= 0;
    bool configPending = o.configAt >= 0;
    double beforeMs = 0; // the length of the tracks played before this one
    const std::size_t count = s.playlist.sounds.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Sound& sound = s.playlist.sounds[i];
        if (sound.endFrame == 0) {
            continue; // cut off by --seconds
        }
        s.player.Load(*sound.source, sound.endFrame);
        if (!VisRunning(w)) {
            if (w.everStarted) {
                if (!s.setup.autoexec) {
                    PrintOut("Not started again at track %u: visplugin_autoexec is off\n",
                             static_cast<unsigned>(i + 1));
                } else {
                    PrintOut("Started again at track %u, as Winamp does on play with "
                             "visplugin_autoexec on\n",
                             static_cast<unsigned>(i + 1));
                }
            }
            if ((!w.everStarted || s.setup.autoexec) && !StartPlugin(w)) {
                return false;
            }
        }
        w.rate = sound.source->SampleRate();
        w.channels = sound.source->Channels();
        PrintOut("Track %u of %u: sRate %d, nCh %d\n", static_cast<unsigned>(i + 1),
                 static_cast<unsigned>(count), w.rate, w.channels);
        s.player.Start();
        for (double left; (left = s.player.MsUntilEnd()) > 0;) {
            const double atMs = beforeMs + s.player.PositionMs();
            if (pausePending && atMs >= 1000 * o.pauseAt) {
                pausePending = false;
                s.player.Pause();
                PrintOut("Paused at %.2f s for %.2f s: no Render meanwhile\n", atMs / 1000,
                         o.pauseFor);
                Sleep(static_cast<DWORD>(1000 * o.pauseFor));
                s.player.Resume();
                PrintOut("Resumed\n");
                continue;
            }
            if (configPending && atMs >= 1000 * o.configAt) {
                configPending = false;
                SetEvent(w.configDue.get());
            }
            // Until the track ends or the next thing to do, or the plug-in ends meanwhile.
            double next = left;
            if (pausePending) {
                next = std::min(next, 1000 * o.pauseAt - atMs);
            }
            if (configPending) {
                next = std::min(next, 1000 * o.configAt - atMs);
            }
            const DWORD waitMs = static_cast<DWORD>(std::max(1.0, std::ceil(next)));
            if (!VisRunning(w)) {
                Sleep(waitMs);
            } else if (WaitForSingleObject(w.visThread.get(), waitMs) == WAIT_OBJECT_0 &&
                       w.ending == Ending::Crashed) {
                return false;
            }
        }
        beforeMs += s.player.SoundMs();
    }
    return true;
}

// The player's output: the playlist, the stop, and the end when vishost exits.
DWORD WINAPI PlaybackThread(LPVOID param) {
    WinampState& w = *static_cast<WinampState*>(param);
    Session& s = w.s;
    const bool played = PlayTracks(w);
    s.player.Stop();
    if (played && VisRunning(w)) {
        // One more turn of the vis thread sends the zero frame, and sets `stopped`.
        const HANDLE events[] = {w.stopped.get(), w.visThread.get()};
        WaitForMultipleObjects(2, events, FALSE, INFINITE);
    }
    SetEvent(w.stopped.get());
    SetEvent(w.configDue.get());
    WaitForSingleObject(w.exiting.get(), INFINITE);
    QuitPlugin(w);
    if (s.played) {
        s.player.PrintSummary();
    }
    return 0;
}

// Preferences' way: the DLL loaded a second time on the UI thread, only hDllInstance and
// hwndParent set, Config, and the DLL freed again. vishost closes the box, as a user would,
// once the playlist is over.
void ConfigAsPreferences(WinampState& w) {
    Session& s = w.s;
    PrintOut("Config: opened at %.2f s from the UI thread through a second LoadLibrary, while "
             "the plug-in renders\n",
             s.options.configAt);
    VisPlugin second;
    std::string reason;
    if (!second.Load(s.options.plugin, reason, HeaderCheck::AsWinamp, s.parent) ||
        static_cast<std::size_t>(s.options.module) >= second.modules().size()) {
        PrintErr("vishost: %s: loaded again for Config: %s\n",
                 Utf8FromWide(s.options.plugin).c_str(),
                 reason.empty() ? "the module is gone" : reason.c_str());
        return;
    }
    winampVisModule* module = second.modules()[static_cast<std::size_t>(s.options.module)];
    module->hDllInstance = second.dll();
    module->hwndParent = s.parent;
    const bool dismissed = ConfigDismissed(s, module, w.stopped.get());
    second.Unload();
    PrintOut(dismissed ? "Config returned once vishost had dismissed its box\n"
                       : "Config returned without a box\n");
}

// The player sets its DLL folder, <player>\Shared, at start.
void SetPlayerDllFolder(const Session& s) {
    if (s.setup.folder.empty()) {
        return;
    }
    const std::wstring shared = s.setup.folder + L"\\Shared";
    if (!SetDllDirectoryW(shared.c_str())) {
        PrintErr("vishost: SetDllDirectoryW(%s) failed: %s\n", Utf8FromWide(shared).c_str(),
                 WindowsErrorText(GetLastError()).c_str());
    }
}

void Play(Session& s) {
    WinampState w(s);
    if (!Ready(w)) {
        return;
    }
    SetPlayerDllFolder(s);
    const OwnedHandle playback = StartThread(s, PlaybackThread, &w);
    if (!playback) {
        return;
    }
    if (s.options.configAt >= 0) {
        WaitPumping(w.configDue.get());
        if (WaitForSingleObject(w.stopped.get(), 0) == WAIT_TIMEOUT) {
            ConfigAsPreferences(w);
        }
    }
    WaitPumping(w.stopped.get());
    if (w.everStarted && !InterlockedCompareExchange(&w.crashed, 0, 0) &&
        s.options.stoppedSeconds > 0) {
        PrintOut("Staying stopped for %.2f s before exiting\n", s.options.stoppedSeconds);
        WaitPumping(w.exiting.get(),
                    static_cast<DWORD>(1000 * s.options.stoppedSeconds)); // not set
    }
    SetEvent(w.exiting.get());
    WaitPumping(playback.get());
}

} // namespace

const Profile WinampProfile = {
    "winamp",                                                                        // name
    "Winamp 5.x: one vis thread, Sleep(delayMs) after each turn, zeroed last frame", // summary
    Play,                                                                            // play
    false,                 // quitAfterConfig
    SpectrumKind::Winamp5, // spectrum
    false,                 // firstModuleOnly
    true,                  // playsPlaylists
    HeaderCheck::AsWinamp, // headerCheck
    true,                  // winampWindow
    true,                  // sleepsBetweenRenders
};
