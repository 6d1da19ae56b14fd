// The BASS-based wrapper: Init on a thread of its own, its result ignored; Render from a
// multimedia-timer callback; sRate and nCh hard-coded.
#include "session.h"

#include "text.h"

#include <mmsystem.h>

namespace {

constexpr int TimerMinPeriodMs = 25;   // the wrapper's timer: 25 ms or more
constexpr int WrapperHardRate = 44100; // its hard-coded sRate and nCh
constexpr int WrapperHardChannels = 2;
constexpr double WaitSlackMs = 10000; // beyond the sound's length, for a slow machine

struct TimerState {
    explicit TimerState(Session& session) : s(session) { InitializeCriticalSection(&lock); }
    ~TimerState() { DeleteCriticalSection(&lock); }
    TimerState(const TimerState&) = delete;
    TimerState& operator=(const TimerState&) = delete;
    Session& s;
    CRITICAL_SECTION lock;
    bool done = false; // guarded by `lock`, as is `step`
    Player::Step step = Player::Step::Rendered;
    OwnedHandle ended = MakeEvent(s);
};

void CALLBACK Tick(UINT, UINT, DWORD_PTR param, DWORD_PTR, DWORD_PTR) {
    TimerState& t = *reinterpret_cast<TimerState*>(param);
    EnterCriticalSection(&t.lock);
    if (!t.done) {
        const Player::Step step = t.s.player.RenderAtClock();
        if (step != Player::Step::Rendered) {
            t.done = true;
            t.step = step;
            SetEvent(t.ended.get());
        }
    }
    LeaveCriticalSection(&t.lock);
}

DWORD WINAPI InitThread(LPVOID param) {
    TimerState& t = *static_cast<TimerState*>(param);
    Session& s = t.s;
    FillHostMembers(s, WrapperHardRate, WrapperHardChannels);
    CallInit(s, "this host ignores it and renders anyway");
    const UINT period = s.delayMs > TimerMinPeriodMs ? s.delayMs : TimerMinPeriodMs;
    s.player.Start();
    // Killed synchronously: once timeKillEvent returns, no tick runs or is still to come.
    const MMRESULT timer =
        timeSetEvent(period, 1, Tick, reinterpret_cast<DWORD_PTR>(&t),
                     TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    if (timer == 0) {
        PrintErr("vishost: timeSetEvent failed\n");
        s.exitCode = 1;
    } else {
        WaitForSingleObject(t.ended.get(), static_cast<DWORD>(s.player.SoundMs() + WaitSlackMs));
        timeKillEvent(timer);
    }
    // A tick that ran up to the kill has finished; `done` also keeps any Render from now on.
    EnterCriticalSection(&t.lock);
    const bool ended = t.done;
    t.done = true;
    LeaveCriticalSection(&t.lock);
    Finish(s, ended ? t.step : Player::Step::Ended);
    s.module->Quit(s.module);
    return 0;
}

void Play(Session& s) {
    if (!Begin(s, nullptr)) {
        return;
    }
    TimerState t(s);
    if (t.ended) {
        RunOnThread(s, InitThread, &t);
    }
}

} // namespace

const Profile TimerProfile = {
    "timer",                                                                       // name
    "a BASS-based wrapper: Render from a multimedia timer, Init's result ignored", // summary
    Play,                                                                          // play
    false,                 // quitAfterConfig
    SpectrumKind::Winamp5, // spectrum
    false,                 // firstModuleOnly
    false,                 // playsPlaylists
    HeaderCheck::Strict,   // headerCheck
    false,                 // winampWindow
    false,                 // sleepsBetweenRenders
};
