// The paths the installer checks before it writes anything, found by the settings resolver in
// players' folders held in memory: values of paths.ini and winamp.ini that hold a character
// Windows forbids in names, that name a device, or that make a path the player cannot load; and
// the names of the temporary files, which the next run must know again.
#include "install_paths.h"

#include "memory_platform.h"
#include "player_layouts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace memoryplatform;

// Builds a player's folder in memory, resolves its settings and checks the paths that come out.
// Resolved turns ini texts into PlayerSettings, CheckInstallPaths looks for a problem in those
// settings and the installer's file names, and DescribePathCheck makes the message from both. The
// last test covers the temporary names by themselves.
const std::u16string Player = u"C:\\Program Files\\Winamp";
const std::u16string PathsIni = Player + u"\\paths.ini";
const std::u16string OwnIni = Player + u"\\Winamp.ini";

// What the installer puts in the vis folder, the plug-in first.
const std::u16string_view Files[] = {u"vis_quorvantis2.dll", u"Quorvantis_vis2-uninstall.exe",
                                     u"bandview.exe"};

// The settings of the player with these files.
PlayerSettings Resolved(const std::map<std::u16string, std::string>& files) {
    System system;
    system.files = files;
    PlayerSettings s;
    // The bad values are no error to the resolver: it must answer Ok even for a quote or NUL, and
    // leave the refusal to CheckInstallPaths.
    EXPECT_EQ(ResolvePlayerSettings(Player, PlatformOf(system), s), SettingsResult::Ok);
    return s;
}

// "VISDir=C:\" and a folder name of `length` - 3 characters: a vis folder of `length`.
std::string VisDirOf(std::size_t length) {
    return "[Winamp]\r\nVISDir=C:\\" + std::string(length - 3, 'v') + "\r\n";
}

// One line of paths.ini with quotes and commas inside the value. The resolver passes on everything
// after the equals sign, so the whole text reaches the check, and the message repeats it in full.
const std::string Injection = "[Winamp]\r\ninifile=C:\\H3\\victim.bat\", w \"Winamp\", "
                              "w \"calc & rem=1\", w \"Software\") i .r0 ?cu\r\n";

struct PathCase {
    const char* name;
    std::map<std::u16string, std::string> files;
    PathProblem problem;
    PathRole role;
    const char* what; // the character, the device's component or the file too long
};

// The length rows turn on the names in Files, 19 characters for the plug-in and 29 for the
// uninstaller, with one backslash before them: 235 + 1 + 19 = 255 fits, 235 + 1 + 29 = 265 does
// not, and 229 + 1 + 29 = 259 is just at the limit. A device counts even with an extension or a
// closing space, but LPT10, CONFIG and nul_ are ordinary names.
const PathCase PathCases[] = {
    {"PerUserAsWinampInstallsIt",
     {{PathsIni, "[Winamp]\r\ninidir=C:\\Users\\Ivan\\AppData\\Roaming\\Winamp\r\n"}},
     PathProblem::None,
     PathRole::PlayerFolder,
     ""},
    {"QuoteInInifile",
     {{PathsIni, Injection}},
     PathProblem::ForbiddenCharacter,
     PathRole::SettingsFile,
     "\""},
    {"PipeInInidir",
     {{PathsIni, "[Winamp]\r\ninidir=C:\\a|b\r\n"}},
     PathProblem::ForbiddenCharacter,
     PathRole::SettingsFolder,
     "|"},
    {"QuoteInVisDir",
     {{OwnIni, "[Winamp]\r\nVISDir=C:\\vis\"x\r\n"}},
     PathProblem::ForbiddenCharacter,
     PathRole::VisFolder,
     "\""},
    {"StreamColonInInifile",
     {{PathsIni, "[Winamp]\r\ninifile=winamp.ini:hidden\r\n"}},
     PathProblem::ForbiddenCharacter,
     PathRole::SettingsFile,
     ":"},
    {"NulAsInifile",
     {{PathsIni, "[Winamp]\r\ninifile=NUL\r\n"}},
     PathProblem::Device,
     PathRole::SettingsFile,
     "NUL"},
    {"ComPortWithAnExtension",
     {{PathsIni, "[Winamp]\r\ninifile=com1.ini\r\n"}},
     PathProblem::Device,
     PathRole::SettingsFile,
     "com1.ini"},
    {"ConsoleInTheMiddleOfVisDir",
     {{OwnIni, "[Winamp]\r\nVISDir=C:\\x\\CON \\vis\r\n"}},
     PathProblem::Device,
     PathRole::VisFolder,
     "CON "},
    {"NamesThatOnlyStartLikeDevices",
     {{OwnIni, "[Winamp]\r\nVISDir=C:\\LPT10\\CONFIG\\nul_\r\n"}},
     PathProblem::None,
     PathRole::PlayerFolder,
     ""},
    {"VisDirOf250Characters",
     {{OwnIni, VisDirOf(250)}},
     PathProblem::TooLong,
     PathRole::VisFolder,
     "vis_quorvantis2.dll"},
    {"PluginFitsUninstallerDoesNot",
     {{OwnIni, VisDirOf(235)}},
     PathProblem::TooLong,
     PathRole::VisFolder,
     "Quorvantis_vis2-uninstall.exe"},
    {"LongestVisDirThatTakesEveryFile",
     {{OwnIni, VisDirOf(229)}},
     PathProblem::None,
     PathRole::PlayerFolder,
     ""},
};

class InstallPath : public testing::TestWithParam<PathCase> {};

TEST_P(InstallPath, IsCheckedBeforeAnythingIsWritten) {
    const PathCase& c = GetParam();
    const PlayerSettings s = Resolved(c.files);
    PathCheck check;
    EXPECT_EQ(CheckInstallPaths(s, Files, std::size(Files), check), c.problem == PathProblem::None);
    EXPECT_EQ(check.problem, c.problem);
    // Without a problem there is no role, character or file to compare; the role in such a row is
    // a filler.
    if (c.problem == PathProblem::None) {
        return;
    }
    EXPECT_EQ(check.role, c.role);
    const std::u16string what = layouts::Utf16(c.what);
    switch (c.problem) {
    case PathProblem::ForbiddenCharacter:
        EXPECT_EQ(check.character, what[0]);
        break;
    case PathProblem::Device:
        EXPECT_EQ(Show(check.device), Show(what));
        break;
    case PathProblem::TooLong:
        // Files are tried in order and the first too long is named: at 250 each of the three is,
        // and the plug-in is reported.
        EXPECT_EQ(Show(check.file), Show(what));
        // The one added is the backslash between folder and file: 250 + 1 + 19 = 270.
        EXPECT_EQ(check.length, s.visFolder.path.length + 1 + what.size());
        EXPECT_GT(check.length, PlayerPathMaxLength);
        break;
    case PathProblem::None:
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Installer, InstallPath, testing::ValuesIn(PathCases),
                         [](const testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.name);
                         });

std::string Line(const std::map<std::u16string, std::string>& files,
                 Language language = Language::English) {
    const PlayerSettings s = Resolved(files);
    PathCheck check;
    // Only a refused path has a line to describe, so a text that passes the check fails here.
    EXPECT_FALSE(CheckInstallPaths(s, Files, std::size(Files), check));
    char16_t text[1024];
    DescribePathCheck(s, check, text, 1024, language);
    return Utf8(text);
}

// The line names the file and the value that gave the path, and what is wrong with it.
TEST(InstallPathLine, NamesTheValueAndWhatToChange) {
    EXPECT_EQ(Line({{PathsIni, Injection}}),
              "C:\\Program Files\\Winamp\\paths.ini: inifile gives C:\\H3\\victim.bat\", w "
              "\"Winamp\", w \"calc & rem=1\", w \"Software\") i .r0 ?cu, which holds the "
              "character '\"' that Windows forbids in names: Setup writes nothing there; correct "
              "the value and run Setup again.");
    // A bare NUL is joined to the player's folder before the check, so the sentence shows the full
    // path and then names the component at fault.
    EXPECT_EQ(Line({{PathsIni, "[Winamp]\r\ninifile=NUL\r\n"}}),
              "C:\\Program Files\\Winamp\\paths.ini: inifile gives C:\\Program "
              "Files\\Winamp\\NUL, where NUL is the name of a device, not of a file or folder: "
              "Setup writes nothing there; correct the value and run Setup again.");
    EXPECT_EQ(Line({{OwnIni, VisDirOf(250)}}),
              "C:\\Program Files\\Winamp\\Winamp.ini: VISDir gives C:\\" + std::string(247, 'v') +
                  ", where vis_quorvantis2.dll would have a path of 270 characters, more than "
                  "the 259 Winamp can load: Setup did not install there; give VISDir a shorter "
                  "folder and run Setup again.");
    EXPECT_EQ(Line({{OwnIni, "[Winamp]\r\nVISDir=C:\\vis\"x\r\n"}}, Language::Russian),
              "C:\\Program Files\\Winamp\\Winamp.ini: VISDir даёт C:\\vis\"x, а в нём есть символ "
              "'\"', который Windows не допускает в именах: программа установки туда ничего не "
              "пишет; исправьте значение и запустите её снова.");
}

TEST(TemporaryName, IsKnownAgainByTheNextRun) {
    char16_t name[64];
    // The number becomes eight lowercase hex digits, with its leading zero kept: 0x0123abcd gives
    // 0123abcd.
    TemporaryNameFor(u"winamp.ini", 0x0123abcdu, name);
    EXPECT_EQ(Show(name), Show(u"winamp.ini.quorvantis-0123abcd.new"));
    EXPECT_TRUE(IsTemporaryNameFor(u"winamp.ini", name));
    EXPECT_TRUE(IsTemporaryNameFor(u"Winamp.ini", u"WINAMP.INI.quorvantis-0123ABCD.NEW"));
    // Seven digits here, then eight characters with one that is no hex digit: both are refused, so
    // a file with a similar name is not taken for a temporary one.
    EXPECT_FALSE(IsTemporaryNameFor(u"winamp.ini", u"winamp.ini.quorvantis-0123abc.new"));
    EXPECT_FALSE(IsTemporaryNameFor(u"winamp.ini", u"winamp.ini.quorvantis-0123abcx.new"));
    // studio.ini is as long as winamp.ini, so the name itself must be compared, not only its
    // length.
    EXPECT_FALSE(IsTemporaryNameFor(u"winamp.ini", u"studio.ini.quorvantis-0123abcd.new"));
    EXPECT_FALSE(IsTemporaryNameFor(u"vis.dll", u"winamp.ini.quorvantis-0123abcd.new"));
}

} // namespace
