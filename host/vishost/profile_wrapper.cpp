// The wrapper for another player: Render every delayMs whether or not a sound plays, Quit even
// after a failed Init (and after Config on a module that never ran), and Config, on the UI
// thread, while rendering goes on.
#include "session.h"

#include "clock.h"
#include "text.h"

namespace {

constexpr int IdleMs = 100; // it renders before and after the sound

struct WrapperState {
    explicit WrapperState(Session& session) : s(session) {}
    Session& s;
    OwnedHandle playing = MakeEvent(s); // the sound has started
    volatile LONG configDone = 0;       // Config has returned
};

Player::Step RenderIdle(Session& s, Player::Step step) {
    for (const double until = ClockMs() + IdleMs;
         ClockMs() < until && step == Player::Step::Rendered; SleepBetweenRenders(s, s.delayMs)) {
        step = s.player.RenderSilence();
    }
    return step;
}

DWORD WINAPI WrapperThread(LPVOID param) {
    WrapperState& w = *static_cast<WrapperState*>(param);
    Session& s = w.s;
    FillHostMembers(s, 0, 0); // nothing loaded yet: this wrapper passes sRate 0
    if (!CallInit(s, "the wrapper calls Quit all the same")) {
        s.exitCode = 1;
        s.module->Quit(s.module);
        return 0;
    }
    Player::Step step = RenderIdle(s, Player::Step::Rendered);
    const Sound& sound = s.playlist.sounds.front();
    s.module->sRate = sound.source->SampleRate();
    s.module->nCh = sound.source->Channels();
    s.player.Start();
    SetEvent(w.playing.get());
    while (step == Player::Step::Rendered) {
        step = s.player.RenderAtClock();
        if (step == Player::Step::Rendered) {
            SleepBetweenRenders(s, s.delayMs);
        }
    }
    if (step == Player::Step::Ended) {
        step = RenderIdle(s, Player::Step::Rendered);
    }
    Finish(s, step == Player::Step::Stopped ? step : Player::Step::Ended);
    // The module may not be quit under an open Config: close its box as a player closing down.
    DismissConfigBoxes(s, w.configDone);
    s.module->Quit(s.module);
    return 0;
}

void Play(Session& s) {
    if (!Begin(s, nullptr)) {
        return;
    }
    WrapperState w(s);
    if (!w.playing) {
        return;
    }
    const OwnedHandle thread = StartThread(s, WrapperThread, &w);
    if (!thread) {
        return;
    }
    const HANDLE events[2] = {w.playing.get(), thread.get()};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
        PrintOut("Config: opened while rendering goes on\n");
        s.module->Config(s.module);
        PrintOut("Config returned\n");
    }
    InterlockedExchange(&w.configDone, 1);
    WaitPumping(thread.get());
}

} // namespace

const Profile WrapperProfile = {
    "wrapper",                                                                      // name
    "another player's wrapper: Render also without sound, Config while it renders", // summary
    Play,                                                                           // play
    true,                  // quitAfterConfig
    SpectrumKind::Winamp5, // spectrum
    false,                 // firstModuleOnly
    false,                 // playsPlaylists
    HeaderCheck::Strict,   // headerCheck
    false,                 // winampWindow
    true,                  // sleepsBetweenRenders
};
