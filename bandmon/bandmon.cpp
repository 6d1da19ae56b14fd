// bandmon: shows the twenty band levels that the plug-in publishes in the shared region, live in
// the terminal, as the display program would read them. It never writes the region.
//
// It opens the region afresh for each reading and closes it at once (ReadSharedRegion), so that
// it holds no handle between readings: the region then ends with the plug-in's own handle, and
// bandmon sees it gone.
#include "UTypes.h"
#include "band_centres.h"
#include "region_state.h"
#include "shared_region.h"
#include "text.h"
#include "tool_version.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

constexpr int DefaultIntervalMs = 25; // display programs poll every 12 to 40 ms
constexpr int MinIntervalMs = 1;
constexpr int MaxIntervalMs = 10000;
constexpr int MaxWaitMs = 600000; // ten minutes
constexpr int PlainLineMs = 1000; // without a terminal: one line a second, not a flood
constexpr int BarWidth = 40;
constexpr int MaxLevel = 255;

const char Usage[] = "usage: bandmon [--once] [--interval MS] [--wait MS] [--ansi] [--version]\n"
                     "  --once         print the twenty levels on one line and exit\n"
                     "  --interval MS  redraw every MS milliseconds (default 25)\n"
                     "  --wait MS      wait up to MS milliseconds for the region to appear\n"
                     "  --ansi         live view with escape sequences even when the output is\n"
                     "                 not a console (a terminal behind a pipe, as under Wine)\n"
                     "  --version      print the version\n";

volatile LONG g_stop = 0;

BOOL WINAPI OnCtrl(DWORD) {
    InterlockedExchange(&g_stop, 1);
    return TRUE;
}

std::string Row(const BandLevels& levels, std::size_t b) {
    char row[96];
    const int filled = levels[b] * BarWidth / MaxLevel;
    std::snprintf(row, sizeof row, "%2u %6d Hz |%-*s| %3d", static_cast<unsigned>(b),
                  BandCentreHz(b), BarWidth, std::string(filled, '#').c_str(), levels[b]);
    return row;
}

// Twenty rows of number, centre frequency, bar and level, drawn over the previous ones.
class LiveView {
public:
    // `ansi`: escape sequences; otherwise the console's own cursor calls (a console that does
    // not take escape sequences, such as Wine's).
    LiveView(HANDLE console, bool ansi) : console_(console), ansi_(ansi) {}

    void Draw(const BandLevels& levels) {
        if (ansi_) {
            std::string out = drawn_ ? "\x1b[" + std::to_string(BandCount) + "A" : "\x1b[?25l";
            for (std::size_t b = 0; b < BandCount; ++b) {
                out += Row(levels, b) + "\x1b[K\n";
            }
            WriteOut(out);
        } else {
            CONSOLE_SCREEN_BUFFER_INFO info;
            if (!drawn_ && GetConsoleScreenBufferInfo(console_, &info)) {
                // Make room first, so that the view does not scroll away under its origin.
                for (std::size_t b = 0; b < BandCount; ++b) {
                    WriteConsoleA(console_, "\n", 1, nullptr, nullptr);
                }
                GetConsoleScreenBufferInfo(console_, &info);
                origin_ = {0, static_cast<SHORT>(info.dwCursorPosition.Y - BandCount)};
            }
            for (std::size_t b = 0; b < BandCount; ++b) {
                const COORD at = {0, static_cast<SHORT>(origin_.Y + b)};
                const std::string row = Row(levels, b);
                DWORD written = 0;
                WriteConsoleOutputCharacterA(console_, row.c_str(), static_cast<DWORD>(row.size()),
                                             at, &written);
            }
        }
        drawn_ = true;
    }

    void End() {
        if (ansi_) {
            WriteOut("\x1b[?25h");
        }
    }

private:
    HANDLE console_;
    bool ansi_;
    bool drawn_ = false;
    COORD origin_ = {0, 0};
};

void PrintLine(const BandLevels& levels) {
    std::string line;
    for (std::size_t b = 0; b < BandCount; ++b) {
        line += (b == 0 ? "" : " ") + std::to_string(levels[b]);
    }
    WriteOut(line + "\n");
}

// A region that is there but cannot be shown: says why, on one line.
bool Unreadable(const RegionReading& r) {
    if (r.state == RegionState::TooSmall) {
        WriteErr("bandmon: " + RegionTooSmallSentence(Language::English) + "\n");
    } else if (r.state == RegionState::Unusable) {
        WriteErr("bandmon: " +
                 RegionUnusableSentence(Language::English, WindowsErrorText(r.error)) + "\n");
    } else {
        return false;
    }
    return true;
}

bool ParseMs(const wchar_t* text, int min, int max, int& value) {
    wchar_t* end = nullptr;
    const long v = std::wcstol(text, &end, 10);
    if (end == text || *end != '\0' || v < min || v > max) {
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

// One line: what is wrong, and where the whole usage is.
int UsageError(const std::string& what) {
    PrintErr("bandmon: %s; see bandmon --help\n", what.c_str());
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    bool once = false;
    bool ansi = false;
    int intervalMs = DefaultIntervalMs;
    int waitMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        const bool interval = a == L"--interval";
        if (a == L"--once") {
            once = true;
        } else if (a == L"--ansi") {
            ansi = true;
        } else if (interval || a == L"--wait") {
            const int min = interval ? MinIntervalMs : 0;
            const int max = interval ? MaxIntervalMs : MaxWaitMs;
            const std::string what = interval ? "the milliseconds between readings"
                                              : "the milliseconds to wait for the region";
            const std::string range =
                ": give " + what + ", " + std::to_string(min) + " to " + std::to_string(max);
            if (i + 1 >= argc) {
                return UsageError(Utf8FromWide(a) + " needs a value" + range);
            }
            if (!ParseMs(argv[i + 1], min, max, interval ? intervalMs : waitMs)) {
                return UsageError(Utf8FromWide(a) + " " + Utf8FromWide(argv[i + 1]) + range);
            }
            ++i;
        } else if (a == L"-h" || a == L"--help" || a == L"/?" || a == L"-?") {
            WriteOut(Usage);
            return 0;
        } else if (a == L"--version") {
            WriteOut(QUORVANTIS_TOOL_VERSION("bandmon"));
            return 0;
        } else {
            return UsageError("unknown argument " + Utf8FromWide(a));
        }
    }

    RegionReading r = ReadSharedRegion();
    if (r.state == RegionState::Missing && waitMs > 0) {
        PrintErr("bandmon: waiting up to %d ms for the region \"%s\"\n", waitMs, SharedRegionName);
    }
    for (const DWORD until = GetTickCount() + waitMs;
         r.state == RegionState::Missing && static_cast<LONG>(until - GetTickCount()) > 0;
         r = ReadSharedRegion()) {
        Sleep(DefaultIntervalMs);
    }
    if (r.state == RegionState::Missing) {
        PrintErr("bandmon: no shared region \"%s\": the plug-in must be running in a player "
                 "(or in vishost)\n",
                 SharedRegionName);
        return 1;
    }
    if (Unreadable(r)) {
        return 1;
    }
    if (once) {
        PrintLine(r.levels);
        return 0;
    }

    SetConsoleCtrlHandler(OnCtrl, TRUE);
    // A console gets the live view through the console's own calls: every Windows has them, and
    // Wine's console accepts the escape-sequence mode but prints the sequences. A pipe or a file
    // gets the centres once and then a plain line a second, unless --ansi asks for the view.
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    const bool console = GetConsoleMode(out, &mode) != 0;
    const bool live = console || ansi;
    LiveView view(out, ansi);
    if (live) {
        PrintOut("Bands of \"%s\", every %d ms; Ctrl+C to stop\n", SharedRegionName, intervalMs);
    } else {
        std::string centres = "centre Hz:";
        for (std::size_t b = 0; b < BandCount; ++b) {
            centres += " " + std::to_string(BandCentreHz(b));
        }
        WriteOut(centres + "\n");
    }
    DWORD lastLine = GetTickCount() - PlainLineMs;
    BandLevels shown;
    bool drawn = false;
    while (r.state == RegionState::Open && g_stop == 0) {
        if (live) {
            // An unchanged frame is not redrawn: no output while the levels hold still.
            if (!drawn || std::memcmp(shown, r.levels, BandCount) != 0) {
                view.Draw(r.levels);
                std::memcpy(shown, r.levels, BandCount);
                drawn = true;
            }
        } else if (GetTickCount() - lastLine >= static_cast<DWORD>(PlainLineMs)) {
            PrintLine(r.levels);
            lastLine = GetTickCount();
        }
        Sleep(intervalMs);
        r = ReadSharedRegion();
    }
    if (live) {
        view.End();
    }
    if (Unreadable(r)) {
        return 1;
    }
    WriteOut(g_stop ? "bandmon: stopped\n"
                    : "bandmon: the region has closed: the plug-in has stopped\n");
    return 0;
}
