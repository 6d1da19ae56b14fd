#include "session.h"

#include "clock.h"
#include "dialogs.h"
#include "plugin_loader.h"
#include "text.h"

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

void WaitPumping(HANDLE thread) {
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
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
    s.module->hDllInstance = s.dll;
    s.module->sRate = rate;
    s.module->nCh = channels;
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

int RunPlugin(const Options& o, Sound& sound) {
    const std::string path = Utf8FromWide(o.plugin);
    VisPlugin plugin;
    std::string reason;
    if (!plugin.Load(o.plugin, reason)) {
        PrintErr("vishost: %s: %s\n", path.c_str(), reason.c_str());
        return 1;
    }
    PrintOut("Header: version 0x%X, \"%s\"\n", static_cast<unsigned>(plugin.header()->version),
             DescriptionText(plugin.header()->description).c_str());
    const auto& modules = plugin.modules();
    for (std::size_t i = 0; i < modules.size(); ++i) {
        PrintOut("Module %u: \"%s\"\n", static_cast<unsigned>(i),
                 DescriptionText(modules[i]->description).c_str());
    }
    if (o.module < 0 || static_cast<std::size_t>(o.module) >= modules.size()) {
        PrintErr("vishost: %s: no module %d\n", path.c_str(), o.module);
        return 1;
    }
    if (o.module != 0 && o.profile->firstModuleOnly) {
        PrintErr("vishost: the %s profile plays module 0 only, as its player does\n",
                 o.profile->name);
        return 1;
    }
    winampVisModule* module = modules[static_cast<std::size_t>(o.module)];
    const int delay = module->delayMs;
    const int delayMs = delay >= 1 && delay <= MaxDelayMs ? delay : FallbackDelayMs;
    const std::string fallback =
        delayMs != delay ? " (out of range: " + std::to_string(FallbackDelayMs) + " used)" : "";
    PrintOut("  latencyMs %d, delayMs %d%s\n", module->latencyMs, delay, fallback.c_str());

    AudioSource& audio = *sound.source;
    std::uint64_t endFrame = audio.Frames();
    if (o.seconds > 0) {
        const double frames = o.seconds * audio.SampleRate();
        if (frames < static_cast<double>(endFrame)) {
            endFrame = static_cast<std::uint64_t>(frames);
        }
    }
    Player player(module, audio, endFrame, o.profile->spectrum);
    Session s{o,
              plugin.dll(),
              plugin.header(),
              o.module,
              module,
              CreateParentWindow(),
              GetCurrentThreadId(),
              sound,
              delayMs,
              player};
    if (o.config) {
        // As a player's configure button: on the UI thread, with the host members filled.
        FillHostMembers(s, audio.SampleRate(), sound.channels);
        PrintOut("Config: waiting for its window to be closed\n");
        module->Config(module);
        PrintOut("Config returned\n");
        if (o.profile->quitAfterConfig) {
            module->Quit(module);
        }
    } else {
        PrintOut("Playing %.1f s with the %s profile\n", player.SoundMs() / 1000.0,
                 o.profile->name);
        o.profile->play(s);
        player.PrintSummary();
    }
    DestroyWindow(s.parent);
    plugin.Unload();
    PrintOut("Unloaded %s\n", path.c_str());
    return s.exitCode;
}
