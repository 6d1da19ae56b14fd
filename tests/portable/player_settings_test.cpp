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
    std::string out(3 * text.size() + 1, '\0');
    out.resize(Utf8OfText(text, out.data(), out.size()));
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
        "VisPlugin_Num= 2\r\nvisplugin_autoexec=\"1\"\r\ndisvis=0\r\nvisplugin_priority=4\r\n"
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
    EXPECT_TRUE(s.visPluginPriority.present);
    EXPECT_EQ(s.visPluginPriority.value, 4);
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
        EXPECT_FALSE(s.visPluginPriority.present);
        EXPECT_EQ(s.visPluginPriority.value, DefaultVisPluginPriority);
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
    std::u16string russian; // the message in Russian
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
     u"Winamp: not a full path to the player's folder (C:\\... or \\\\server\\share\\...)",
     u"Winamp: не полный путь к папке проигрывателя (C:\\... или \\\\server\\share\\...)"},
    {"PathsIniUnreadable",
     PlayerFolder,
     {},
     {PathsIni},
     {},
     SettingsResult::PathsIniUnreadable,
     u"C:\\Program Files\\Winamp\\paths.ini: cannot be read (error 5)",
     u"C:\\Program Files\\Winamp\\paths.ini: не читается (ошибка 5)"},
    {"PathsIniUtf16",
     PlayerFolder,
     {{PathsIni, std::string("\xFF\xFE[\0W\0", 6)}},
     {},
     {},
     SettingsResult::PathsIniUtf16,
     u"C:\\Program Files\\Winamp\\paths.ini: UTF-16 text, which is not read here; save it as "
     u"ANSI or UTF-8 text",
     u"C:\\Program Files\\Winamp\\paths.ini: текст в UTF-16, который здесь не читается; "
     u"сохраните его как текст ANSI или UTF-8"},
    {"UnknownVariable",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir=%WINAMP_HOME%\\x\r\n"}},
     {},
     {},
     SettingsResult::UnknownVariable,
     u"C:\\Program Files\\Winamp\\paths.ini: inidir uses %WINAMP_HOME%, which is not set",
     u"C:\\Program Files\\Winamp\\paths.ini: inidir использует переменную %WINAMP_HOME%, "
     u"которая не задана"},
    {"UnresolvableFolderNumber",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir={250}\\Winamp\r\n"}},
     {},
     {},
     SettingsResult::UnknownFolder,
     u"C:\\Program Files\\Winamp\\paths.ini: inidir uses {250}, which names no folder on this "
     u"system",
     u"C:\\Program Files\\Winamp\\paths.ini: inidir использует {250}, но такой папки в этой "
     u"системе нет"},
    {"FolderNumberBeyond32Bits",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninifile={4294967322}\\w.ini\r\n"}},
     {},
     {},
     SettingsResult::UnknownFolder,
     u"C:\\Program Files\\Winamp\\paths.ini: inifile uses {4294967322}, which names no folder on "
     u"this system",
     u"C:\\Program Files\\Winamp\\paths.ini: inifile использует {4294967322}, но такой папки в "
     u"этой системе нет"},
    {"InidirTooLong",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir=" + LongName + "\r\n"}},
     {},
     {},
     SettingsResult::PathTooLong,
     u"C:\\Program Files\\Winamp\\paths.ini: inidir gives more than 259 characters, more than a "
     u"path may have",
     u"C:\\Program Files\\Winamp\\paths.ini: inidir даёт больше 259 символов, а путь длиннее "
     u"быть не может"},
    {"VariableTooLong",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir=%LONG%\r\n"}},
     {},
     {{u"LONG", u"C:\\" + LongFolder}},
     SettingsResult::PathTooLong,
     u"C:\\Program Files\\Winamp\\paths.ini: inidir gives more than 259 characters, more than a "
     u"path may have",
     u"C:\\Program Files\\Winamp\\paths.ini: inidir даёт больше 259 символов, а путь длиннее "
     u"быть не может"},
    {"SettingsFileTooLong",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir=C:\\" + std::string(250, 's') + "\r\n"}},
     {},
     {},
     SettingsResult::PathTooLong,
     u"C:\\" + std::u16string(250, u's') + u": more than 259 characters, more than a path may have",
     u"C:\\" + std::u16string(250, u's') + u": больше 259 символов, а путь длиннее быть не может"},
    {"VisDirTooLong",
     PlayerFolder,
     {{OwnIni, "[Winamp]\r\nVISDir=" + LongName + "\r\n"}},
     {},
     {},
     SettingsResult::PathTooLong,
     u"C:\\Program Files\\Winamp\\winamp.ini: VISDir gives more than 259 characters, more than a "
     u"path may have",
     u"C:\\Program Files\\Winamp\\winamp.ini: VISDir даёт больше 259 символов, а путь длиннее "
     u"быть не может"},
    {"WinampIniUnreadable",
     PlayerFolder,
     {},
     {OwnIni},
     {},
     SettingsResult::WinampIniUnreadable,
     u"C:\\Program Files\\Winamp\\winamp.ini: cannot be read (error 5)",
     u"C:\\Program Files\\Winamp\\winamp.ini: не читается (ошибка 5)"},
    {"WinampIniUtf16",
     PlayerFolder,
     {{OwnIni, std::string("\xFE\xFF\0[\0W", 6)}},
     {},
     {},
     SettingsResult::WinampIniUtf16,
     u"C:\\Program Files\\Winamp\\winamp.ini: UTF-16 text, which is not read here; save it as "
     u"ANSI or UTF-8 text",
     u"C:\\Program Files\\Winamp\\winamp.ini: текст в UTF-16, который здесь не читается; "
     u"сохраните его как текст ANSI или UTF-8"},
    {"VisDirNotUtf8",
     PlayerFolder,
     {{OwnIni, "[Winamp]\r\nutf8=1\r\nVISDir=D:\\\xC0\xAF\r\n"}},
     {},
     {},
     SettingsResult::NotUtf8,
     u"C:\\Program Files\\Winamp\\winamp.ini: VISDir is not UTF-8 text, though the file says it "
     u"is (utf8=1)",
     u"C:\\Program Files\\Winamp\\winamp.ini: VISDir не текст в UTF-8, хотя файл говорит, что "
     u"он в UTF-8 (utf8=1)"},
    {"VisDirNotAnsi",
     PlayerFolder,
     {{OwnIni, "[Winamp]\r\nVISDir=D:\\\x98\r\n"}},
     {},
     {},
     SettingsResult::NotAnsi,
     u"C:\\Program Files\\Winamp\\winamp.ini: VISDir is not text in the system's code page",
     u"C:\\Program Files\\Winamp\\winamp.ini: VISDir не текст в кодовой странице системы"},
};

class BadInput : public testing::TestWithParam<BadCase> {};

TEST_P(BadInput, GivesAClearResult) {
    const BadCase& c = GetParam();
    const System system = Around(c.files, c.variables, c.unreadable);
    PlayerSettings settings;
    EXPECT_EQ(ResolvePlayerSettings(c.playerFolder, PlatformOf(system), settings), c.result);
    EXPECT_EQ(settings.result, c.result);
    char16_t message[400];
    std::size_t length = DescribeSettingsResult(settings, message, std::size(message));
    EXPECT_EQ(Show({message, length}), Show(c.message));
    length = DescribeSettingsResult(settings, message, std::size(message), Language::Russian);
    EXPECT_EQ(Show({message, length}), Show(c.russian));
}

INSTANTIATE_TEST_SUITE_P(Players, BadInput, testing::ValuesIn(BadCases),
                         [](const testing::TestParamInfo<BadCase>& info) {
                             return std::string(info.param.name);
                         });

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

TEST(Text, Utf8OfTextWholeCharactersOnly) {
    char out[16];
    EXPECT_EQ(Utf8OfText(u"A\u0436\u20AC\U0001F600", out, sizeof out), 10u);
    EXPECT_STREQ(out, "A\xD0\xB6\xE2\x82\xAC\xF0\x9F\x98\x80");
    // A high surrogate without its low half, and a low one alone.
    EXPECT_EQ(Utf8OfText(u"\xD800x\xDC00", out, sizeof out), 7u);
    EXPECT_STREQ(out, "\xEF\xBF\xBDx\xEF\xBF\xBD");
    // Room for A and ж and the NUL, not for €.
    EXPECT_EQ(Utf8OfText(u"A\u0436\u20AC", out, 5), 3u);
    EXPECT_STREQ(out, "A\xD0\xB6");
    out[0] = 'x';
    EXPECT_EQ(Utf8OfText(u"A", out, 0), 0u);
    EXPECT_EQ(out[0], 'x') << "no room: nothing written";
}

TEST(Paths, SameAsciiFileNameIgnoresTheCaseOfAsciiLettersOnly) {
    EXPECT_TRUE(SameAsciiFileName(u"VIS_Quorvantis2.DLL", u"vis_quorvantis2.dll"));
    EXPECT_TRUE(SameAsciiFileName(u"", u""));
    EXPECT_FALSE(SameAsciiFileName(u"vis_quorvantis2.dll ", u"vis_quorvantis2.dll"));
    EXPECT_FALSE(SameAsciiFileName(u"vis_quorvantis3.dll", u"vis_quorvantis2.dll"));
    // Cyrillic а and Latin a look alike; dotless ı folds onto no ASCII letter here.
    EXPECT_FALSE(SameAsciiFileName(u"vis_quorv\u0430ntis2.dll", u"vis_quorvantis2.dll"));
    EXPECT_FALSE(SameAsciiFileName(u"v\u0131s_quorvantis2.dll", u"vis_quorvantis2.dll"));
    // '?' (0x3F) and DEL (0x7F) lie 0x20 from '_' (0x5F), as case does for letters: no folding.
    EXPECT_FALSE(SameAsciiFileName(u"?", u"_"));
    EXPECT_FALSE(SameAsciiFileName(u"\u007F", u"_"));
}

} // namespace
