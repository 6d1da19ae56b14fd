#include "session.h"

#include "clock.h"
#include "dialogs.h"
#include "text.h"

#include <cmath>
#include <string>

namespace {

constexpr int FallbackDelayMs = 25; // used when a module asks for no sane delayMs
constexpr int MaxDelayMs = 1000;
constexpr wchar_t ParentClass[] = L"VishostPlayerWindow";
constexpr int DismissRetryMs = 50;      // how often a box left open is asked again to close
constexpr int DismissTimeoutMs = 10000; // a process's first box takes a second or two in Wine

HWND CreateParentWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = ParentClass;
    RegisterClassW(&wc);
    // The player's main window: never shown, it only owns what the plug-in opens.
    return CreateWindowExW(0, ParentClass, L"vishost", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 320, 200, nullptr, nullptr, wc.hInstance, nullptr);
}

std::string PluginPath(const Session& s) {
    return Utf8FromWide(s.options.plugin);
}

// Loads the plug-in and takes its module; false with the line told.
bool LoadModule(Session& s, HWND mainWindow) {
    const Options& o = s.options;
    const std::string path = PluginPath(s);
    const std::string chosen = o.chosenBy.empty() ? "" : "; " + Utf8FromWide(o.chosenBy);
    std::string reason;
    if (!s.plugin.Load(o.plugin, reason, o.profile->headerCheck, mainWindow)) {
        PrintErr("vishost: %s: %s%s\n", path.c_str(), reason.c_str(), chosen.c_str());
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
    if (o.module < 0 || static_cast<std::size_t>(o.module) >= modules.size()) {
        PrintErr("vishost: %s: no module %d%s\n", path.c_str(), o.module, chosen.c_str());
        return false;
    }
    if (o.module != 0 && o.profile->firstModuleOnly) {
        PrintErr("vishost: the %s profile plays module 0 only, as its player does\n",
                 o.profile->name);
        return false;
    }
    s.module = modules[static_cast<std::size_t>(o.module)];
    const int delay = s.module->delayMs;
    s.delayMs = delay >= 1 && delay <= MaxDelayMs ? delay : FallbackDelayMs;
    const std::string fallback =
        s.delayMs != delay ? " (out of range: " + std::to_string(FallbackDelayMs) + " used)" : "";
    PrintOut("  latencyMs %d, delayMs %d%s\n", s.module->latencyMs, delay, fallback.c_str());
    return true;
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

struct Dismisser {
    const Session& s;
    HANDLE after;
    volatile LONG configDone = 0;
    bool dismissed = false;
};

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

const Profile* const Profiles[] = {&WinampProfile, &TimerProfile, &WrapperProfile, &DecoderProfile,
                                   nullptr};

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
        if (timeoutMs != INFINITE) {
            const double left = until - ClockMs();
            wait = left > 0 ? static_cast<DWORD>(std::ceil(left)) : 0;
        }
        const DWORD woken = MsgWaitForMultipleObjects(1, &handle, FALSE, wait, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) {
            return true;
        }
        if (woken != WAIT_OBJECT_0 + 1) {
            return false;
        }
        PumpMessages();
    }
}

void RunOnThread(LPTHREAD_START_ROUTINE body, void* param) {
    HANDLE thread = CreateThread(nullptr, 0, body, param, 0, nullptr);
    WaitPumping(thread);
    CloseHandle(thread);
}

void FillHostMembers(Session& s, int rate, int channels) {
    s.module->hwndParent = s.parent;
    s.module->hDllInstance = s.plugin.dll();
    s.module->sRate = rate;
    s.module->nCh = channels;
}

bool Begin(Session& s, HWND mainWindow) {
    if (!LoadModule(s, mainWindow)) {
        s.exitCode = 1;
        return false;
    }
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
    const Sound& first = s.playlist.sounds.front();
    s.player.SetModule(s.module);
    s.player.Load(*first.source, first.endFrame);
    s.played = true;
    return true;
}

void EndRun(Session& s) {
    if (!s.plugin.loaded()) {
        return;
    }
    if (s.played) {
        s.player.PrintSummary();
    }
    s.plugin.Unload();
    PrintOut("Unloaded %s\n", PluginPath(s).c_str());
}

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

void Finish(Session& s, Player::Step last) {
    if (!AskedToStop(s, last)) {
        s.player.RenderSilence();
    }
}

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

bool ConfigDismissed(const Session& s, winampVisModule* module, HANDLE after) {
    Dismisser d{s, after};
    HANDLE thread = CreateThread(nullptr, 0, DismissThread, &d, 0, nullptr);
    module->Config(module);
    InterlockedExchange(&d.configDone, 1);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return d.dismissed;
}

int RunPlugin(const Options& o, Playlist& playlist) {
    Session s(o, playlist, CreateParentWindow(), o.profile->spectrum);
    if (o.config) {
        ConfigOnly(s);
    } else {
        o.profile->play(s);
    }
    EndRun(s);
    DestroyWindow(s.parent);
    return s.exitCode;
}
