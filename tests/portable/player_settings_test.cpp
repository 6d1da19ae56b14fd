// Where the player keeps its settings and lists its vis plug-ins, for the layouts players have
// (per user as Winamp's installer sets it up, portable, the older one without paths.ini) and
// for the input that must give a clear result instead: each case gives the player's folder,
// the files in it and around it, and what the resolver must find, worked out by hand. The
// platform's part is a table here; the Win32 one is tested under Wine.
#include "player_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

// What the system around the player has.
struct System {
    std::map<std::u16string, std::string> files; // full path -> bytes
    std::vector<std::u16string> unreadable;      // files there that cannot be read
    std::map<std::u16string, std::u16string> variables;
    std::map<std::uint32_t, std::u16string> folders; // CSIDL -> folder
};

constexpr std::uint32_t AccessDenied = 5;
constexpr std::uint32_t CsidlAppData = 26;

const std::u16string AppData = u"C:\\Users\\Иван Петров\\AppData\\Roaming";

// Windows-1251 for the Cyrillic letters and ASCII: the ANSI code page of a Russian Windows, as
// far as these tests need it. Other bytes are none of its text here.
PlatformAnswer Decode1251(void*, std::string_view bytes, PlayerText& text) {
    text.Clear();
    for (const char b : bytes) {
        const unsigned char c = static_cast<unsigned char>(b);
        char16_t unit = 0;
        if (c < 0x80) {
            unit = c;
        } else if (c >= 0xC0) {
            unit = static_cast<char16_t>(u'А' + (c - 0xC0));
        } else if (c == 0xA8) {
            unit = u'Ё';
        } else if (c == 0xB8) {
            unit = u'ё';
        } else {
            return PlatformAnswer::None;
        }
        if (!text.Append({&unit, 1})) {
            return PlatformAnswer::TooLong;
        }
    }
    return PlatformAnswer::Done;
}

PlatformAnswer Answer(const std::u16string* found, PlayerText& out) {
    out.Clear();
    if (found == nullptr) {
        return PlatformAnswer::None;
    }
    return out.Set(*found) ? PlatformAnswer::Done : PlatformAnswer::TooLong;
}

// The system with these files and variables, and the user's Application Data.
System Around(const std::map<std::u16string, std::string>& files,
              const std::map<std::u16string, std::u16string>& variables,
              const std::vector<std::u16string>& unreadable = {}) {
    System system;
    system.files = files;
    system.unreadable = unreadable;
    system.variables = variables;
    system.folders = {{CsidlAppData, AppData}};
    return system;
}

PlayerPlatform PlatformOf(const System& system) {
    PlayerPlatform platform;
    platform.context = const_cast<System*>(&system);
    platform.environmentVariable = [](void* context, const char16_t* name, PlayerText& value) {
        const auto& variables = static_cast<System*>(context)->variables;
        const auto found = variables.find(name);
        return Answer(found == variables.end() ? nullptr : &found->second, value);
    };
    platform.shellFolder = [](void* context, std::uint32_t csidl, PlayerText& folder) {
        const auto& folders = static_cast<System*>(context)->folders;
        const auto found = folders.find(csidl);
        return Answer(found == folders.end() ? nullptr : &found->second, folder);
    };
    platform.decodeAnsi = Decode1251;
    platform.readFile = [](void* context, const char16_t* path) {
        const System& system = *static_cast<System*>(context);
        FileBytes file;
        for (const std::u16string& p : system.unreadable) {
            if (p == path) {
                file.state = FileState::Unreadable;
                file.error = AccessDenied;
                return file;
            }
        }
        const auto found = system.files.find(path);
        if (found != system.files.end()) {
            file.state = FileState::Read;
            file.bytes = found->second;
        }
        return file;
    };
    return platform;
}

std::string Utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// For messages: gtest prints narrow text.
std::string Show(std::u16string_view text) {
    return "\"" + Utf8(text) + "\"";
}

const char16_t PlayerFolder[] = u"C:\\Program Files\\Winamp";
const char16_t PathsIni[] = u"C:\\Program Files\\Winamp\\paths.ini";
const char16_t OwnIni[] = u"C:\\Program Files\\Winamp\\winamp.ini";
const char16_t OwnPlugins[] = u"C:\\Program Files\\Winamp\\Plugins";
const std::u16string PerUserFolder = AppData + u"\\Winamp";
const std::u16string PerUserIni = PerUserFolder + u"\\winamp.ini";

// Winamp 5.x's own paths.ini on a fresh install.
const char FreshPathsIni[] = "[Winamp]\r\ninidir={26}\\Winamp\r\n";
// "D:\Плагины визуализации" in UTF-8, as the player writes it.
const char Utf8VisDir[] = "D:\\\xD0\x9F\xD0\xBB\xD0\xB0\xD0\xB3\xD0\xB8\xD0\xBD\xD1\x8B "
                          "\xD0\xB2\xD0\xB8\xD0\xB7\xD1\x83\xD0\xB0\xD0\xBB\xD0\xB8\xD0\xB7"
                          "\xD0\xB0\xD1\x86\xD0\xB8\xD0\xB8";
// The same in Windows-1251.
const char AnsiVisDir[] = "D:\\\xCF\xEB\xE0\xE3\xE8\xED\xFB \xE2\xE8\xE7\xF3\xE0\xEB\xE8\xE7\xE0"
                          "\xF6\xE8\xE8";
const char16_t CyrillicVisFolder[] = u"D:\\Плагины визуализации";

struct LayoutCase {
    const char* name;
    std::u16string playerFolder;
    std::map<std::u16string, std::string> files;
    std::map<std::u16string, std::u16string> variables;
    // expected
    bool pathsIniRead;
    std::u16string settingsFolder;
    std::u16string winampIni;
    bool winampIniRead;
    std::u16string visFolder;
};

const LayoutCase LayoutCases[] = {
    {"PerUserAsWinampsInstallerSetsItUp",
     PlayerFolder,
     {{PathsIni, FreshPathsIni},
      {PerUserIni, std::string("[Winamp]\r\nutf8=1\r\nVISDir=") + Utf8VisDir + "\r\n"}},
     {},
     true,
     PerUserFolder,
     PerUserIni,
     true,
     CyrillicVisFolder},
    {"PerUserBeforeThePlayerFirstRan",
     PlayerFolder,
     {{PathsIni, FreshPathsIni}},
     {},
     true,
     PerUserFolder,
     PerUserIni,
     false,
     OwnPlugins},
    {"PortableRelativeInidir",
     u"D:\\Portable Winamp",
     {{u"D:\\Portable Winamp\\paths.ini", "[Winamp]\r\ninidir=.\\Profile\r\n"},
      {u"D:\\Portable Winamp\\Profile\\winamp.ini", "[Winamp]\r\nVISDir=vis\r\n"}},
     {},
     true,
     u"D:\\Portable Winamp\\Profile",
     u"D:\\Portable Winamp\\Profile\\winamp.ini",
     true,
     u"D:\\Portable Winamp\\vis"},
    {"InifileNameTakenInTheSettingsFolder",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir={26}\\Winamp\r\ninifile=studio.ini\r\n"},
      {PerUserFolder + u"\\studio.ini", "[Winamp]\r\nVISDir=E:\\vis\r\n"}},
     {},
     true,
     PerUserFolder,
     PerUserFolder + u"\\studio.ini",
     true,
     u"E:\\vis"},
    {"InifileRelativePathTakenInTheSettingsFolder",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir=..\\Settings\r\ninifile=sub\\w.ini\r\n"}},
     {},
     true,
     u"C:\\Program Files\\Settings",
     u"C:\\Program Files\\Settings\\sub\\w.ini",
     false,
     OwnPlugins},
    {"InifileAbsoluteWithoutInidir",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninifile=E:\\Shared Settings\\winamp.ini\r\n"},
      {u"E:\\Shared Settings\\winamp.ini", "[Winamp]\r\n"}},
     {},
     true,
     PlayerFolder,
     u"E:\\Shared Settings\\winamp.ini",
     true,
     OwnPlugins},
    {"OlderLayoutWithoutPathsIni",
     PlayerFolder,
     {{OwnIni, "[Winamp]\r\nVISDir=C:\\Program Files\\Winamp\\Plugins\\vis\\\r\n"}},
     {},
     false,
     PlayerFolder,
     OwnIni,
     true,
     u"C:\\Program Files\\Winamp\\Plugins\\vis"},
    {"EnvironmentVariableInInidir",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir=%WINAMP_SETTINGS%\\Winamp\r\n"}},
     {{u"WINAMP_SETTINGS", u"F:\\Общие настройки"}},
     true,
     u"F:\\Общие настройки\\Winamp",
     u"F:\\Общие настройки\\Winamp\\winamp.ini",
     false,
     OwnPlugins},
    {"NamesOfPathsIniIgnoreCaseAndOtherSections",
     PlayerFolder,
     {{PathsIni, "[Other]\r\ninidir=D:\\no\r\n[WINAMP]\r\nInIdIr = {26}\\Winamp\\ \r\n"}},
     {},
     true,
     PerUserFolder,
     PerUserIni,
     false,
     OwnPlugins},
    {"AnsiVisDirWithoutUtf8",
     PlayerFolder,
     {{OwnIni, std::string("[Winamp]\r\nVISDir=") + AnsiVisDir + "\r\n"}},
     {},
     false,
     PlayerFolder,
     OwnIni,
     true,
     CyrillicVisFolder},
    {"Utf8ByteOrderMarkMakesVisDirUtf8",
     PlayerFolder,
     {{OwnIni, std::string("\xEF\xBB\xBF[Winamp]\r\nVISDir=") + Utf8VisDir + "\r\n"}},
     {},
     false,
     PlayerFolder,
     OwnIni,
     true,
     CyrillicVisFolder},
    {"MissingVisDir",
     PlayerFolder,
     {{OwnIni, "[Winamp]\r\nutf8=1\r\nskin=Bento\r\n"}},
     {},
     false,
     PlayerFolder,
     OwnIni,
     true,
     OwnPlugins},
    {"EmptyVisDir",
     PlayerFolder,
     {{OwnIni, "[Winamp]\r\nVISDir=\r\n"}},
     {},
     false,
     PlayerFolder,
     OwnIni,
     true,
     OwnPlugins},
    {"RootRelativeVisDirOnThePlayersDrive",
     PlayerFolder,
     {{OwnIni, "[Winamp]\r\nVISDir=\\Vis Plugins\r\n"}},
     {},
     false,
     PlayerFolder,
     OwnIni,
     true,
     u"C:\\Vis Plugins"},
    {"NetworkShare",
     u"\\\\server\\apps\\Winamp\\",
     {{u"\\\\server\\apps\\Winamp\\paths.ini", "[Winamp]\r\ninidir=..\\profile\r\n"}},
     {},
     true,
     u"\\\\server\\apps\\profile",
     u"\\\\server\\apps\\profile\\winamp.ini",
     false,
     u"\\\\server\\apps\\Winamp\\Plugins"},
    {"PercentAndBraceThatNameNothingStayAsTheyAre",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir=100% {mine}{x\r\ninifile=%%{7x}.ini\r\n"}},
     {},
     true,
     u"C:\\Program Files\\Winamp\\100% {mine}{x",
     u"C:\\Program Files\\Winamp\\100% {mine}{x\\%%{7x}.ini",
     false,
     OwnPlugins},
};

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, FindsWhereThePlayerKeepsItsSettings) {
    const LayoutCase& c = GetParam();
    const System system = Around(c.files, c.variables);
    PlayerSettings settings;
    ASSERT_EQ(ResolvePlayerSettings(c.playerFolder, PlatformOf(system), settings),
              SettingsResult::Ok)
        << Show(settings.resultFile.View());
    EXPECT_EQ(settings.pathsIniRead, c.pathsIniRead);
    EXPECT_EQ(Show(settings.settingsFolder.View()), Show(c.settingsFolder));
    EXPECT_EQ(Show(settings.winampIni.View()), Show(c.winampIni));
    EXPECT_EQ(settings.winampIniRead, c.winampIniRead);
    EXPECT_EQ(Show(settings.visFolder.View()), Show(c.visFolder));
    EXPECT_EQ(Show(settings.resultFile.View()), Show(c.winampIni));
}

INSTANTIATE_TEST_SUITE_P(Players, Layout, testing::ValuesIn(LayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PlayerValues, ReadAsThePlayerReadsThem) {
    System system;
    system.files[OwnIni] =
        "[Winamp]\r\nutf8=1\r\nvisplugin_name=vis_\xD0\xBC\xD0\xBE\xD0\xB9.dll\r\n"
        "VisPlugin_Num= 2\r\nvisplugin_autoexec=\"1\"\r\ndisvis=0\r\n"
        "[in_mp3]\r\ndisvis=1\r\n";
    PlayerSettings s;
    ASSERT_EQ(ResolvePlayerSettings(PlayerFolder, PlatformOf(system), s), SettingsResult::Ok);
    EXPECT_TRUE(s.utf8);
    EXPECT_TRUE(s.visPluginName.present);
    EXPECT_EQ(Show(s.visPluginName.value.View()), Show(u"vis_мой.dll"));
    EXPECT_TRUE(s.visPluginNum.present);
    EXPECT_EQ(s.visPluginNum.value, 2);
    EXPECT_TRUE(s.visPluginAutoexec.present);
    EXPECT_EQ(s.visPluginAutoexec.value, 1);
    EXPECT_TRUE(s.disVis.present);
    EXPECT_EQ(s.disVis.value, 0);
    EXPECT_FALSE(s.visDir.present);
}

TEST(PlayerValues, DefaultsWhereTheFileGivesNone) {
    for (const char* file : {static_cast<const char*>("[Winamp]\r\nvisplugin_num=\r\ndisvis\r\n"),
                             static_cast<const char*>(nullptr)}) {
        System system;
        if (file != nullptr) {
            system.files[OwnIni] = file;
        }
        PlayerSettings s;
        ASSERT_EQ(ResolvePlayerSettings(PlayerFolder, PlatformOf(system), s), SettingsResult::Ok);
        EXPECT_EQ(s.winampIniRead, file != nullptr);
        EXPECT_FALSE(s.utf8);
        EXPECT_FALSE(s.visPluginName.present);
        EXPECT_FALSE(s.visPluginNum.present);
        EXPECT_EQ(s.visPluginNum.value, DefaultVisPluginNum);
        EXPECT_FALSE(s.visPluginAutoexec.present);
        EXPECT_EQ(s.visPluginAutoexec.value, DefaultVisPluginAutoexec);
        EXPECT_FALSE(s.disVis.present);
        EXPECT_EQ(s.disVis.value, DefaultDisVis);
    }
}

// ---- input that must give a clear result --------------------------------------------------

struct BadCase {
    const char* name;
    std::u16string playerFolder;
    std::map<std::u16string, std::string> files;
    std::vector<std::u16string> unreadable;
    std::map<std::u16string, std::u16string> variables;
    SettingsResult result;
    std::u16string message;
};

const std::string LongName(300, 'x');
const std::u16string LongFolder(300, u'x');

const BadCase BadCases[] = {
    {"RelativePlayerFolder",
     u"Winamp",
     {},
     {},
     {},
     SettingsResult::BadPlayerFolder,
     u"Winamp: not a full path to the player's folder (C:\\... or \\\\server\\share\\...)"},
    {"PathsIniUnreadable",
     PlayerFolder,
     {},
     {PathsIni},
     {},
     SettingsResult::PathsIniUnreadable,
     u"C:\\Program Files\\Winamp\\paths.ini: cannot be read (error 5)"},
    {"PathsIniUtf16",
     PlayerFolder,
     {{PathsIni, std::string("\xFF\xFE[\0W\0", 6)}},
     {},
     {},
     SettingsResult::PathsIniUtf16,
     u"C:\\Program Files\\Winamp\\paths.ini: UTF-16 text, which is not read here; save it as "
     u"ANSI or UTF-8 text"},
    {"UnknownVariable",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir=%WINAMP_HOME%\\x\r\n"}},
     {},
     {},
     SettingsResult::UnknownVariable,
     u"C:\\Program Files\\Winamp\\paths.ini: inidir uses %WINAMP_HOME%, which is not set"},
    {"UnresolvableFolderNumber",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir={250}\\Winamp\r\n"}},
     {},
     {},
     SettingsResult::UnknownFolder,
     u"C:\\Program Files\\Winamp\\paths.ini: inidir uses {250}, which names no folder on this "
     u"system"},
    {"FolderNumberBeyond32Bits",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninifile={4294967322}\\w.ini\r\n"}},
     {},
     {},
     SettingsResult::UnknownFolder,
     u"C:\\Program Files\\Winamp\\paths.ini: inifile uses {4294967322}, which names no folder on "
     u"this system"},
    {"InidirTooLong",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir=" + LongName + "\r\n"}},
     {},
     {},
     SettingsResult::PathTooLong,
     u"C:\\Program Files\\Winamp\\paths.ini: inidir gives more than 259 characters, more than a "
     u"path may have"},
    {"VariableTooLong",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir=%LONG%\r\n"}},
     {},
     {{u"LONG", u"C:\\" + LongFolder}},
     SettingsResult::PathTooLong,
     u"C:\\Program Files\\Winamp\\paths.ini: inidir gives more than 259 characters, more than a "
     u"path may have"},
    {"SettingsFileTooLong",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir=C:\\" + std::string(250, 's') + "\r\n"}},
     {},
     {},
     SettingsResult::PathTooLong,
     u"C:\\" + std::u16string(250, u's') +
         u": more than 259 characters, more than a path may have"},
    {"VisDirTooLong",
     PlayerFolder,
     {{OwnIni, "[Winamp]\r\nVISDir=" + LongName + "\r\n"}},
     {},
     {},
     SettingsResult::PathTooLong,
     u"C:\\Program Files\\Winamp\\winamp.ini: VISDir gives more than 259 characters, more than a "
     u"path may have"},
    {"WinampIniUnreadable",
     PlayerFolder,
     {},
     {OwnIni},
     {},
     SettingsResult::WinampIniUnreadable,
     u"C:\\Program Files\\Winamp\\winamp.ini: cannot be read (error 5)"},
    {"WinampIniUtf16",
     PlayerFolder,
     {{OwnIni, std::string("\xFE\xFF\0[\0W", 6)}},
     {},
     {},
     SettingsResult::WinampIniUtf16,
     u"C:\\Program Files\\Winamp\\winamp.ini: UTF-16 text, which is not read here; save it as "
     u"ANSI or UTF-8 text"},
    {"VisDirNotUtf8",
     PlayerFolder,
     {{OwnIni, "[Winamp]\r\nutf8=1\r\nVISDir=D:\\\xC0\xAF\r\n"}},
     {},
     {},
     SettingsResult::NotUtf8,
     u"C:\\Program Files\\Winamp\\winamp.ini: VISDir is not UTF-8 text, though the file says it "
     u"is (utf8=1)"},
    {"VisDirNotAnsi",
     PlayerFolder,
     {{OwnIni, "[Winamp]\r\nVISDir=D:\\\x98\r\n"}},
     {},
     {},
     SettingsResult::NotAnsi,
     u"C:\\Program Files\\Winamp\\winamp.ini: VISDir is not text in the system's code page"},
};

class BadInput : public testing::TestWithParam<BadCase> {};

TEST_P(BadInput, GivesAClearResult) {
    const BadCase& c = GetParam();
    const System system = Around(c.files, c.variables, c.unreadable);
    PlayerSettings settings;
    EXPECT_EQ(ResolvePlayerSettings(c.playerFolder, PlatformOf(system), settings), c.result);
    EXPECT_EQ(settings.result, c.result);
    char16_t message[400];
    const std::size_t length = DescribeSettingsResult(settings, message, std::size(message));
    EXPECT_EQ(Show({message, length}), Show(c.message));
}

INSTANTIATE_TEST_SUITE_P(Players, BadInput, testing::ValuesIn(BadCases),
                         [](const testing::TestParamInfo<BadCase>& info) {
                             return std::string(info.param.name);
                         });

// The installer's Russian pages say the same in Russian.
TEST(Descriptions, InRussian) {
    const System system =
        Around({{PathsIni, "[Winamp]\r\ninidir=%WINAMP_HOME%\\Profile\r\n"}}, {}, {});
    PlayerSettings settings;
    ASSERT_EQ(ResolvePlayerSettings(PlayerFolder, PlatformOf(system), settings),
              SettingsResult::UnknownVariable);
    char16_t message[400];
    const std::size_t length =
        DescribeSettingsResult(settings, message, std::size(message), SettingsLanguage::Russian);
    EXPECT_EQ(Show({message, length}),
              Show(u"C:\\Program Files\\Winamp\\paths.ini: inidir использует %WINAMP_HOME%, а "
                   u"такая переменная не задана"));
}

TEST(Descriptions, CutToTheBuffer) {
    System system;
    PlayerSettings settings;
    ResolvePlayerSettings(u"Winamp", PlatformOf(system), settings);
    char16_t message[8];
    EXPECT_EQ(DescribeSettingsResult(settings, message, std::size(message)), 7u);
    EXPECT_EQ(Show(message), Show(u"Winamp:"));
}

// ---- paths ---------------------------------------------------------------------------------

struct PathCase {
    const char* name;
    std::u16string base;
    std::u16string path;
    PathResult result;
    std::u16string full;
};

const PathCase PathCases[] = {
    {"Relative", u"C:\\p", u"sub", PathResult::Done, u"C:\\p\\sub"},
    {"Dot", u"C:\\p", u".\\Profile", PathResult::Done, u"C:\\p\\Profile"},
    {"DotDot", u"C:\\p\\a", u"..\\b", PathResult::Done, u"C:\\p\\b"},
    {"DotDotStopsAtTheRoot", u"C:\\p", u"..\\..\\..\\x", PathResult::Done, u"C:\\x"},
    {"RootRelative", u"C:\\p", u"\\x", PathResult::Done, u"C:\\x"},
    {"DriveRelativeOnTheBasesDrive", u"C:\\p", u"c:x", PathResult::Done, u"C:\\p\\x"},
    {"DriveRelativeElsewhere", u"C:\\p", u"D:x", PathResult::Done, u"D:\\x"},
    {"SlashesAndDoubledSeparators", u"C:\\p", u"D:/a//b/", PathResult::Done, u"D:\\a\\b"},
    {"Full", u"C:\\p", u"E:\\Музыка с пробелами\\", PathResult::Done, u"E:\\Музыка с пробелами"},
    {"ShareDotDot", u"\\\\srv\\share\\p", u"..\\..\\x", PathResult::Done, u"\\\\srv\\share\\x"},
    {"ShareRootRelative", u"\\\\srv\\share\\p", u"\\x", PathResult::Done, u"\\\\srv\\share\\x"},
    {"DriveRoot", u"C:\\", u"", PathResult::Done, u"C:\\"},
    {"TrailingSeparatorDropped", u"", u"C:\\p\\", PathResult::Done, u"C:\\p"},
    {"RelativeBase", u"p", u"x", PathResult::NotFull, u""},
    {"ShareWithoutAShareName", u"\\\\srv", u"x", PathResult::NotFull, u""},
    {"TooLong", u"C:\\p", std::u16string(300, u'x'), PathResult::TooLong, u""},
    {"DotDotWithinTheLimit", u"C:\\p", std::u16string(200, u'x') + u"\\..\\y", PathResult::Done,
     u"C:\\p\\y"},
};

class FullPath : public testing::TestWithParam<PathCase> {};

TEST_P(FullPath, AsWindowsResolvesIt) {
    const PathCase& c = GetParam();
    PlayerText out;
    EXPECT_EQ(FullPlayerPath(c.base, c.path, out), c.result);
    EXPECT_EQ(Show(out.View()), Show(c.full));
}

INSTANTIATE_TEST_SUITE_P(Paths, FullPath, testing::ValuesIn(PathCases),
                         [](const testing::TestParamInfo<PathCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Paths, Parent) {
    PlayerText out;
    ASSERT_TRUE(ParentOfPlayerPath(u"C:\\p\\UninstWA.exe", out));
    EXPECT_EQ(Show(out.View()), Show(u"C:\\p"));
    ASSERT_TRUE(ParentOfPlayerPath(u"C:\\UninstWA.exe", out));
    EXPECT_EQ(Show(out.View()), Show(u"C:\\"));
    ASSERT_TRUE(ParentOfPlayerPath(u"\\\\srv\\share\\x", out));
    EXPECT_EQ(Show(out.View()), Show(u"\\\\srv\\share"));
    EXPECT_FALSE(ParentOfPlayerPath(u"C:\\", out));
    EXPECT_FALSE(ParentOfPlayerPath(u"UninstWA.exe", out));
}

} // namespace
