/*
 * Turns a player's folder into the plug-in, module and player setup for the run, or into one
 * printed line and exit code 1. The checks go from the folder to the program in it, then to its
 * settings, then to the choice made from those, each resting on the one before. The options are
 * written only after the last check, so a refusal leaves them as they came in.
 */
#include "chosen_plugin.h"

#include "plugin_choice.h"
#include "program_folder.h"
#include "settings_win32.h"
#include "text.h"

#include <string>

namespace {

// Room for a sentence that names a few paths.
constexpr std::size_t SentenceCapacity = 4 * PlayerPathCapacity;

// Hands back the exit code, so that a failed check prints its line and leaves in one return
// statement.
int Refuse(std::wstring_view line) {
    WriteErr("vishost: " + Utf8FromWide(line) + "\n");
    return 1;
}

} // namespace

int FindChosenPlugin(Options& o) {
    const std::wstring folder = FullPathOf(o.playerFolder);
    const std::wstring giveTheFolder = L"give the folder Winamp is installed in (with Winamp.exe)";
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return Refuse(folder + L": no such folder; " + giveTheFolder);
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Refuse(folder + L": not a folder; " + giveTheFolder);
    }
    PlayerText program;
    // The path is tested for existence only once it was built in full; a path that could not be
    // built gets the same answer as a missing program.
    if (FullPlayerPath(Utf16Of(folder.c_str()), PlayerProgramName, program) != PathResult::Done ||
        !FileExistsWin32(nullptr, program.text)) {
        return Refuse(folder + L": no Winamp.exe in it; " + giveTheFolder);
    }

    PlayerSettings s;
    char16_t line[SentenceCapacity];
    if (ResolvePlayerSettingsWin32(folder.c_str(), s) != SettingsResult::Ok) {
        return Refuse(WideFromUtf16({line, DescribeSettingsResult(s, line, std::size(line))}));
    }
    PlayerChoice choice;
    ChoosePlayerPlugin(s, FileExistsWin32, nullptr, choice);
    // Reason 0 asks for the text of a successful choice, used for o.chosenBy below. Each text goes
    // through the one buffer `line`, so it is converted before the next is written.
    const auto describe = [&](std::uint8_t reason) {
        return WideFromUtf16({line, DescribePlayerChoice(s, choice, reason, {}, line,
                                                         std::size(line), Language::English)});
    };
    if (choice.reasons != 0) {
        return Refuse(describe(FirstReason(choice.reasons)));
    }
    o.plugin = WideFromUtf16(choice.file.path.View());
    o.module = choice.module;
    o.player = PlayerSetupOf(s);
    o.playerFound = true;
    o.chosenBy = describe(0);
    o.chosenLines = L"Player: " + WideFromUtf16(s.playerFolder.View()) + L"\nSettings: " +
                    WideFromUtf16(s.winampIni.path.View()) + L"\nVis folder: " +
                    WideFromUtf16(s.visFolder.path.View()) + L"\n";
    if (const std::size_t length = DescribeSettingsNote(s, line, std::size(line)); length > 0) {
        o.chosenLines += L"Note: " + WideFromUtf16({line, length}) + L"\n";
    }
    o.chosenLines += L"Started on play (visplugin_autoexec=" +
                     std::to_wstring(s.visPluginAutoexec.given) + L"): " +
                     WideFromUtf16(s.visPluginName.value.View()) + L", module " +
                     std::to_wstring(o.module) + L"\n";
    return -1;
}
