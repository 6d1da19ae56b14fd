/*
 * Takes one plug-in from window creation to unloading: RunPlugin builds a Session, creates the
 * main window, then either opens Config alone or hands the Session to the profile's play function,
 * and ends with EndRun. The Session is the shared state, and the helpers between are the steps a
 * profile strings together, with LoadModule first because it sets the module that the others use.
 * While a player's thread drives the module, the UI thread keeps its windows served or sits inside
 * Config. A refused load or system call is told on the spot and leaves exitCode at 1, so callers
 * only have to return.
 */
#include "session.h"

#include "clock.h"
#include "dialogs.h"
#include "program_folder.h"
#include "text.h"

#include <cmath>
#include <string>

namespace {

constexpr int MaxDelayMs = 1000;
constexpr int DismissRetryMs = 50;      // how often a box left open is asked again to close
constexpr int DismissTimeoutMs = 10000; // a process's first box takes a second or two in Wine

std::string PluginPath(const Session& s) {
    return Utf8FromWide(s.options.plugin);
}

// Tells that the system refused `what`, with its words.
void Refused(Session& s, const char* what, DWORD error) {
    PrintErr("vishost: %s failed: %s\n", what, WindowsErrorText(error).c_str());
    s.exitCode = 1;
}

// As Preferences opens a module's configuration: only hDllInstance and hwndParent set.
void ConfigOnly(Session& s) {
    if (!LoadModule(s, s.parent)) {
        s.exitCode = 1;
        return;
    }
    s.module->hwndParent = s.parent;
    s.module->hDllInstance = s.plugin.dll();
    PrintOut("Config: waiting for its window to be closed\n");
    s.module->Config(s.module);
    PrintOut("Config returned\n");
    if (s.options.profile->quitAfterConfig) {
        s.module->Quit(s.module);
    }
}

// Shared by ConfigDismissed, on whose stack it lives, and DismissThread. The UI thread writes
// configDone and the other thread reads it; dismissed goes the other way and is read only once the
// thread has ended.
struct Dismisser {
    const Session& s;
    HANDLE after;
    volatile LONG configDone = 0;
    bool dismissed = false;
};

// Waits for `after` in slices of DismissRetryMs rather than for ever, so that a Config closed
// before the event is set still ends the thread.
DWORD WINAPI DismissThread(LPVOID param) {
    Dismisser& d = *static_cast<Dismisser*>(param);
    // Until it is time; a box the user has closed meanwhile needs no one.
    while (d.after != nullptr && !d.configDone &&
           WaitForSingleObject(d.after, DismissRetryMs) == WAIT_TIMEOUT) {
    }
    d.dismissed = DismissConfigBoxes(d.s, d.configDone);
    return 0;
}

} // namespace

// Must be built on the UI thread, as uiThread is taken from the thread running this. The options
// and the playlist are held by reference and have to outlive the Session.
Session::Session(const Options& o, Playlist& list, SpectrumKind kind)
    : options(o), playlist(list), setup(o.playerFound ? o.player : PlayerSetupBeside(o.plugin)),
      uiThread(GetCurrentThreadId()), player(kind) {}

const Profile* const Profiles[] = {&WinampProfile, &TimerProfile, &WrapperProfile, &DecoderProfile,
                                   nullptr};

// Both ends of the range count as valid: 0 and 1000 are kept, while -1 and 1001 give 25.
int DelayMsOf(const winampVisModule* module) {
    const int delay = module->delayMs;
    return delay >= 0 && delay <= MaxDelayMs ? delay : FallbackDelayMs;
}

void SleepBetweenRenders(const Session& s, int ms) {
    const double tick = s.options.tickMs;
    if (tick <= 0 || ms == 0) {
        Sleep(static_cast<DWORD>(ms));
        return;
    }
    // The timer's interrupts come every `tick` ms; a sleeping thread wakes at the first one
    // after its time is up.
    const double wake = std::ceil((ClockMs() + ms) / tick) * tick;
    // With a tick of 10, ms 25 and the clock at 103, wake is ceil(128 / 10) * 10 = 130, so it
    // sleeps 27 ms. The loop sleeps again if Sleep returns early by this clock, and rounding up
    // keeps a last fraction of a millisecond from becoming a spinning Sleep(0).
    for (double left; (left = wake - ClockMs()) > 0;) {
        Sleep(static_cast<DWORD>(std::ceil(left)));
    }
}

void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool WaitPumping(HANDLE handle, DWORD timeoutMs) {
    const double until = ClockMs() + timeoutMs;
    for (;;) {
        DWORD wait = INFINITE;
        // The time left is worked out anew on each round, since every message ends the wait;
        // passing timeoutMs again would let steady messages put the timeout off for ever.
        if (timeoutMs != INFINITE) {
            const double left = until - ClockMs();
            wait = left > 0 ? static_cast<DWORD>(std::ceil(left)) : 0;
        }
        const DWORD woken = MsgWaitForMultipleObjects(1, &handle, FALSE, wait, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) {
            return true;
        }
        // WAIT_OBJECT_0 + 1 means that messages have arrived; anything else here is the timeout or
        // a failed wait.
        if (woken != WAIT_OBJECT_0 + 1) {
            return false;
        }
        // The queue has to be emptied before waiting again: MsgWaitForMultipleObjects does not
        // wake for messages that were already seen and left there.
        PumpMessages();
    }
}

OwnedHandle StartThread(Session& s, LPTHREAD_START_ROUTINE body, void* param, bool suspended,
                        DWORD* id) {
    OwnedHandle thread(CreateThread(nullptr, 0, body, param, suspended ? CREATE_SUSPENDED : 0, id));
    if (!thread) {
        Refused(s, "CreateThread", GetLastError());
    }
    return thread;
}

OwnedHandle MakeEvent(Session& s) {
    OwnedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) {
        Refused(s, "CreateEventW", GetLastError());
    }
    return event;
}

// Because it waits without a timeout, `param` may point to a local of the caller. True says only
// that the thread ran, not that its work succeeded.
bool RunOnThread(Session& s, LPTHREAD_START_ROUTINE body, void* param) {
    const OwnedHandle thread = StartThread(s, body, param);
    if (!thread) {
        return false;
    }
    WaitPumping(thread.get());
    return true;
}

void FillHostMembers(Session& s, int rate, int channels) {
    s.module->hwndParent = s.parent;
    s.module->hDllInstance = s.plugin.dll();
    s.module->sRate = rate;
    s.module->nCh = channels;
}

bool LoadModule(Session& s, HWND mainWindow) {
    const Options& o = s.options;
    const std::string path = PluginPath(s);
    const std::string chosen = o.chosenBy.empty() ? "" : "; " + Utf8FromWide(o.chosenBy);
    std::string reason;
    if (!s.plugin.Load(o.plugin, reason, o.profile->headerCheck, mainWindow)) {
        // A sound given where the plug-in goes: what the user meant.
        const std::string full = Utf8FromWide(FullPathOf(o.plugin));
        const bool byPath = o.chosenBy.empty() && o.pluginFolder.empty();
        const std::string meant =
            s.plugin.soundFile() && byPath
                ? "; did you mean --wav? vishost PLUGIN.dll --wav \"" + full + "\""
                : "";
        PrintErr("vishost: %s: %s%s%s\n", full.c_str(), reason.c_str(), chosen.c_str(),
                 meant.c_str());
        s.exitCode = 1;
        return false;
    }
    WriteOut(Utf8FromWide(o.chosenLines));
    const std::string warning = WarningNote(s.plugin.warning());
    PrintOut("Header: version 0x%X, \"%s\"%s\n", static_cast<unsigned>(s.plugin.header()->version),
             DescriptionText(s.plugin.header()->description).c_str(), warning.c_str());
    const auto& modules = s.plugin.modules();
    for (std::size_t i = 0; i < modules.size(); ++i) {
        PrintOut("Module %u: \"%s\"\n", static_cast<unsigned>(i),
                 DescriptionText(modules[i]->description).c_str());
    }
    // With two modules, 0 and 1 pass, and 2 or -1 is refused. The plug-in stays loaded after a
    // refusal here, with s.module still null; EndRun unloads it.
    if (o.module < 0 || static_cast<std::size_t>(o.module) >= modules.size()) {
        PrintErr("vishost: %s: no module %d%s\n", path.c_str(), o.module, chosen.c_str());
        s.exitCode = 1;
        return false;
    }
    if (o.module != 0 && o.profile->firstModuleOnly) {
        PrintErr("vishost: the %s profile plays module 0 only, as its player does\n",
                 o.profile->name);
        s.exitCode = 1;
        return false;
    }
    s.module = modules[static_cast<std::size_t>(o.module)];
    const int delay = s.module->delayMs;
    s.delayMs = DelayMsOf(s.module);
    // The module's own number is printed even when it is not used: -1 reads "delayMs -1 (out of
    // range: 25 used)".
    const std::string fallback =
        s.delayMs != delay ? " (out of range: " + std::to_string(FallbackDelayMs) + " used)" : "";
    PrintOut("  latencyMs %d, delayMs %d%s\n", s.module->latencyMs, delay, fallback.c_str());
    return true;
}

void ListSounds(Session& s) {
    for (const Sound& sound : s.playlist.sounds) {
        if (sound.endFrame > 0) {
            PrintOut("Sound: %s\n", sound.description.c_str());
            for (const std::string& warning : sound.warnings) {
                PrintErr("vishost: %s: warning: %s\n", sound.path.c_str(), warning.c_str());
            }
        }
    }
    PrintOut("Playing %.1f s with the %s profile\n", s.playlist.Ms() / 1000.0,
             s.options.profile->name);
    // The playlist must hold at least one sound, as front() on an empty one is undefined.
    const Sound& first = s.playlist.sounds.front();
    s.player.SetModule(s.module);
    s.player.Load(*first.source, first.endFrame);
    s.played = true;
}

bool Begin(Session& s, HWND mainWindow) {
    if (!LoadModule(s, mainWindow)) {
        return false;
    }
    ListSounds(s);
    return true;
}

void Unload(Session& s) {
    // The check lets a profile unload early and EndRun still run afterwards. The module pointer is
    // cleared because it leads into the DLL that has just gone.
    if (s.plugin.loaded()) {
        s.plugin.Unload();
        s.module = nullptr;
        PrintOut("Unloaded %s\n", PluginPath(s).c_str());
    }
}

void EndRun(Session& s) {
    if (!s.plugin.loaded()) {
        return;
    }
    if (s.played) {
        s.player.PrintSummary();
    }
    Unload(s);
}

// Zero is success. `consequence` finishes the printed line, and exitCode is left to the caller, as
// some players go on to Quit after a failure.
bool CallInit(Session& s, const char* consequence) {
    const int result = s.module->Init(s.module);
    if (result == 0) {
        PrintOut("Init returned 0\n");
        return true;
    }
    PrintOut("Init failed: it returned %d; %s\n", result, consequence);
    return false;
}

bool AskedToStop(const Session& s, Player::Step last) {
    if (last != Player::Step::Stopped) {
        return false;
    }
    PrintOut("Render returned %d: the module asked to stop\n", s.player.lastResult());
    return true;
}

// Rendered and Ended both lead to the silent Render; only Stopped holds it back.
void Finish(Session& s, Player::Step last) {
    if (!AskedToStop(s, last)) {
        s.player.RenderSilence();
    }
}

// Call it from a thread other than the UI thread, which is busy inside Config. Each box found
// moves the deadline on, so one found at 3000 ms sets it to 13000, and the ten seconds run out
// only while no box turns up.
bool DismissConfigBoxes(const Session& s, const volatile LONG& configDone) {
    bool dismissed = false;
    for (double until = ClockMs() + DismissTimeoutMs; !configDone && ClockMs() < until;
         Sleep(DismissRetryMs)) {
        if (const HWND box = FindDialogOfThread(s.uiThread)) {
            DismissDialog(box);
            dismissed = true;
            until = ClockMs() + DismissTimeoutMs;
        }
    }
    return dismissed;
}

bool ConfigDismissed(Session& s, winampVisModule* module, HANDLE after) {
    Dismisser d{s, after};
    const OwnedHandle thread = StartThread(s, DismissThread, &d);
    if (!thread) {
        return false; // with no one to close its box, Config would wait for ever
    }
    module->Config(module);
    // Set before the wait below, since this is what ends the other thread's loop. The wait then
    // keeps `d` alive until that thread is done with it and makes `dismissed` final.
    InterlockedExchange(&d.configDone, 1);
    WaitForSingleObject(thread.get(), INFINITE);
    return d.dismissed;
}

void TellCrash(const Session& s, const char* call, const Crash& crash, const char* consequence) {
    // A crash can come while no module is chosen yet; the line then gives the module's number
    // without its description.
    const std::string module =
        s.module != nullptr ? " \"" + DescriptionText(s.module->description) + "\"" : "";
    PrintErr("vishost: %s: module %d%s: %s crashed: %s; %s\n", PluginPath(s).c_str(),
             s.options.module, module.c_str(), call, CrashText(crash).c_str(), consequence);
}

int RunPlugin(const Options& o, Playlist& playlist) {
    Session s(o, playlist, o.profile->spectrum);
    DWORD error = ERROR_SUCCESS;
    // Nothing is loaded yet if this fails, so returning without EndRun leaves nothing behind.
    if (!s.window.Create(o.profile->winampWindow, s.setup, s.player, error)) {
        Refused(s, "CreateWindowExW", error);
        return s.exitCode;
    }
    s.parent = s.window.hwnd();
    if (o.config) {
        ConfigOnly(s);
    } else {
        o.profile->play(s);
    }
    // Reached whether or not the profile got as far as loading or playing; EndRun works out from
    // the Session what is left to do.
    EndRun(s);
    return s.exitCode;
}
