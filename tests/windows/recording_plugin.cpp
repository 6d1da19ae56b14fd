// A visualization plug-in of the tests' own that records every call a player makes: loading and
// unloading, the header, each module asked for, Init, every Render, Quit and Config, each with
// its time and thread and what the player filled in (sRate, nCh, the parent window, the
// instance, a summary of the spectrum). The tests of vishost's profiles read the record and
// check it against what the player does. It touches no shared region.
//
// The record is a text file beside the DLL, "<the DLL's path>.log", one line a call, appended
// and flushed as the call comes:
//   EVENT t=MS thread=ID [module=N] [key=value ...]
// with t the performance counter in milliseconds (one clock for every process of the system).
//
// Its modules (visplugin_num or --pick N:M chooses one):
//   0 "Recorder": records, and does what a player asks;
//   1 "Recorder whose Init fails": Init returns 1;
//   2 "Recorder that asks to stop": its StopAfter-th Render returns 1.
// Config shows a message box, owned by hwndParent, as plug-ins do.
#include "wa2Vis2Unit.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace {

constexpr int StopAfter = 10;          // renders of module 2 before it asks to stop
constexpr int LowEntries = 8;          // the spectrum entries recorded one by one, of channel 0
constexpr int RecorderLatencyMs = 200; // well above a render's interval, so that it shows
constexpr int RecorderDelayMs = 25;
constexpr int ModuleCount = 3;
constexpr wchar_t LogSuffix[] = L".log";

wchar_t g_logPath[MAX_PATH + 8] = L"";
int g_renders[ModuleCount] = {};

double NowMs() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// One line of the record: the event, its time and thread, then `format`.
void Record(const char* event, const char* format = "", ...) {
    char line[512];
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
    Record("Init", " module=%d sRate=%d nCh=%d ui=%d instance=%p self=%p parent=%p", index,
           m->sRate, m->nCh, OnUiThread(m), static_cast<void*>(m->hDllInstance),
           static_cast<void*>(Self()), static_cast<void*>(m->hwndParent));
    g_renders[index] = 0;
    return index == 1 ? 1 : 0;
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
    Record("Render", " module=%d sRate=%d nCh=%d zero=%d peak0=%d peak1=%d low0=%s", index,
           m->sRate, m->nCh, zero ? 1 : 0, peak[0], peak[1], low);
    ++g_renders[index];
    return index == 2 && g_renders[index] >= StopAfter ? 1 : 0;
}

void Quit(winampVisModule* m) {
    Record("Quit", " module=%d", IndexOf(m));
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

winampVisModule g_modules[ModuleCount] = {
    MakeModule("Recorder"),
    MakeModule("Recorder whose Init fails"),
    MakeModule("Recorder that asks to stop"),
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
