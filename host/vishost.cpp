// vishost: loads a visualization plug-in as a player does and feeds it the spectrum of a sound,
// frame by frame in real time, with the call pattern of one of the players it must run under.
#include "spectrum.h"
#include "test_signal.h"
#include "wa2Vis2Unit.h"
#include "wav_reader.h"

#include <windows.h>

#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int MaxModules = 64;      // getModule is asked 0, 1, ... until it returns NULL
constexpr int FallbackDelayMs = 25; // used when a module asks for no sane delayMs
constexpr int MaxDelayMs = 1000;
constexpr int TimerMinPeriodMs = 25;   // the BASS-based wrapper's timer: 25 ms or more
constexpr int WrapperIdleMs = 100;     // the other wrapper renders before and after the sound
constexpr int WrapperHardRate = 44100; // the BASS-based wrapper's hard-coded sRate and nCh
constexpr int WrapperHardChannels = 2;
constexpr int DismissRetryMs = 50; // how often a Config box left open is asked to close
constexpr int DismissTimeoutMs = 5000;
constexpr char ParentClass[] = "VishostPlayerWindow";

enum class Profile { Winamp, Timer, Wrapper };

struct Options {
    std::string plugin;
    std::string wav;
    double seconds = -1.0; // < 0: the whole sound
    Profile profile = Profile::Winamp;
    bool config = false;
};

const char Usage[] = "usage: vishost PLUGIN.dll [--wav FILE] [--seconds N] "
                     "[--profile winamp|timer|wrapper] [--config]\n";

int UsageError(const char* what, const char* arg) {
    std::fprintf(stderr, "vishost: %s%s%s\n%s", what, arg ? ": " : "", arg ? arg : "", Usage);
    return 2;
}

double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string WindowsError(DWORD code) {
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, sizeof text, nullptr);
    std::string s = text;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) {
        s.pop_back();
    }
    return "Windows error " + std::to_string(code) + (s.empty() ? "" : " (" + s + ")");
}

// Feeds the module: the spectrum at the playback clock, one Render per call, and the figures
// of the summary.
class Player {
public:
    Player(winampVisModule* module, const WavAudio& audio, std::size_t endFrame)
        : module_(module), audio_(audio), endFrame_(endFrame) {}

    enum class Step { Rendered, Stopped, Ended };

    void Start() { startMs_ = NowMs(); }

    // Fills the data at the current playback position and calls Render; Ended (and no Render)
    // once the sound is over, Stopped when Render asks to stop.
    Step RenderAtClock() {
        const double elapsedMs = NowMs() - startMs_;
        const std::size_t position =
            static_cast<std::size_t>(elapsedMs * audio_.sampleRate / 1000.0);
        if (position >= endFrame_) {
            return Step::Ended;
        }
        SpectrumFrame frame;
        analyzer_.Frame(audio_.samples.data(), endFrame_, audio_.channels, position, frame);
        std::memcpy(module_->spectrumData, frame, sizeof frame);
        FillWaveform(position);
        return CallRender() == 0 ? Step::Rendered : Step::Stopped;
    }

    // The frame a player sends when nothing plays: all zero.
    Step RenderSilence() {
        std::memset(module_->spectrumData, 0, sizeof module_->spectrumData);
        std::memset(module_->waveformData, 0, sizeof module_->waveformData);
        return CallRender() == 0 ? Step::Rendered : Step::Stopped;
    }

    int lastResult() const { return lastResult_; }

    void PrintSummary() const {
        std::printf("Frames rendered: %ld\n", frames_);
        if (frames_ > 1) {
            std::printf("Interval between renders: mean %.1f ms, worst %.1f ms\n",
                        (lastStartMs_ - firstStartMs_) / (frames_ - 1), worstGapMs_);
        }
        if (frames_ > 0) {
            std::printf("Mean cost of one Render: %.1f us\n", 1000.0 * costMs_ / frames_);
        }
    }

private:
    int CallRender() {
        const double before = NowMs();
        lastResult_ = module_->Render(module_);
        const double after = NowMs();
        if (frames_ == 0) {
            firstStartMs_ = before;
        } else if (before - lastStartMs_ > worstGapMs_) {
            worstGapMs_ = before - lastStartMs_;
        }
        lastStartMs_ = before;
        costMs_ += after - before;
        ++frames_;
        return lastResult_;
    }

    // The waveform is the samples' high byte, as the player gives it.
    void FillWaveform(std::size_t position) {
        const std::size_t channels = static_cast<std::size_t>(audio_.channels);
        for (std::size_t c = 0; c < SpectrumChannels; ++c) {
            const std::size_t source = c < channels ? c : 0;
            for (std::size_t n = 0; n < SpectrumWidth; ++n) {
                const std::size_t at = position + n;
                const std::int16_t s = at < endFrame_ ? audio_.samples[at * channels + source] : 0;
                module_->waveformData[c][n] = static_cast<unsigned char>(s >> 8 & 0xFF);
            }
        }
    }

    winampVisModule* module_;
    const WavAudio& audio_;
    std::size_t endFrame_;
    SpectrumAnalyzer analyzer_;
    double startMs_ = 0.0;
    long frames_ = 0;
    double firstStartMs_ = 0.0;
    double lastStartMs_ = 0.0;
    double worstGapMs_ = 0.0;
    double costMs_ = 0.0;
    int lastResult_ = 0;
};

struct Session {
    Options options;
    HMODULE dll = nullptr;
    winampVisHeader* header = nullptr;
    winampVisModule* module = nullptr;
    HWND parent = nullptr;
    DWORD uiThread = 0;
    const WavAudio* audio = nullptr;
    std::size_t endFrame = 0;
    int delayMs = FallbackDelayMs;
    Player* player = nullptr;
    int exitCode = 0;
    // The timer profile's shared state, guarded by `lock`.
    CRITICAL_SECTION lock;
    bool timerDone = false;
    Player::Step timerStep = Player::Step::Rendered;
    HANDLE timerEnded = nullptr;
    // The wrapper profile: the sound has started; Config has returned.
    HANDLE playing = nullptr;
    volatile LONG configDone = 1;
};

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void FillHostMembers(Session& s, int rate, int channels) {
    s.module->hwndParent = s.parent;
    s.module->hDllInstance = s.dll;
    s.module->sRate = rate;
    s.module->nCh = channels;
}

// Calls Init; false when it failed, with the failure told as the profile handles it.
bool CallInit(Session& s, const char* consequence) {
    const int result = s.module->Init(s.module);
    if (result == 0) {
        std::printf("Init returned 0\n");
        return true;
    }
    std::printf("Init failed: it returned %d; %s\n", result, consequence);
    return false;
}

// After the sound: one zeroed Render as Winamp sends on stop, unless the module asked to stop.
void Finish(Session& s, Player::Step last) {
    if (last == Player::Step::Stopped) {
        std::printf("Render returned %d: the module asked to stop\n", s.player->lastResult());
    } else {
        s.player->RenderSilence();
    }
}

// Winamp 5.x: header, module, Init, Render and Quit on one plug-in thread with a message pump,
// a Sleep(delayMs) after each Render; after a failed Init neither Render nor Quit.
DWORD WINAPI WinampThread(LPVOID param) {
    Session& s = *static_cast<Session*>(param);
    s.module = s.header->getModule(0);
    FillHostMembers(s, s.audio->sampleRate, s.audio->channels);
    if (!CallInit(s, "Winamp neither renders nor calls Quit")) {
        s.exitCode = 1;
        return 0;
    }
    s.player->Start();
    Player::Step step;
    for (;;) {
        PumpMessages();
        step = s.player->RenderAtClock();
        if (step != Player::Step::Rendered) {
            break;
        }
        Sleep(s.delayMs);
    }
    Finish(s, step);
    s.module->Quit(s.module);
    return 0;
}

void CALLBACK TimerTick(UINT, UINT, DWORD_PTR param, DWORD_PTR, DWORD_PTR) {
    Session& s = *reinterpret_cast<Session*>(param);
    EnterCriticalSection(&s.lock);
    if (!s.timerDone) {
        const Player::Step step = s.player->RenderAtClock();
        if (step != Player::Step::Rendered) {
            s.timerDone = true;
            s.timerStep = step;
            SetEvent(s.timerEnded);
        }
    }
    LeaveCriticalSection(&s.lock);
}

// The BASS-based wrapper: Init on a thread of its own, its result ignored; Render from a
// multimedia-timer callback; sRate and nCh hard-coded.
DWORD WINAPI TimerThread(LPVOID param) {
    Session& s = *static_cast<Session*>(param);
    FillHostMembers(s, WrapperHardRate, WrapperHardChannels);
    CallInit(s, "this host ignores it and renders anyway");
    const UINT period = s.delayMs > TimerMinPeriodMs ? s.delayMs : TimerMinPeriodMs;
    s.player->Start();
    const MMRESULT timer = timeSetEvent(period, 1, TimerTick, reinterpret_cast<DWORD_PTR>(&s),
                                        TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
    if (timer == 0) {
        std::fprintf(stderr, "vishost: timeSetEvent failed\n");
        s.exitCode = 1;
    } else {
        // The sound's length bounds the wait; the slack covers a slow machine.
        const double soundMs = 1000.0 * s.endFrame / s.audio->sampleRate;
        WaitForSingleObject(s.timerEnded, static_cast<DWORD>(soundMs) + 10000);
        timeKillEvent(timer);
    }
    // A tick already running finishes under the lock; later ones see timerDone.
    EnterCriticalSection(&s.lock);
    const bool ended = s.timerDone;
    s.timerDone = true;
    LeaveCriticalSection(&s.lock);
    Finish(s, ended ? s.timerStep : Player::Step::Ended);
    s.module->Quit(s.module);
    return 0;
}

BOOL CALLBACK DismissBox(HWND window, LPARAM) {
    char cls[16] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") == 0) {
        PostMessageA(window, WM_COMMAND, IDOK, 0);
    }
    return TRUE;
}

// The wrapper for another player: Render every delayMs whether or not a sound plays, Quit even
// after a failed Init, and Config, on the UI thread, while rendering goes on.
DWORD WINAPI WrapperThread(LPVOID param) {
    Session& s = *static_cast<Session*>(param);
    FillHostMembers(s, 0, 0); // nothing loaded yet: this wrapper passes sRate 0
    if (!CallInit(s, "the wrapper calls Quit all the same")) {
        s.exitCode = 1;
        s.module->Quit(s.module);
        return 0;
    }
    Player::Step step = Player::Step::Rendered;
    for (double until = NowMs() + WrapperIdleMs; NowMs() < until && step == Player::Step::Rendered;
         Sleep(s.delayMs)) {
        step = s.player->RenderSilence();
    }
    s.module->sRate = s.audio->sampleRate;
    s.module->nCh = s.audio->channels;
    s.player->Start();
    SetEvent(s.playing);
    while (step == Player::Step::Rendered) {
        step = s.player->RenderAtClock();
        if (step == Player::Step::Rendered) {
            Sleep(s.delayMs);
        }
    }
    if (step == Player::Step::Ended) {
        for (double until = NowMs() + WrapperIdleMs;
             NowMs() < until && step != Player::Step::Stopped; Sleep(s.delayMs)) {
            step = s.player->RenderSilence();
        }
    }
    Finish(s, step == Player::Step::Stopped ? step : Player::Step::Ended);
    // The module may not be quit under an open Config: close its box as a player closing down.
    for (double until = NowMs() + DismissTimeoutMs; !s.configDone && NowMs() < until;
         Sleep(DismissRetryMs)) {
        EnumThreadWindows(s.uiThread, DismissBox, 0);
    }
    s.module->Quit(s.module);
    return 0;
}

// Keeps the UI thread's windows served until `thread` ends.
void WaitPumping(HANDLE thread) {
    while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
        PumpMessages();
    }
}

bool ParseArgs(int argc, char** argv, Options& o, int& exitCode) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "-h" || a == "--help") {
            std::printf("%s", Usage);
            exitCode = 0;
            return false;
        } else if (a == "--wav" && hasValue) {
            o.wav = argv[++i];
        } else if (a == "--seconds" && hasValue) {
            char* end = nullptr;
            o.seconds = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(o.seconds > 0)) {
                exitCode = UsageError("--seconds needs a positive number", argv[i]);
                return false;
            }
        } else if (a == "--profile" && hasValue) {
            const std::string p = argv[++i];
            if (p == "winamp") {
                o.profile = Profile::Winamp;
            } else if (p == "timer") {
                o.profile = Profile::Timer;
            } else if (p == "wrapper") {
                o.profile = Profile::Wrapper;
            } else {
                exitCode = UsageError("unknown profile", p.c_str());
                return false;
            }
        } else if (a == "--config") {
            o.config = true;
        } else if (a.rfind("--", 0) == 0) {
            exitCode = UsageError(hasValue || a == "--wav" || a == "--seconds" || a == "--profile"
                                      ? "unknown option or missing value"
                                      : "unknown option",
                                  a.c_str());
            return false;
        } else if (o.plugin.empty()) {
            o.plugin = a;
        } else {
            exitCode = UsageError("more than one plug-in", a.c_str());
            return false;
        }
    }
    if (o.plugin.empty()) {
        exitCode = UsageError("no plug-in given", nullptr);
        return false;
    }
    return true;
}

HWND CreateParentWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = ParentClass;
    RegisterClassA(&wc);
    // The player's main window: never shown, it only owns what the plug-in opens.
    return CreateWindowExA(0, ParentClass, "vishost", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, 320, 200, nullptr, nullptr, wc.hInstance, nullptr);
}

const char* ProfileName(Profile p) {
    return p == Profile::Winamp ? "winamp" : p == Profile::Timer ? "timer" : "wrapper";
}

int Run(Session& s) {
    const Options& o = s.options;
    s.dll = LoadLibraryA(o.plugin.c_str());
    if (s.dll == nullptr) {
        std::fprintf(stderr, "vishost: %s: cannot load: %s\n", o.plugin.c_str(),
                     WindowsError(GetLastError()).c_str());
        return 1;
    }
    // FARPROC is a placeholder type: go through void* to the export's real type.
    const auto getHeader = reinterpret_cast<VisHeaderGetter>(
        reinterpret_cast<void*>(GetProcAddress(s.dll, VisHeaderExportName)));
    s.header = getHeader != nullptr ? getHeader() : nullptr;
    const char* fault = getHeader == nullptr                    ? "no export winampVisGetHeader"
                        : s.header == nullptr                   ? "winampVisGetHeader returned NULL"
                        : s.header->version != VisHeaderVersion ? "header version is not 0x101"
                        : s.header->getModule == nullptr        ? "the header has no getModule"
                                                                : nullptr;
    if (fault == nullptr) {
        std::printf("Header: version 0x%X, \"%s\"\n", s.header->version,
                    s.header->description ? s.header->description : "(none)");
        for (int i = 0; i < MaxModules; ++i) {
            winampVisModule* m = s.header->getModule(i);
            if (m == nullptr) {
                break;
            }
            std::printf("Module %d: \"%s\"\n", i, m->description ? m->description : "(none)");
        }
        s.module = s.header->getModule(0);
        fault = s.module == nullptr ? "no module 0" : nullptr;
    }
    if (fault != nullptr) {
        std::fprintf(stderr, "vishost: %s: not a visualization plug-in: %s\n", o.plugin.c_str(),
                     fault);
        FreeLibrary(s.dll);
        return 1;
    }
    const int delay = s.module->delayMs;
    s.delayMs = delay >= 1 && delay <= MaxDelayMs ? delay : FallbackDelayMs;
    std::printf("  latencyMs %d, delayMs %d%s\n", s.module->latencyMs, delay,
                s.delayMs != delay ? " (out of range: 25 used)" : "");

    s.parent = CreateParentWindow();
    s.uiThread = GetCurrentThreadId();
    if (o.config) {
        // As a player's configure button: on the UI thread, with the host members filled.
        FillHostMembers(s, s.audio->sampleRate, s.audio->channels);
        std::printf("Config: waiting for its window to be closed\n");
        s.module->Config(s.module);
        std::printf("Config returned\n");
        if (o.profile == Profile::Wrapper) {
            s.module->Quit(s.module); // this wrapper quits even a module that never ran
        }
    } else {
        Player player(s.module, *s.audio, s.endFrame);
        s.player = &player;
        std::printf("Playing %.1f s with the %s profile\n",
                    static_cast<double>(s.endFrame) / s.audio->sampleRate, ProfileName(o.profile));
        InitializeCriticalSection(&s.lock);
        s.timerEnded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        s.playing = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        const LPTHREAD_START_ROUTINE body = o.profile == Profile::Winamp  ? WinampThread
                                            : o.profile == Profile::Timer ? TimerThread
                                                                          : WrapperThread;
        s.configDone = o.profile == Profile::Wrapper ? 0 : 1;
        HANDLE thread = CreateThread(nullptr, 0, body, &s, 0, nullptr);
        if (o.profile == Profile::Wrapper) {
            const HANDLE events[2] = {s.playing, thread};
            if (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
                std::printf("Config: opened while rendering goes on\n");
                s.module->Config(s.module);
                std::printf("Config returned\n");
            }
            InterlockedExchange(&s.configDone, 1);
        }
        WaitPumping(thread);
        CloseHandle(thread);
        CloseHandle(s.timerEnded);
        CloseHandle(s.playing);
        DeleteCriticalSection(&s.lock);
        player.PrintSummary();
    }
    DestroyWindow(s.parent);
    FreeLibrary(s.dll);
    std::printf("Unloaded %s\n", o.plugin.c_str());
    return s.exitCode;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0); // the demo reads the log while this runs
    Session s;
    int exitCode = 0;
    if (!ParseArgs(argc, argv, s.options, exitCode)) {
        return exitCode;
    }
    WavAudio audio;
    if (s.options.wav.empty()) {
        audio = MakeTestSignal();
        std::printf("Sound: the built-in signal (%.0f s sweep over drums and bass)\n",
                    TestSignalSeconds);
    } else {
        std::string error;
        if (!ReadWavFile(s.options.wav, audio, error)) {
            std::fprintf(stderr, "vishost: %s: %s\n", s.options.wav.c_str(), error.c_str());
            return 1;
        }
        std::printf("Sound: %s (%d Hz, %s, %d-bit)\n", s.options.wav.c_str(), audio.sampleRate,
                    audio.channels == 2 ? "stereo" : "mono", audio.sourceBits);
    }
    s.audio = &audio;
    s.endFrame = audio.Frames();
    if (s.options.seconds > 0) {
        const double frames = s.options.seconds * audio.sampleRate;
        if (frames < static_cast<double>(s.endFrame)) {
            s.endFrame = static_cast<std::size_t>(frames);
        }
    }
    return Run(s);
}
