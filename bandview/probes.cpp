#include "probes.h"

#include "clock.h"
#include "shared_region.h"
#include "text.h"

#include <windows.h>

namespace {
constexpr DWORD ReadingPeriodMs = 25; // 40 readings a second, as the window reads
}

Language UserLanguage() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN ? Language::Russian
                                                                     : Language::English;
}

bool PlayerWindowFound() {
    return FindWindowW(WideFromUtf8(PlayerWindowClass).c_str(), nullptr) != nullptr;
}

Diagnosis DiagnoseNow(Language language) {
    Findings f;
    f.playerRunning = PlayerWindowFound();
    Diagnosis d = Diagnose(f, language);
    if (d.failed) {
        return d;
    }
    RegionWatch watch;
    const double start = ClockMs();
    for (double now = start;; now = ClockMs()) {
        const RegionReading r = ReadSharedRegion();
        watch.Update(r.state, r.levels, now);
        if (r.state == RegionState::Unusable) {
            f.regionError = WindowsErrorText(r.error);
        }
        AddRegionFindings(watch, now, f);
        // Done once the region is not there, or its levels have changed or held still long
        // enough to say.
        if (watch.state() != RegionState::Open || f.levelsChange.has_value()) {
            return Diagnose(f, language);
        }
        Sleep(ReadingPeriodMs);
    }
}
