#include "probes.h"

#include "clock.h"
#include "settings_win32.h"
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

void AddSettingsFindings(Findings& f) {
    f.settings.reset();
    f.pluginFileThere.reset();
    f.choice.reset();
    PlayerLocation& player = f.player.emplace();
    LocatePlayerWin32(player);
    if (player.record == PlayerRecord::None || !player.hasPlayer) {
        return;
    }
    PlayerSettings& settings = f.settings.emplace();
    if (ResolvePlayerSettingsWin32(WideOf(player.folder.text), settings) != SettingsResult::Ok) {
        return;
    }
    // A path too long to open is a file the player cannot load either.
    PlayerText file;
    f.pluginFileThere =
        FullPlayerPath(settings.visFolder.path.View(), PluginFileName, file) == PathResult::Done &&
        FileExistsWin32(nullptr, file.text);
    ChoosePlayerPlugin(settings, FileExistsWin32, nullptr, f.choice.emplace());
}

Diagnosis DiagnoseNow(Language language) {
    Findings f;
    RegionWatch watch;
    for (;;) {
        const double now = ClockMs();
        const RegionReading r = ReadSharedRegion();
        watch.Update(r.state, r.levels, now);
        if (r.state == RegionState::Unusable) {
            f.regionError = WindowsErrorText(r.error);
        }
        AddRegionFindings(watch, now, f);
        // Done once the region is not there, or its levels have changed or held still long
        // enough to say.
        if (watch.state() != RegionState::Open || f.levelsChange.has_value()) {
            break;
        }
        Sleep(ReadingPeriodMs);
    }
    f.playerRunning = PlayerWindowFound();
    if (NeedsSettingsFindings(f)) {
        AddSettingsFindings(f);
    }
    return Diagnose(f, language);
}
