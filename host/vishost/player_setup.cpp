/*
 * Fills a PlayerSetup by one of two routes, from settings already found or from the plug-in's path
 * alone, and turns its priority number into the value Windows threads take. Both routes start from
 * the struct's defaults, so a member they leave alone keeps its default: beside a plug-in, the
 * player's own folder stays empty.
 */
#include "player_setup.h"

#include "program_folder.h"
#include "settings_win32.h"
#include "text.h"

#include <windows.h>

namespace {

// visplugin_priority 0 to 4, as the player's Preferences offer them from idle to highest.
constexpr int ThreadPriorities[] = {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_BELOW_NORMAL,
                                    THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL,
                                    THREAD_PRIORITY_HIGHEST};

} // namespace

PlayerSetup PlayerSetupOf(const PlayerSettings& s) {
    PlayerSetup setup;
    setup.folder = WideFromUtf16(s.playerFolder.View());
    setup.settingsFile = WideFromUtf16(s.winampIni.path.View());
    setup.settingsFolder = WideFromUtf16(s.settingsFolder.path.View());
    setup.pluginFolder = WideFromUtf16(s.visFolder.path.View());
    setup.autoexec = s.visPluginAutoexec.value != 0;
    setup.priority = s.visPluginPriority.value;
    return setup;
}

PlayerSetup PlayerSetupBeside(const std::wstring& pluginPath) {
    const std::wstring full = FullPathOf(pluginPath);
    const std::size_t slash = full.find_last_of(L"\\/");
    PlayerSetup setup;
    // The cut drops the slash, which the next line puts back: D:\vis\a.dll gives D:\vis.
    setup.settingsFolder = slash == std::wstring::npos ? full : full.substr(0, slash);
    setup.settingsFile = setup.settingsFolder + L"\\" + WideFromUtf16(DefaultSettingsFileName);
    setup.pluginFolder = setup.settingsFolder;
    return setup;
}

int VisThreadPriority(int setting) {
    // The range test comes before the index: 4 picks the last entry, while -1 and 5 never reach
    // the table.
    return setting >= 0 && setting < static_cast<int>(std::size(ThreadPriorities))
               ? ThreadPriorities[setting]
               : THREAD_PRIORITY_NORMAL;
}
