// A visualization plug-in of the tests' own that records every call a player makes: loading and
// unloading, the header, each module asked for, Init, every Render, Quit and Config, each with
// its time and thread and what the player filled in (sRate, nCh, the parent window, the
// instance, a summary of the spectrum). The tests of vishost's profiles read the record and
// check it against what the player does. It touches no shared region.
//
// The record is a text file beside the DLL, "<the DLL's path>.log", one line a call, appended
// and flushed as the call comes:
//   EVENT t=MS thread=ID [module=N] [key=value ...]
// with t the performance counter in milliseconds (one clock for every process of the system);
// a text that may hold spaces (a path) is given as the hex digits of its bytes.
//
// Its modules (visplugin_num or --pick N:M chooses one), each a recorder that also:
//   0 "Recorder": does what a player asks;
//   1 "Recorder whose Init fails": Init returns 1;
//   2 "Recorder that asks to stop": its StopAfter-th Render returns 1;
//   3, 4: sets delayMs to 100, or to 0, in Init;
//   5, 6, 7: crashes (an access violation) in Init, in its CrashAfter-th Render, in Quit;
//   8 "Recorder that posts itself messages": makes a window on its thread in Init, posts it
//     PostedMessages messages in its PostAt-th Render and a WM_QUIT to its thread in its
//     QuitAt-th;
//   9 "Recorder that asks the main window": sends hwndParent WM_WA_IPC requests in Init and
//     each Render, and records each change of "is playing" from a thread of its own until Quit;
//   10 "Recorder of one channel": spectrumNch and waveformNch 1; Init marks channel 1 of both,
//     and each Render records whether the mark is still there;
//   11 "Recorder that sets delayMs 0 and asks the output time": as 4, and each Render asks
//     hwndParent (WM_WA_IPC) for the output time and records it.
// Init records the thread's priority and the DLL folder (SetDllDirectory) as well.
// Config shows a message box, owned by hwndParent, as plug-ins do.
#include "wa2Vis2Unit.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int StopAfter = 10;          // renders of module 2 before it asks to stop
constexpr int CrashAfter = 5;          // renders of module 6 before it crashes
constexpr int PostAt = 5;              // module 8's render that posts its messages ...
constexpr int PostedMessages = 3;      // ... these many
constexpr int QuitAt = 8;              // ... and the one that posts WM_QUIT
constexpr int LowEntries = 8;          // the spectrum entries recorded one by one, of channel 0
constexpr int RecorderLatencyMs = 200; // well above a render's interval, so that it shows
constexpr int RecorderDelayMs = 25;
constexpr int SlowDelayMs = 100;     // module 3's
constexpr std::uint8_t Mark = 0xA5;  // module 10's in the channels it does not ask for
constexpr DWORD WatchEveryMs = 5;    // module 9's look at "is playing"
constexpr DWORD AnswerWaitMs = 2000; // for the main window's answer, at most
constexpr wchar_t LogSuffix[] = L".log";

enum Module {
    Plain,
    InitFails,
    AsksToStop,
    SlowDelay,
    NoDelay,
    CrashesInInit,
    CrashesInRender,
    CrashesInQuit,
    PostsMessages,
    AsksTheMainWindow,
    OneChannel,
    NoDelayAsksTheTime,
    ModuleCount
};

// The player's main window's requests (WM_WA_IPC is WM_USER, the request in lParam).
constexpr UINT WaIpc = WM_USER;
constexpr LPARAM AskVersion = 0, AskPlaying = 104, AskOutputTime = 105, AskIniFile = 334,
                 AskIniDirectory = 335, AskPluginDirectory = 336, AskEmbedInterface = 505,
                 AskSetVisWindow = 611, AskGetVisWindow = 612, AskVisRunning = 613,
                 AskNothingKnown = 54321;

wchar_t g_logPath[MAX_PATH + 8] = L"";
int g_renders[ModuleCount] = {};
HWND g_messageWindow = nullptr; // module 8's
HANDLE g_watchEnd = nullptr;    // module 9's watcher: set at Quit
HANDLE g_watcher = nullptr;

double NowMs() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// One line of the record: the event, its time and thread, then `format`.
void Record(const char* event, const char* format = "", ...) {
    char line[2048];
    int n = std::snprintf(line, sizeof line, "%s t=%.3f thread=%lu", event, NowMs(),
                          GetCurrentThreadId());
    va_list args;
    va_start(args, format);
    n += std::vsnprintf(line + n, sizeof line - n - 1, format, args);
    va_end(args);
    line[n++] = '\n';
    const HANDLE file = CreateFileW(g_logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, line, static_cast<DWORD>(n), &written, nullptr);
        CloseHandle(file);
    }
}

int IndexOf(const winampVisModule* module);

// The bytes of `text` as hex digits, into `out` of `capacity` (cut where it does not fit).
void Hex(const char* text, char* out, std::size_t capacity) {
    std::size_t n = 0;
    for (; text != nullptr && *text != '\0' && n + 3 <= capacity; ++text, n += 2) {
        std::snprintf(out + n, 3, "%02X", static_cast<unsigned char>(*text));
    }
    out[n] = '\0';
}

void Crash() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

LRESULT Ask(const winampVisModule* m, LPARAM request, WPARAM value = 0) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(m->hwndParent, WaIpc, value, request, SMTO_NORMAL, AnswerWaitMs, &answer);
    return static_cast<LRESULT>(answer);
}

// The main window's answers to every request module 9 makes, in Init.
void RecordAnswers(const winampVisModule* m) {
    char file[MAX_PATH * 2 + 1], folder[MAX_PATH * 2 + 1], plugins[MAX_PATH * 2 + 1];
    Hex(reinterpret_cast<const char*>(Ask(m, AskIniFile)), file, sizeof file);
    Hex(reinterpret_cast<const char*>(Ask(m, AskIniDirectory)), folder, sizeof folder);
    Hex(reinterpret_cast<const char*>(Ask(m, AskPluginDirectory)), plugins, sizeof plugins);
    const HWND vis = g_messageWindow;
    const LRESULT set = Ask(m, AskSetVisWindow, reinterpret_cast<WPARAM>(vis));
    const HWND got = reinterpret_cast<HWND>(Ask(m, AskGetVisWindow));
    Record("Answers",
           " version=%lX playing=%ld position=%ld length=%ld inifile=%s inidir=%s plugindir=%s "
           "embed=%ld setvis=%ld getvis=%d visrunning=%ld unknown=%ld",
           static_cast<long>(Ask(m, AskVersion)), static_cast<long>(Ask(m, AskPlaying)),
           static_cast<long>(Ask(m, AskOutputTime, 0)), static_cast<long>(Ask(m, AskOutputTime, 1)),
           file, folder, plugins, static_cast<long>(Ask(m, AskEmbedInterface)),
           static_cast<long>(set), got == vis && vis != nullptr ? 1 : 0,
           static_cast<long>(Ask(m, AskVisRunning)), static_cast<long>(Ask(m, AskNothingKnown)));
}

// Module 9's watcher: each change of what the main window says of the playback.
DWORD WINAPI WatchPlaying(LPVOID param) {
    const auto* m = static_cast<const winampVisModule*>(param);
    long last = -1;
    do {
        const long now = static_cast<long>(Ask(m, AskPlaying));
        if (now != last) {
            Record("Playing", " module=%d state=%ld", IndexOf(m), now);
            last = now;
        }
    } while (WaitForSingleObject(g_watchEnd, WatchEveryMs) == WAIT_TIMEOUT);
    return 0;
}

// Module 8's window, on the thread that runs Init: each message it gets is recorded.
LRESULT CALLBACK MessageWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        Record("Message", " n=%u", static_cast<unsigned>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

constexpr wchar_t MessageClass[] = L"RecorderMessages";

HMODULE Self();

// Of this DLL's own class, which goes with it at Quit: a later load may lie elsewhere.
HWND MakeMessageWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = MessageWindow;
    wc.hInstance = Self();
    wc.lpszClassName = MessageClass;
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           wc.hInstance, nullptr);
}

// Whether all of `channel` still holds the mark.
bool Marked(const unsigned char (&channel)[SpectrumWidth]) {
    for (unsigned char v : channel) {
        if (v != Mark) {
            return false;
        }
    }
    return true;
}

// Whether this thread owns the player's window: the player's UI thread.
int OnUiThread(const winampVisModule* m) {
    return m->hwndParent != nullptr &&
           GetWindowThreadProcessId(m->hwndParent, nullptr) == GetCurrentThreadId();
}

HMODULE Self() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&Self), &self);
    return self;
}

void Config(winampVisModule* m) {
    Record("ConfigBegin", " module=%d ui=%d instance=%p self=%p parent=%p", IndexOf(m),
           OnUiThread(m), static_cast<void*>(m->hDllInstance), static_cast<void*>(Self()),
           static_cast<void*>(m->hwndParent));
    MessageBoxW(m->hwndParent, L"Nothing to configure: this plug-in records calls.", L"Recorder",
                MB_OK);
    Record("ConfigEnd", " module=%d", IndexOf(m));
}

int Init(winampVisModule* m) {
    const int index = IndexOf(m);
    wchar_t dllFolder[MAX_PATH] = L"";
    char utf8[MAX_PATH * 3] = "";
    char dllFolderHex[MAX_PATH * 6 + 1];
    GetDllDirectoryW(MAX_PATH, dllFolder);
    WideCharToMultiByte(CP_UTF8, 0, dllFolder, -1, utf8, sizeof utf8, nullptr, nullptr);
    Hex(utf8, dllFolderHex, sizeof dllFolderHex);
    Record("Init",
           " module=%d sRate=%d nCh=%d ui=%d instance=%p self=%p parent=%p priority=%d dlldir=%s",
           index, m->sRate, m->nCh, OnUiThread(m), static_cast<void*>(m->hDllInstance),
           static_cast<void*>(Self()), static_cast<void*>(m->hwndParent),
           GetThreadPriority(GetCurrentThread()), dllFolderHex);
    g_renders[index] = 0;
    switch (index) {
    case InitFails:
        return 1;
    case SlowDelay:
        m->delayMs = SlowDelayMs;
        break;
    case NoDelay:
    case NoDelayAsksTheTime:
        m->delayMs = 0;
        break;
    case CrashesInInit:
        Crash();
        break;
    case PostsMessages:
        g_messageWindow = MakeMessageWindow();
        break;
    case AsksTheMainWindow:
        g_messageWindow = MakeMessageWindow();
        RecordAnswers(m);
        g_watchEnd = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        g_watcher =
            g_watchEnd != nullptr ? CreateThread(nullptr, 0, WatchPlaying, m, 0, nullptr) : nullptr;
        if (g_watcher == nullptr) {
            Record("NoWatcher", " error=%lu", GetLastError()); // a test then sees no "Playing"
        }
        break;
    case OneChannel:
        std::memset(m->spectrumData[1], Mark, SpectrumWidth);
        std::memset(m->waveformData[1], Mark, SpectrumWidth);
        break;
    default:
        break;
    }
    return 0;
}

int Render(winampVisModule* m) {
    const int index = IndexOf(m);
    bool zero = true;
    for (const auto& channel : m->spectrumData) {
        for (unsigned char v : channel) {
            zero = zero && v == 0;
        }
    }
    for (const auto& channel : m->waveformData) {
        for (unsigned char v : channel) {
            zero = zero && v == 0;
        }
    }
    int peak[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        for (int e = 1; e < static_cast<int>(SpectrumWidth); ++e) {
            if (m->spectrumData[c][e] > m->spectrumData[c][peak[c]]) {
                peak[c] = e;
            }
        }
    }
    char low[LowEntries * 4 + 1] = "";
    int n = 0;
    for (int e = 0; e < LowEntries; ++e) {
        n += std::snprintf(low + n, sizeof low - n, e == 0 ? "%u" : ",%u", m->spectrumData[0][e]);
    }
    char more[96] = "";
    if (index == AsksTheMainWindow || index == NoDelayAsksTheTime) {
        std::snprintf(more, sizeof more, " playing=%ld position=%ld",
                      static_cast<long>(Ask(m, AskPlaying)),
                      static_cast<long>(Ask(m, AskOutputTime, 0)));
    } else if (index == OneChannel) {
        std::snprintf(more, sizeof more, " kept1=%d",
                      Marked(m->spectrumData[1]) && Marked(m->waveformData[1]) ? 1 : 0);
    }
    Record("Render", " module=%d sRate=%d nCh=%d zero=%d peak0=%d peak1=%d low0=%s%s", index,
           m->sRate, m->nCh, zero ? 1 : 0, peak[0], peak[1], low, more);
    const int renders = ++g_renders[index];
    if (index == CrashesInRender && renders == CrashAfter) {
        Crash();
    }
    if (index == PostsMessages && renders == PostAt) {
        for (int i = 1; i <= PostedMessages; ++i) {
            PostMessageW(g_messageWindow, WM_APP, static_cast<WPARAM>(i), 0);
        }
    }
    if (index == PostsMessages && renders == QuitAt) {
        PostQuitMessage(0);
    }
    return index == AsksToStop && renders >= StopAfter ? 1 : 0;
}

void Quit(winampVisModule* m) {
    const int index = IndexOf(m);
    Record("Quit", " module=%d", index);
    if (g_watcher != nullptr) {
        SetEvent(g_watchEnd);
        WaitForSingleObject(g_watcher, INFINITE);
        CloseHandle(g_watcher);
    }
    if (g_watchEnd != nullptr) {
        CloseHandle(g_watchEnd);
    }
    g_watcher = g_watchEnd = nullptr;
    if (g_messageWindow != nullptr) {
        DestroyWindow(g_messageWindow);
        UnregisterClassW(MessageClass, Self());
        g_messageWindow = nullptr;
    }
    if (index == CrashesInQuit) {
        Crash();
    }
}

winampVisModule MakeModule(const char* description) {
    winampVisModule m = {};
    m.description = description;
    m.latencyMs = RecorderLatencyMs;
    m.delayMs = RecorderDelayMs;
    m.spectrumNch = 2;
    m.waveformNch = 2;
    m.Config = Config;
    m.Init = Init;
    m.Render = Render;
    m.Quit = Quit;
    return m;
}

winampVisModule OneChannelModule() {
    winampVisModule m = MakeModule("Recorder of one channel");
    m.spectrumNch = 1;
    m.waveformNch = 1;
    return m;
}

winampVisModule g_modules[ModuleCount] = {
    MakeModule("Recorder"),
    MakeModule("Recorder whose Init fails"),
    MakeModule("Recorder that asks to stop"),
    MakeModule("Recorder that sets delayMs 100"),
    MakeModule("Recorder that sets delayMs 0"),
    MakeModule("Recorder that crashes in Init"),
    MakeModule("Recorder that crashes in Render"),
    MakeModule("Recorder that crashes in Quit"),
    MakeModule("Recorder that posts itself messages"),
    MakeModule("Recorder that asks the main window"),
    OneChannelModule(),
    MakeModule("Recorder that sets delayMs 0 and asks the output time"),
};

int IndexOf(const winampVisModule* module) {
    return static_cast<int>(module - g_modules);
}

winampVisModule* GetModule(int which) {
    Record("GetModule", " which=%d", which);
    return which >= 0 && which < ModuleCount ? &g_modules[which] : nullptr;
}

winampVisHeader g_header = {VisHeaderVersion, "Call recorder (test plug-in)", GetModule};

} // namespace

// Exported as winampVisGetHeader (recording_plugin.def): Winamp 5.x passes its main window,
// which the interface's own declaration leaves out.
extern "C" winampVisHeader* RecordedGetHeader(HWND window) {
    Record("GetHeader", " window=%p", static_cast<void*>(window));
    return &g_header;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        const DWORD n = GetModuleFileNameW(instance, g_logPath, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) {
            return FALSE;
        }
        lstrcatW(g_logPath, LogSuffix);
        Record("Load");
    } else if (reason == DLL_PROCESS_DETACH) {
        Record("Unload");
    }
    return TRUE;
}
