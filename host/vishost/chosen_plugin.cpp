#include "chosen_plugin.h"

#include "program_folder.h"
#include "settings_win32.h"
#include "text.h"

#include <string>

namespace {

// Where a user changes what Winamp starts on play.
constexpr char WhereToChoose[] = "Winamp's Preferences > Plug-ins > Visualization";

int Refuse(const std::string& line) {
    PrintErr("vishost: %s\n", line.c_str());
    return 1;
}

// Why Winamp starts no plug-in on play, when visplugin_autoexec is off; empty when it is on.
std::string AutoexecOff(const PlayerSettings& s, const std::string& ini) {
    const std::string todo =
        std::string(": Winamp starts no visualization plug-in on play; set visplugin_autoexec=1 "
                    "there, or tick \"Autoexecute visualization plug-in on play\" in ") +
        WhereToChoose;
    if (!s.winampIniRead) {
        return ini +
               " is not there yet (Winamp writes it when it exits), so visplugin_autoexec "
               "is 0" +
               todo;
    }
    if (!s.visPluginAutoexec.present) {
        return "no visplugin_autoexec in " + ini + " (Winamp's default is 0)" + todo;
    }
    if (s.visPluginAutoexec.value == 0) {
        return "visplugin_autoexec=0 in " + ini + todo;
    }
    return {};
}

} // namespace

int FindChosenPlugin(Options& o) {
    const std::wstring folder = FullPathOf(o.playerFolder);
    const std::string where = Utf8FromWide(folder);
    const std::string giveTheFolder = "give the folder Winamp is installed in (with Winamp.exe)";
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return Refuse(where + ": no such folder; " + giveTheFolder);
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Refuse(where + ": not a folder; " + giveTheFolder);
    }
    PlayerText program;
    if (FullPlayerPath(Utf16Of(folder.c_str()), PlayerProgramName, program) != PathResult::Done ||
        !FileExistsWin32(nullptr, program.text)) {
        return Refuse(where + ": no Winamp.exe in it; " + giveTheFolder);
    }

    PlayerSettings s;
    if (ResolvePlayerSettingsWin32(folder.c_str(), s) != SettingsResult::Ok) {
        char16_t line[2 * PlayerPathCapacity];
        const std::size_t length = DescribeSettingsResult(s, line, std::size(line));
        return Refuse(Utf8FromUtf16({line, length}));
    }
    const std::string ini = Utf8FromUtf16(s.winampIni.View());
    const std::string off = AutoexecOff(s, ini);
    if (!off.empty()) {
        return Refuse(off);
    }
    if (!s.visPluginName.present || s.visPluginName.value.length == 0) {
        return Refuse("no visplugin_name in " + ini +
                      ": no visualization plug-in is chosen; choose one in " + WhereToChoose +
                      ", or run the plug-in's installer");
    }
    const std::string name = Utf8FromUtf16(s.visPluginName.value.View());
    PlayerText path;
    if (FullPlayerPath(s.visFolder.View(), s.visPluginName.value.View(), path) !=
        PathResult::Done) {
        return Refuse("visplugin_name=" + name + " in " + ini +
                      " gives no path in the vis folder " + Utf8FromUtf16(s.visFolder.View()) +
                      "; choose the plug-in again in " + WhereToChoose);
    }
    const std::string file = Utf8FromUtf16(path.View());
    if (!FileExistsWin32(nullptr, path.text)) {
        return Refuse(file + ": no such file, though visplugin_name in " + ini +
                      " names it; install the plug-in there, or choose another in " +
                      WhereToChoose);
    }
    o.plugin = WideOf(path.text);
    o.player = PlayerSetupOf(s);
    o.playerFound = true;
    o.module = s.visPluginNum.present ? s.visPluginNum.value : DefaultVisPluginNum;
    o.chosenBy = "visplugin_name and visplugin_num in " + ini + " choose it; choose another in " +
                 WhereToChoose;
    o.chosenLines =
        "Player: " + where + "\nSettings: " + ini +
        "\nVis folder: " + Utf8FromUtf16(s.visFolder.View()) +
        "\nStarted on play (visplugin_autoexec=" + std::to_string(s.visPluginAutoexec.value) +
        "): " + name + ", module " + std::to_string(o.module) + "\n";
    return -1;
}
