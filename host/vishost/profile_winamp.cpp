// Winamp 5.x, as its published source drives a visualization plug-in. On one plug-in thread
// with a message pump: LoadLibrary, the header (asked with the main window), the module, Init,
// every Render with a Sleep(delayMs) after it, and Quit. Each Render gets the frame of the
// decoded block at the output time + latencyMs; sRate and nCh are the current track's (44100
// and 2 before any track); no Render while paused. At the end of the playlist one all-zero
// Render and then none: the plug-in stays loaded, its region open, until vishost exits, when
// Quit comes (or at once after a non-zero Render). After a failed Init neither Render nor Quit,
// only FreeLibrary. Config comes from the UI thread as Preferences open it: through a second
// LoadLibrary, with only hDllInstance and hwndParent set, while the plug-in renders.
#include "session.h"

#include "text.h"

namespace {

// What Winamp tells a module before any track: the values the input plug-in last reported,
// at start-up these.
constexpr int RateBeforeAnyTrack = 44100;
constexpr int ChannelsBeforeAnyTrack = 2;

struct WinampState {
    explicit WinampState(Session& session) : s(session) {}
    ~WinampState() {
        CloseHandle(configDue);
        CloseHandle(stopped);
        CloseHandle(exiting);
    }
    WinampState(const WinampState&) = delete;
    WinampState& operator=(const WinampState&) = delete;

    Session& s;
    // Set by the plug-in thread: the playlist has reached --config-at (or has stopped first) ...
    HANDLE configDue = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // ... the playlist is over, or the plug-in never started, or it asked to stop.
    HANDLE stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Set by the UI thread: vishost exits.
    HANDLE exiting = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool started = false; // Init returned 0; read once `stopped` is set
};

// Plays the tracks into the running module; the last step (Stopped when it asked to stop).
Player::Step PlayTracks(WinampState& w) {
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
        s.module->sRate = sound.source->SampleRate();
        s.module->nCh = sound.channels;
        PrintOut("Track %u of %u: sRate %d, nCh %d\n", static_cast<unsigned>(i + 1),
                 static_cast<unsigned>(count), s.module->sRate, s.module->nCh);
        s.player.Start();
        for (;;) {
            PumpMessages();
            const double atMs = beforeMs + s.player.PositionMs();
            if (pausePending && atMs >= 1000 * o.pauseAt) {
                pausePending = false;
                s.player.Pause();
                PrintOut("Paused at %.2f s for %.2f s: no Render meanwhile\n", atMs / 1000,
                         o.pauseFor);
                WaitPumping(w.exiting, static_cast<DWORD>(1000 * o.pauseFor)); // never set here
                s.player.Resume();
                PrintOut("Resumed\n");
            }
            if (configPending && atMs >= 1000 * o.configAt) {
                configPending = false;
                SetEvent(w.configDue);
            }
            const Player::Step step = s.player.RenderAhead(s.module->latencyMs);
            if (step == Player::Step::Stopped) {
                return step;
            }
            if (step == Player::Step::Ended) {
                break;
            }
            Sleep(s.delayMs);
        }
        beforeMs += s.player.SoundMs();
    }
    return Player::Step::Ended;
}

DWORD WINAPI PluginThread(LPVOID param) {
    WinampState& w = *static_cast<WinampState*>(param);
    Session& s = w.s;
    if (!Begin(s, s.parent)) {
        SetEvent(w.configDue);
        SetEvent(w.stopped);
        return 0;
    }
    FillHostMembers(s, RateBeforeAnyTrack, ChannelsBeforeAnyTrack);
    if (!CallInit(s, "Winamp neither renders nor calls Quit, it only frees the DLL")) {
        s.exitCode = 1;
        EndRun(s);
        SetEvent(w.configDue);
        SetEvent(w.stopped);
        return 0;
    }
    w.started = true;
    const bool askedToStop = AskedToStop(s, PlayTracks(w));
    if (askedToStop) {
        PrintOut("Quit: at once, as Winamp calls it after a non-zero Render\n");
        s.module->Quit(s.module);
    } else {
        s.player.RenderSilence();
        PrintOut("Stopped: one all-zero frame, then no Render; the plug-in stays loaded until "
                 "vishost exits\n");
    }
    SetEvent(w.configDue);
    SetEvent(w.stopped);
    WaitPumping(w.exiting);
    if (!askedToStop) {
        PrintOut("Quit: vishost exits\n");
        s.module->Quit(s.module);
    }
    EndRun(s);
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
    const bool dismissed = ConfigDismissed(s, module, w.stopped);
    second.Unload();
    PrintOut(dismissed ? "Config returned once vishost had dismissed its box\n"
                       : "Config returned without a box\n");
}

void Play(Session& s) {
    WinampState w(s);
    HANDLE thread = CreateThread(nullptr, 0, PluginThread, &w, 0, nullptr);
    if (s.options.configAt >= 0) {
        WaitPumping(w.configDue);
        if (WaitForSingleObject(w.stopped, 0) == WAIT_TIMEOUT) {
            ConfigAsPreferences(w);
        }
    }
    WaitPumping(w.stopped);
    if (w.started && s.options.stoppedSeconds > 0) {
        PrintOut("Staying stopped for %.2f s before exiting\n", s.options.stoppedSeconds);
        WaitPumping(w.exiting, static_cast<DWORD>(1000 * s.options.stoppedSeconds)); // not set
    }
    SetEvent(w.exiting);
    WaitPumping(thread);
    CloseHandle(thread);
}

} // namespace

const Profile WinampProfile = {
    "winamp",
    "Winamp 5.x: one thread, Sleep(delayMs) after each Render, zeroed last frame",
    Play,
    false,
    SpectrumKind::Winamp5,
    false,
    true,
    HeaderCheck::AsWinamp};
