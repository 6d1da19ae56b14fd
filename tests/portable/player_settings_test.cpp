// Where the player keeps its settings and lists its vis plug-ins, and what it starts on play,
// for the layouts players have (tests/support/player_layouts.h: per user as Winamp's installer
// sets it up, portable, the older one without paths.ini, each rule of the player's expansion)
// and for the input that must give a clear result instead; each case gives the player's folder,
// the files in it and around it, and what the resolver must find, worked out by hand. The
// platform's part is a table here; the Win32 one is tested under Wine.
#include "memory_platform.h"
#include "player_layouts.h"
#include "player_settings.h"
#include "plugin_choice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace StartsNothing;
using namespace memoryplatform;

// Around uses these two numbers as the keys of System.folders. They are the Windows shell's own
// CSIDL values for the desktop and for the roaming Application Data folder, so they have to stay
// as they are.
constexpr std::int32_t CsidlDesktop = 0;
constexpr std::int32_t CsidlAppData = 26;

// The values Fill puts in place of marks such as <player> and <appdata>. The user's folders hold a
// space and Cyrillic letters, so a layout that leads there also tests non-ASCII paths. The
// expected messages further down spell out C:\Program Files\Winamp as plain text, so a change of
// the player's folder here has to be made there too.
const layouts::Places Places = {"C:\\Program Files\\Winamp", "C:\\",
                                "C:\\Users\\Иван Петров\\AppData\\Roaming",
                                "C:\\Users\\Иван Петров\\Desktop", "C:\\S"};

// Fills in the marks first and converts to UTF-16 after, so "<player>\paths.ini" becomes
// C:\Program Files\Winamp\paths.ini, in the form the resolver's paths have.
std::u16string Filled(const char* text) {
    return layouts::Utf16(layouts::Fill(text, Places));
}

// These three are built at start-up by Filled, and the BadCases table copies them. Objects in one
// source file are initialised in the order they are defined, so they must stay below Places and
// above the tables that use them.
const std::u16string PlayerFolder = Filled("<player>");
const std::u16string PathsIni = Filled("<player>\\paths.ini");
const std::u16string OwnIni = Filled("<player>\\Winamp.ini");

// The system with these files and variables, and the user's Application Data and desktop.
System Around(const std::map<std::u16string, std::string>& files,
              const std::map<std::u16string, std::u16string>& variables = {},
              const std::vector<std::u16string>& unreadable = {}) {
    System system;
    system.files = files;
    // A path listed here fails to read with error 5, as the expected messages show, and it need
    // not be among the files as well. A path in neither list is simply a file that is not there,
    // which the resolver accepts.
    system.unreadable = unreadable;
    for (const auto& [name, value] : variables) {
        // Windows ignores case in the names of environment variables, so the table is keyed by the
        // upper-case name. Two names that differ only in case would share one entry here.
        system.variables[Upper(name)] = value;
    }
    // Both folders are set for each system built here, so a test that needs them missing has to
    // change system.folders afterwards.
    system.folders = {{CsidlAppData, Filled("<appdata>")}, {CsidlDesktop, Filled("<desktop>")}};
    return system;
}

// ---- the layouts players have ---------------------------------------------------------------

class Layout : public testing::TestWithParam<layouts::Layout> {};

// The row's files where it says the player reads them, and what the player finds in them.
TEST_P(Layout, FindsWhatThePlayerFindsAndStarts) {
    const layouts::Layout& row = GetParam();
    std::map<std::u16string, std::string> files;
    // A null pathsIni means that the player has no such file, which is different from an empty
    // one: pathsIniRead is checked against this same condition below.
    if (row.pathsIni != nullptr) {
        // The marks are filled in while the text is still plain, and StoredBytes then turns it
        // into the bytes of the encoding the row names. The other order would have to find the
        // marks inside encoded text.
        files[PathsIni] =
            layouts::StoredBytes(layouts::Fill(row.pathsIni, Places), row.pathsIniStored);
    }
    if (row.settings != nullptr) {
        // The settings are put at the path the row expects. If the resolver looked in another
        // place it would find no file, and the checks on winampIniRead and on the values would
        // fail along with the one on the path.
        files[Filled(row.winampIni)] = layouts::Fill(row.settings, Places);
    }
    if (row.pluginThere) {
        // Only the two letters that begin a Windows executable, since these tests ask whether the
        // file exists and never load it. A row with pluginThere set must also name a plugin,
        // because its path is built from that name.
        files[Filled(row.plugin)] = "MZ";
    }
    std::map<std::u16string, std::u16string> variables;
    if (row.variable != nullptr) {
        // The row gives the variable as NAME=value in one string. The marks are filled in before
        // the split, so the value may contain them, and the split is at the first equals sign, so
        // the value may contain more of those.
        const std::u16string variable = Filled(row.variable);
        const std::size_t equals = variable.find(u'=');
        variables[variable.substr(0, equals)] = variable.substr(equals + 1);
    }
    System system = Around(files, variables);
    PlayerSettings s;
    // ASSERT rather than EXPECT: after a failure the checks below would compare fields that were
    // never worked out. The file and key printed with it show which setting stopped the resolver.
    ASSERT_EQ(ResolvePlayerSettings(PlayerFolder, PlatformOf(system), s), SettingsResult::Ok)
        << Show(s.resultFile.View()) << " " << s.resultKey;
    EXPECT_EQ(s.pathsIniRead, row.pathsIni != nullptr);
    EXPECT_EQ(Show(s.winampIni.path.View()), Show(Filled(row.winampIni)));
    // On success resultFile names Winamp.ini, and it does so even where the row has no such file
    // and winampIniRead is false.
    EXPECT_EQ(Show(s.resultFile.View()), Show(Filled(row.winampIni)));
    EXPECT_EQ(s.winampIniRead, row.settings != nullptr);
    EXPECT_EQ(Show(s.visFolder.path.View()), Show(Filled(row.visFolder)));
    // One flag serves both the settings folder and Winamp.ini, because the file's path is made
    // from the folder's: if inidir is relative, both are. VISDir is a setting of its own and so
    // has its own flag.
    EXPECT_EQ(s.settingsFolder.relative, (row.relative & layouts::SettingsRelative) != 0);
    EXPECT_EQ(s.winampIni.relative, (row.relative & layouts::SettingsRelative) != 0);
    EXPECT_EQ(s.visFolder.relative, (row.relative & layouts::VisRelative) != 0);
    EXPECT_EQ(s.visPluginAutoexec.value, row.autoexec);

    PlayerChoice choice;
    // This works from the settings resolved above, so it must come after them. It asks about the
    // plug-in's file through FileThere, with the system passed along as its context, and so sees
    // the same table of files as the resolver.
    ChoosePlayerPlugin(s, FileThere, &system, choice);
    // Where the row names no plug-in the path must be empty. Where it names one, the path is
    // expected even if the file is missing, so that a message can say which file was looked for.
    EXPECT_EQ(Show(choice.file.path.View()),
              Show(row.plugin != nullptr ? Filled(row.plugin) : u""));
    // The plug-in's path is built on the vis folder and is relative exactly when that folder is.
    // Without a plug-in there is no path, so the flag must be false whatever VISDir holds.
    EXPECT_EQ(choice.file.relative, row.plugin != nullptr && (row.relative & layouts::VisRelative));
    EXPECT_EQ(choice.module, row.module);
    // A set of bits, one for each reason why nothing would start. The whole set is compared, so a
    // reason too many fails the row as surely as one too few.
    EXPECT_EQ(choice.reasons, row.nothing);
}

INSTANTIATE_TEST_SUITE_P(Players, Layout, testing::ValuesIn(layouts::Layouts()),
                         [](const testing::TestParamInfo<layouts::Layout>& info) {
                             // GoogleTest makes the test's name from this, so each row's name must
                             // be unique in its table and consist of ASCII letters and digits. The
                             // other suites below name their rows in the same way.
                             return std::string(info.param.name);
                         });

// A relative path keeps the player's own value beside where it leads from the player's folder.
TEST(Layouts, RelativePathsKeepThePlayersValue) {
    // The second file can be found only if .\Profile is taken from the player's folder, giving
    // C:\Program Files\Winamp\Profile. VISDir is read from that file, so the last two checks
    // depend on the first step having worked.
    System system =
        Around({{PathsIni, "[Winamp]\r\ninidir=.\\Profile\r\n"},
                {Filled("<player>\\Profile\\Winamp.ini"), "[Winamp]\r\nVISDir=vis\r\n"}});
    PlayerSettings s;
    ASSERT_EQ(ResolvePlayerSettings(PlayerFolder, PlatformOf(system), s), SettingsResult::Ok);
    // given keeps what the user wrote, while path holds where it leads. For Winamp.ini, given is
    // the relative folder with the file's name added, still relative.
    EXPECT_EQ(Show(s.settingsFolder.given.View()), Show(u".\\Profile"));
    EXPECT_EQ(Show(s.winampIni.given.View()), Show(u".\\Profile\\Winamp.ini"));
    EXPECT_EQ(Show(s.visFolder.given.View()), Show(u"vis"));
    EXPECT_EQ(Show(s.visDir.value.View()), Show(u"vis"));
}

// A player on a network share: its root, for WINAMP_ROOT_DIR, is the share.
TEST(Layouts, PlayerOnANetworkShare) {
    // %WINAMP_ROOT_DIR% becomes \\server\apps, so inidir is \\server\apps\profile, which lies
    // beside the player's folder and not in it.
    System system = Around({{u"\\\\server\\apps\\Winamp\\paths.ini",
                             "[Winamp]\r\ninidir=%WINAMP_ROOT_DIR%\\profile\r\n"}});
    PlayerSettings s;
    // The folder is passed with a separator at its end, and playerFolder must come back without
    // it, so that names can be added with exactly one separator.
    ASSERT_EQ(ResolvePlayerSettings(u"\\\\server\\apps\\Winamp\\", PlatformOf(system), s),
              SettingsResult::Ok);
    EXPECT_EQ(Show(s.playerFolder.View()), Show(u"\\\\server\\apps\\Winamp"));
    EXPECT_EQ(Show(s.winampIni.path.View()), Show(u"\\\\server\\apps\\profile\\Winamp.ini"));
    // Without VISDir the plug-ins are in Plugins under the player's folder, and moving the
    // settings with inidir does not move them.
    EXPECT_EQ(Show(s.visFolder.path.View()), Show(u"\\\\server\\apps\\Winamp\\Plugins"));
}

// The player sets its two variables itself, over whatever the environment held.
TEST(Layouts, ThePlayersVariablesOverTheEnvironments) {
    // If the environment's value won, the settings would be looked for under D:\elsewhere\Profile.
    // The expected path is under the player's own folder.
    System system = Around({{PathsIni, "[Winamp]\r\ninidir=%WINAMP_PROGRAM_DIR%\\Profile\r\n"}},
                           {{u"WINAMP_PROGRAM_DIR", u"D:\\elsewhere"}});
    PlayerSettings s;
    ASSERT_EQ(ResolvePlayerSettings(PlayerFolder, PlatformOf(system), s), SettingsResult::Ok);
    EXPECT_EQ(Show(s.winampIni.path.View()), Show(Filled("<player>\\Profile\\Winamp.ini")));
}

// One file with several things the reading must cope with: a key in mixed case, a space before the
// 2, quotes around the 1, and disvis again in another section. That last one must not replace the
// 0 from [Winamp]. The six bytes in the plug-in's name are UTF-8 for three Cyrillic letters, two
// bytes each.
TEST(PlayerValues, ReadAsThePlayerReadsThem) {
    System system =
        Around({{OwnIni, "[Winamp]\r\nutf8=1\r\nvisplugin_name=vis_\xD0\xBC\xD0\xBE\xD0\xB9.dll\r\n"
                         "VisPlugin_Num= 2\r\nvisplugin_autoexec=\"1\"\r\ndisvis=0\r\n"
                         "visplugin_priority=4\r\n[in_mp3]\r\ndisvis=1\r\n"}});
    PlayerSettings s;
    ASSERT_EQ(ResolvePlayerSettings(PlayerFolder, PlatformOf(system), s), SettingsResult::Ok);
    EXPECT_EQ(s.encoding, TextEncoding::Utf8Line);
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
    // The file has no VISDir, and present says so. It is what tells a value from the file apart
    // from a default.
    EXPECT_FALSE(s.visDir.present);
}

// One byte each: the value as the file gives it beside the byte the player keeps.
TEST(PlayerValues, SwitchesKeptInOneByte) {
    System system = Around({{OwnIni, "[Winamp]\r\nvisplugin_num=-1\r\nvisplugin_autoexec=512\r\n"
                                     "disvis=0x1FF\r\n"}});
    PlayerSettings s;
    ASSERT_EQ(ResolvePlayerSettings(PlayerFolder, PlatformOf(system), s), SettingsResult::Ok);
    // The stored byte is the number's low eight bits: -1 gives 255, 512 (0x200) gives 0, and
    // 0x1FF, which is 511, gives 255. So autoexec=512 counts as off although it is not zero, and
    // given is kept so that a message can quote what the file says.
    EXPECT_EQ(s.visPluginNum.given, -1);
    EXPECT_EQ(s.visPluginNum.value, 255);
    EXPECT_EQ(s.visPluginAutoexec.given, 512);
    EXPECT_EQ(s.visPluginAutoexec.value, 0);
    EXPECT_EQ(s.disVis.given, 511);
    EXPECT_EQ(s.disVis.value, 255);
}

// Three ways to give no value: a key with nothing after the equals sign, a key with no equals
// sign, and no file at all. Each must leave present false and the default in value.
TEST(PlayerValues, DefaultsWhereTheFileGivesNone) {
    // The casts give both items one type. Without them the list would mix a string with nullptr,
    // and the loop could not deduce the type of its elements.
    for (const char* file : {static_cast<const char*>("[Winamp]\r\nvisplugin_num=\r\ndisvis\r\n"),
                             static_cast<const char*>(nullptr)}) {
        System system = Around({});
        if (file != nullptr) {
            system.files[OwnIni] = file;
        }
        PlayerSettings s;
        ASSERT_EQ(ResolvePlayerSettings(PlayerFolder, PlatformOf(system), s), SettingsResult::Ok);
        // A missing Winamp.ini is no error: the result is Ok, and only winampIniRead tells it from
        // an empty file. The encoding is the same in both rounds, as neither has a utf8 line.
        EXPECT_EQ(s.winampIniRead, file != nullptr);
        EXPECT_EQ(s.encoding, TextEncoding::Utf8NoLine);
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
    // Keyed by full path, with the file's raw bytes as the value, so a row can hold bytes that are
    // not valid text.
    std::map<std::u16string, std::string> files;
    std::vector<std::u16string> unreadable;
    // Expected both as the return value and in settings.result, from which the message is made.
    SettingsResult result;
    // Compared in full, so a change in the wording of a message has to be made here and in the
    // Russian text below.
    std::u16string message;
    std::u16string russian; // the message in Russian
};

// Longer by itself than the 259 characters a path may have, whatever folder it is added to.
// Defined above the table because the rows copy it while they are being built.
const std::string LongName(300, 'x');

// The player's folder has 23 characters, so an inidir of 240 fits alone but makes 23 + 1 + 240 =
// 264. The long settings folder has 3 + 250 = 253, which fits until \Winamp.ini adds 11 and makes
// 264; its message therefore names the folder and no key. The UTF-16 row states its length of 6
// because its zero bytes would otherwise end the string early. C0 AF is an overlong form and FF
// never occurs in UTF-8, so both must be refused.
const BadCase BadCases[] = {
    {"RelativePlayerFolder",
     u"Winamp",
     {},
     {},
     SettingsResult::BadPlayerFolder,
     u"Winamp: not a full path to the player's folder (C:\\... or \\\\server\\share\\...)",
     u"Winamp: не полный путь к папке проигрывателя (C:\\... или \\\\server\\share\\...)"},
    {"PathsIniUnreadable",
     PlayerFolder,
     {},
     {PathsIni},
     SettingsResult::PathsIniUnreadable,
     u"C:\\Program Files\\Winamp\\paths.ini: cannot be read (error 5)",
     u"C:\\Program Files\\Winamp\\paths.ini: не читается (ошибка 5)"},
    {"InifileTooLong",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninifile=" + LongName + "\r\n"}},
     {},
     SettingsResult::PathTooLong,
     u"C:\\Program Files\\Winamp\\paths.ini: inifile gives more than 259 characters, more than a "
     u"path may have",
     u"C:\\Program Files\\Winamp\\paths.ini: inifile даёт больше 259 символов, а путь длиннее "
     u"быть не может"},
    // A relative inidir that fits, but not once it is taken from the player's folder.
    {"RelativeInidirTooLongFromThePlayersFolder",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir=" + std::string(240, 'r') + "\r\n"}},
     {},
     SettingsResult::PathTooLong,
     u"C:\\Program Files\\Winamp\\paths.ini: inidir gives more than 259 characters, more than a "
     u"path may have",
     u"C:\\Program Files\\Winamp\\paths.ini: inidir даёт больше 259 символов, а путь длиннее "
     u"быть не может"},
    {"SettingsFileTooLong",
     PlayerFolder,
     {{PathsIni, "[Winamp]\r\ninidir=C:\\" + std::string(250, 's') + "\r\n"}},
     {},
     SettingsResult::PathTooLong,
     u"C:\\" + std::u16string(250, u's') + u": more than 259 characters, more than a path may have",
     u"C:\\" + std::u16string(250, u's') + u": больше 259 символов, а путь длиннее быть не может"},
    {"VisDirTooLong",
     PlayerFolder,
     {{OwnIni, "[Winamp]\r\nVISDir=" + LongName + "\r\n"}},
     {},
     SettingsResult::PathTooLong,
     u"C:\\Program Files\\Winamp\\Winamp.ini: VISDir gives more than 259 characters, more than a "
     u"path may have",
     u"C:\\Program Files\\Winamp\\Winamp.ini: VISDir даёт больше 259 символов, а путь длиннее "
     u"быть не может"},
    {"WinampIniUnreadable",
     PlayerFolder,
     {},
     {OwnIni},
     SettingsResult::WinampIniUnreadable,
     u"C:\\Program Files\\Winamp\\Winamp.ini: cannot be read (error 5)",
     u"C:\\Program Files\\Winamp\\Winamp.ini: не читается (ошибка 5)"},
    {"WinampIniUtf16",
     PlayerFolder,
     {{OwnIni, std::string("\xFE\xFF\0[\0W", 6)}},
     {},
     SettingsResult::WinampIniUtf16,
     u"C:\\Program Files\\Winamp\\Winamp.ini: UTF-16 text, which is not read here; save it as "
     u"ANSI or UTF-8 text",
     u"C:\\Program Files\\Winamp\\Winamp.ini: текст в UTF-16, который здесь не читается; "
     u"сохраните его как текст ANSI или UTF-8"},
    {"VisDirNotUtf8WhereTheFileSaysSo",
     PlayerFolder,
     {{OwnIni, "[Winamp]\r\nutf8=1\r\nVISDir=D:\\\xC0\xAF\r\n"}},
     {},
     SettingsResult::NotUtf8,
     u"C:\\Program Files\\Winamp\\Winamp.ini: VISDir is not UTF-8 text, though Winamp reads it as "
     u"UTF-8: the file says utf8=1",
     u"C:\\Program Files\\Winamp\\Winamp.ini: VISDir не текст в UTF-8, хотя Winamp читает его как "
     u"UTF-8: в файле указано utf8=1"},
    // Windows-1251 bytes in a file without utf8, as an ANSI editor may have left them.
    {"AnsiVisDirWithoutUtf8Line",
     PlayerFolder,
     {{OwnIni, "[Winamp]\r\nVISDir=D:\\\xCF\xEB\xE0\xE3\xE8\xED\xFB\r\n"}},
     {},
     SettingsResult::NotUtf8,
     u"C:\\Program Files\\Winamp\\Winamp.ini: VISDir is not UTF-8 text, though Winamp reads it as "
     u"UTF-8: the file has no utf8 line, which Winamp takes for utf8=1",
     u"C:\\Program Files\\Winamp\\Winamp.ini: VISDir не текст в UTF-8, хотя Winamp читает его как "
     u"UTF-8: в файле нет строки utf8, а это для Winamp значит utf8=1"},
    {"InidirNotUtf8AfterAByteOrderMark",
     PlayerFolder,
     {{PathsIni, "\xEF\xBB\xBF[Winamp]\r\ninidir=D:\\\xFF\r\n"}},
     {},
     SettingsResult::NotUtf8,
     u"C:\\Program Files\\Winamp\\paths.ini: inidir is not UTF-8 text, though Winamp reads it as "
     u"UTF-8: the file starts with a UTF-8 byte order mark",
     u"C:\\Program Files\\Winamp\\paths.ini: inidir не текст в UTF-8, хотя Winamp читает его как "
     u"UTF-8: файл начинается с метки порядка байтов UTF-8"},
    {"VisDirNotAnsi",
     PlayerFolder,
     {{OwnIni, "[Winamp]\r\nutf8=0\r\nVISDir=D:\\\x98\r\n"}},
     {},
     SettingsResult::NotAnsi,
     u"C:\\Program Files\\Winamp\\Winamp.ini: VISDir is not text in the system's code page",
     u"C:\\Program Files\\Winamp\\Winamp.ini: VISDir не текст в кодовой странице системы"},
};

// Adds nothing to the GoogleTest base class: it only gives the table's rows a suite name and a
// parameter type.
class BadInput : public testing::TestWithParam<BadCase> {};

TEST_P(BadInput, GivesAClearResult) {
    const BadCase& c = GetParam();
    System system = Around(c.files, {}, c.unreadable);
    PlayerSettings settings;
    // The returned result and the stored one must agree, because DescribeSettingsResult is given
    // only the settings and works from what is stored there.
    EXPECT_EQ(ResolvePlayerSettings(c.playerFolder, PlatformOf(system), settings), c.result);
    EXPECT_EQ(settings.result, c.result);
    // Must be larger than the longest message in the table, which quotes a folder of 253
    // characters. A smaller buffer would cut the text and the comparison would fail.
    char16_t message[400];
    std::size_t length = DescribeSettingsResult(settings, message, std::size(message));
    EXPECT_EQ(Show({message, length}), Show(c.message));
    length = DescribeSettingsResult(settings, message, std::size(message), Language::Russian);
    EXPECT_EQ(Show({message, length}), Show(c.russian));
    // The note is about relative paths in settings that were resolved. After a failure there must
    // be none, even where the relative inidir was what failed.
    EXPECT_EQ(DescribeSettingsNote(settings, message, std::size(message)), 0u);
}

INSTANTIATE_TEST_SUITE_P(Players, BadInput, testing::ValuesIn(BadCases),
                         [](const testing::TestParamInfo<BadCase>& info) {
                             return std::string(info.param.name);
                         });

// The text of a UTF-16 paths.ini needs memory of the system's; without, it says so.
TEST(BadInput, NoMemoryForAUtf16PathsIni) {
    System system = Around(
        {{PathsIni, layouts::StoredBytes("[Winamp]\r\ninidir=x\r\n", layouts::Stored::Utf16)}});
    // Makes the platform refuse memory. BadCase has no field for this, so the case is a test of
    // its own and not a row of the table.
    system.noRoom = true;
    PlayerSettings s;
    EXPECT_EQ(ResolvePlayerSettings(PlayerFolder, PlatformOf(system), s), SettingsResult::NoMemory);
    char16_t message[200];
    const std::size_t length = DescribeSettingsResult(s, message, std::size(message));
    EXPECT_EQ(Show({message, length}),
              Show(u"C:\\Program Files\\Winamp\\paths.ini: the system has no memory left to read "
                   u"it"));
}

// A big-endian UTF-16 file, with a surrogate pair and a NUL that ends the value as it ends it
// for the profile functions.
TEST(Layouts, BigEndianUtf16PathsIni) {
    const std::u16string text = u"[Winamp]\r\ninidir=C:\\\U0001F3B5 M\0x\r\n";
    // The byte order mark FE FF says that each unit's high byte comes first. The loop writes them
    // in that order, so M, 0x004D, becomes 00 4D. The character beyond U+FFFF is already two units
    // in the string, and each is written in the same way.
    std::string bytes = "\xFE\xFF";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    System system = Around({{PathsIni, bytes}});
    PlayerSettings s;
    ASSERT_EQ(ResolvePlayerSettings(PlayerFolder, PlatformOf(system), s), SettingsResult::Ok);
    EXPECT_EQ(Show(s.winampIni.path.View()), Show(u"C:\\\U0001F3B5 M\\Winamp.ini"));
}

TEST(Descriptions, CutToTheBuffer) {
    // An empty system is enough, since a folder that is not a full path is refused whatever files
    // there are.
    System system;
    PlayerSettings settings;
    ResolvePlayerSettings(u"Winamp", PlatformOf(system), settings);
    char16_t message[8];
    // Room for eight units gives seven characters and the closing NUL. The length returned is that
    // of the text written and not of the whole message, so {message, length} is valid after a cut
    // too.
    EXPECT_EQ(DescribeSettingsResult(settings, message, std::size(message)), 7u);
    EXPECT_EQ(Show(message), Show(u"Winamp:"));
}

// The note on the portable row's relative inidir and VISDir, in both languages.
TEST(Descriptions, NoteOnRelativePaths) {
    System system =
        Around({{PathsIni, "[Winamp]\r\ninidir=.\\Profile\r\n"},
                {Filled("<player>\\Profile\\Winamp.ini"), "[Winamp]\r\nVISDir=vis\r\n"}});
    PlayerSettings s;
    ASSERT_EQ(ResolvePlayerSettings(PlayerFolder, PlatformOf(system), s), SettingsResult::Ok);
    char16_t note[1000];
    std::size_t length = DescribeSettingsNote(s, note, std::size(note));
    // Each relative setting gets its own part, with the file and key it comes from, and the two
    // are joined by a semicolon. The second part names the Winamp.ini that the first one led to.
    EXPECT_EQ(Show({note, length}),
              Show(u"C:\\Program Files\\Winamp\\paths.ini: inidir gives the relative path "
                   u".\\Profile, which Winamp takes from the folder it is started in: "
                   u"C:\\Program Files\\Winamp\\Profile when it is started from its own folder "
                   u"(from a shortcut or from Explorer); C:\\Program Files\\Winamp\\Profile\\"
                   u"Winamp.ini: VISDir gives the relative path vis, which Winamp takes from the "
                   u"folder it is started in: C:\\Program Files\\Winamp\\vis when it is started "
                   u"from its own folder (from a shortcut or from Explorer)"));
    length = DescribeSettingsNote(s, note, std::size(note), Language::Russian);
    EXPECT_EQ(Show({note, length}),
              Show(u"C:\\Program Files\\Winamp\\paths.ini: inidir задаёт относительный путь "
                   u".\\Profile, который Winamp отсчитывает от папки, в которой его запустили: "
                   u"C:\\Program Files\\Winamp\\Profile, если он запущен из своей папки (с ярлыка "
                   u"или из Проводника); C:\\Program Files\\Winamp\\Profile\\Winamp.ini: VISDir "
                   u"задаёт относительный путь vis, который Winamp отсчитывает от папки, в которой "
                   u"его запустили: C:\\Program Files\\Winamp\\vis, если он запущен из своей папки "
                   u"(с ярлыка или из Проводника)"));

    // Resolves into the same s on purpose: the relative marks left by the first player must be
    // cleared, or this one, with a full VISDir and no paths.ini, would still get a note.
    System plain = Around({{OwnIni, "[Winamp]\r\nVISDir=D:\\vis\r\n"}});
    ASSERT_EQ(ResolvePlayerSettings(PlayerFolder, PlatformOf(plain), s), SettingsResult::Ok);
    EXPECT_EQ(DescribeSettingsNote(s, note, std::size(note)), 0u);
}

// ---- the sentences of what the player starts ----------------------------------------------

struct ChoiceSentenceCase {
    const char* name;
    const char* settings; // Winamp.ini beside the player; null: none
    // Puts vis_milk2.dll in the player's Plugins folder, whatever the settings say, so a row that
    // sets it should name that plug-in.
    bool pluginThere;
    // The one reason the sentence is asked for, which must be among those found. Zero asks for the
    // sentence that tells which settings chose the plug-in, and then no reason may have been
    // found.
    std::uint8_t reason;
    // The file name of a plug-in to propose where none is chosen. When it is empty, the sentence
    // speaks of choosing one, or of running the installer.
    std::u16string suggested;
    std::u16string english;
    std::u16string russian;
};

// VISDir of 253 characters, which fits, and a plug-in's name that makes the path too long.
const std::string LongVisDir = "[Winamp]\r\nVISDir=C:\\" + std::string(250, 'v') +
                               "\r\nvisplugin_name=vis_milk2.dll\r\nvisplugin_autoexec=1\r\n";

// Macros and not constants, because the compiler joins neighbouring string literals into one,
// which it cannot do with a variable. They are undefined again after the table.
#define QV_INI u"C:\\Program Files\\Winamp\\Winamp.ini"
#define QV_PAGE u"Options > Preferences > Plug-ins > Visualization"

// The too-long row holds a pointer into LongVisDir, which therefore has to be defined before the
// table and live as long as it. Its path has 253 characters for the folder, 1 for the separator
// and 13 for vis_milk2.dll, which makes 267 against a limit of 259. The 256 row expects both
// numbers in the text, the one in the file and the 0 left of it in one byte.
const ChoiceSentenceCase ChoiceSentenceCases[] = {
    {"AutoexecZero", "[Winamp]\r\nvisplugin_autoexec=0\r\n", false, AutoexecOff, u"",
     u"Winamp starts no visualization plug-in on play (visplugin_autoexec=0 in " QV_INI u"): tick "
     u"\"Autoexe"
     u"cute "
     u"visualiza"
     u"tion "
     u"plug-in "
     u"on "
     u"play\" "
     u"under"
     u" " QV_PAGE u", or, with Winamp closed, set visplugin_autoexec=1 there.",
     u"Winamp не запускает плагин визуализации при проигрывании (visplugin_autoexec=0 в " QV_INI u"): поставьте отметку \"Autoexecute visualization plug-in on play\" в " QV_PAGE u" или закройте Winamp и задайте в этом файле visplugin_autoexec=1."},
    {"Autoexec256", "[Winamp]\r\nvisplugin_autoexec=256\r\n", false, AutoexecOff, u"",
     u"Winamp starts no visualization plug-in on play (visplugin_autoexec=256 in " QV_INI u", "
     u"which "
     u"Winamp "
     u"keeps "
     u"in one "
     u"byte: "
     u"0): "
     u"tick "
     u"\"Autoe"
     u"xecute "
     u"visuali"
     u"zation "
     u"plug-"
     u"in on "
     u"play\" "
     u"under " QV_PAGE u", or, with Winamp closed, set visplugin_autoexec=1 there.",
     u"Winamp не запускает плагин визуализации при проигрывании (visplugin_autoexec=256 "
     u"в"
     u" " QV_INI u", а Winamp хранит его в одном байте: 0): поставьте отметку \"Autoexecute "
     u"visualization "
     u"plug-in on play\" в " QV_PAGE u" или закройте Winamp и задайте в этом файле "
     u"visplugin_autoexec=1."},
    {"AutoexecNotSet", "[Winamp]\r\n", false, AutoexecOff, u"",
     u"Winamp starts no visualization plug-in on play (no visplugin_autoexec in " QV_INI u", and "
     u"Winamp'"
     u"s "
     u"default "
     u"is 0): "
     u"tick "
     u"\"Autoex"
     u"ecute "
     u"visualiz"
     u"ation "
     u"plug-in "
     u"on "
     u"play\" "
     u"under"
     u" " QV_PAGE u", or, with Winamp closed, set visplugin_autoexec=1 there.",
     u"Winamp не запускает плагин визуализации при проигрывании "
     u"(в"
     u" " QV_INI u" нет visplugin_autoexec, а по умолчанию у Winamp 0): поставьте отметку "
     u"\"Autoexecute "
     u"visualization plug-in on play\" в " QV_PAGE u" или закройте Winamp и задайте в этом файле "
     u"visplugin_autoexec=1."},
    // No file to set anything in: one sentence for both reasons, which names what makes it.
    {"NoSettingsFileYet", nullptr, false, AutoexecOff, u"",
     u"Winamp starts no visualization plug-in on play (" QV_INI u" is not there yet: Winamp makes "
     u"it when it first runs, with none chosen): run the plug-in's installer, which makes it, or "
     u"start Winamp, choose a plug-in under " QV_PAGE u" and tick \"Autoexecute visualization "
     u"plug-in on play\".",
     u"Winamp не запускает плагин визуализации при проигрывании (" QV_INI u" ещё нет: Winamp "
     u"создаёт этот файл при первом запуске, и плагин в нём не выбран): запустите установщик "
     u"плагина, который создаст этот файл, или запустите Winamp, выберите плагин "
     u"в " QV_PAGE u" и поставьте отметку \"Autoexecute visualization plug-in on play\"."},
    {"NothingChosen", "[Winamp]\r\nvisplugin_autoexec=1\r\n", false, NoPluginChosen, u"",
     u"No visualization plug-in is chosen in " QV_INI u" (visplugin_name is not set): choose one "
     u"under " QV_PAGE u", or run the plug-in's installer.",
     u"В " QV_INI u" не выбран плагин визуализации (visplugin_name не задан): выберите его "
     u"в " QV_PAGE u" или запустите установщик плагина."},
    {"NothingChosenWithASuggestion", "[Winamp]\r\nvisplugin_autoexec=1\r\n", false, NoPluginChosen,
     u"vis_quorvantis2.dll",
     u"No visualization plug-in is chosen in " QV_INI u" (visplugin_name is not set): choose "
     u"vis_quorvantis2.dll under " QV_PAGE u", or, with Winamp closed, set "
     u"visplugin_name=vis_quorvantis2.dll and visplugin_num=0 there.",
     u"В " QV_INI u" не выбран плагин визуализации (visplugin_name не задан): выберите "
     u"vis_quorvantis2.dll в " QV_PAGE u" или закройте Winamp и задайте в этом файле "
     u"visplugin_name=vis_quorvantis2.dll и visplugin_num=0."},
    {"NothingChosenWithoutASettingsFile", nullptr, false, NoPluginChosen, u"vis_quorvantis2.dll",
     u"Winamp starts no visualization plug-in on play (" QV_INI u" is not there yet: Winamp makes "
     u"it when it first runs, with none chosen): run the plug-in's installer, which makes it, or "
     u"start Winamp, choose vis_quorvantis2.dll under " QV_PAGE u" and tick \"Autoexecute "
     u"visualization plug-in on play\".",
     u"Winamp не запускает плагин визуализации при проигрывании (" QV_INI u" ещё нет: Winamp "
     u"создаёт этот файл при первом запуске, и плагин в нём не выбран): запустите установщик "
     u"плагина, который создаст этот файл, или запустите Winamp, выберите vis_quorvantis2.dll "
     u"в " QV_PAGE u" и поставьте отметку \"Autoexecute visualization plug-in on play\"."},
    {"FileMissing", "[Winamp]\r\nvisplugin_name=vis_gone.dll\r\nvisplugin_autoexec=1\r\n", false,
     PluginFileMissing, u"",
     u"C:\\Program Files\\Winamp\\Plugins\\vis_gone.dll is not there, though visplugin_name "
     u"in " QV_INI u" names it: install the plug-in there, or choose another under " QV_PAGE u".",
     u"Файла C:\\Program Files\\Winamp\\Plugins\\vis_gone.dll нет, хотя его называет "
     u"visplugin_name в " QV_INI u": установите плагин туда или выберите другой в " QV_PAGE u"."},
    {"PathTooLong", LongVisDir.c_str(), false, PluginPathTooLong, u"",
     u"The vis folder C:\\" + std::u16string(250, u'v') +
         u" and visplugin_name=vis_milk2.dll in " QV_INI u" make more than 259 characters, a path "
         u"Winamp cannot load: give VISDir a shorter folder, or the plug-in a shorter name.",
     u"Папка плагинов визуализации C:\\" + std::u16string(250, u'v') +
         u" и visplugin_name=vis_milk2.dll в " QV_INI u" дают больше 259 символов, а такой путь "
         u"Winamp загрузить не может: задайте в VISDir папку покороче или дайте плагину имя "
         u"короче."},
    {"WhatChoseIt", "[Winamp]\r\nvisplugin_name=vis_milk2.dll\r\nvisplugin_autoexec=1\r\n", true, 0,
     u"",
     u"visplugin_name and visplugin_num in " QV_INI u" choose it; choose another under " QV_PAGE,
     u"его выбирают visplugin_name и visplugin_num в " QV_INI u"; другой можно выбрать в " QV_PAGE},
};

#undef QV_INI
#undef QV_PAGE

// Takes a row of settings through both steps, resolving and choosing, so the sentences are tested
// on what those produce and not on structures filled in by hand.
class ChoiceSentence : public testing::TestWithParam<ChoiceSentenceCase> {};

TEST_P(ChoiceSentence, SaysTheSettingItsFileAndWhatToDo) {
    const ChoiceSentenceCase& c = GetParam();
    std::map<std::u16string, std::string> files;
    if (c.settings != nullptr) {
        files[OwnIni] = c.settings;
    }
    if (c.pluginThere) {
        files[Filled("<player>\\Plugins\\vis_milk2.dll")] = "MZ";
    }
    System system = Around(files);
    PlayerSettings s;
    ASSERT_EQ(ResolvePlayerSettings(PlayerFolder, PlatformOf(system), s), SettingsResult::Ok);
    PlayerChoice choice;
    ChoosePlayerPlugin(s, FileThere, &system, choice);
    if (c.reason == 0) {
        EXPECT_EQ(choice.reasons, 0);
    } else {
        // Tests one bit, because a row may have more reasons than the one it asks about. Two rows
        // without a settings file show it: they have the same files, yet one asks about
        // AutoexecOff and the other about NoPluginChosen.
        EXPECT_NE(choice.reasons & c.reason, 0);
    }
    char16_t text[1000];
    // Both languages are written into the same buffer from the same choice. The second call has to
    // start again at the beginning of the buffer, and length must be taken anew from it.
    std::size_t length = DescribePlayerChoice(s, choice, c.reason, c.suggested, text,
                                              std::size(text), Language::English);
    EXPECT_EQ(Show({text, length}), Show(c.english));
    length = DescribePlayerChoice(s, choice, c.reason, c.suggested, text, std::size(text),
                                  Language::Russian);
    EXPECT_EQ(Show({text, length}), Show(c.russian));
}

INSTANTIATE_TEST_SUITE_P(Players, ChoiceSentence, testing::ValuesIn(ChoiceSentenceCases),
                         [](const testing::TestParamInfo<ChoiceSentenceCase>& info) {
                             return std::string(info.param.name);
                         });

// When several reasons hold, the one to settle first is reported. Whether the plug-in's file is
// missing comes after the other two tested here, and an empty set gives 0.
TEST(Choice, FirstReasonInTheirOrder) {
    EXPECT_EQ(FirstReason(0), 0);
    EXPECT_EQ(FirstReason(AutoexecOff | PluginFileMissing), AutoexecOff);
    EXPECT_EQ(FirstReason(PluginPathTooLong | PluginFileMissing), PluginPathTooLong);
}

// ---- paths ---------------------------------------------------------------------------------

struct PathCase {
    const char* name;
    // The folder a relative path is taken from. It may be empty when path is full, but a base that
    // is used must itself be a full path, or the result is NotFull.
    std::u16string base;
    std::u16string path;
    PathResult result;
    // Empty where the result is not Done.
    std::u16string full;
};

// Going up stops at the root, and for a share the root is \\srv\share: from \\srv\share\p, the
// first .. removes p and the second removes nothing. A path such as c:x is taken from the base
// when the drive is the same, in either case of letter, and from the drive's root when it is
// another. A separator at the end is dropped except in C:\, where it is part of the root. With ..
// the name before it is removed, so 200 characters followed by \..\y leave just C:\p\y.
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
    // Compared after a failure as well, so a path that was begun and then refused must not be left
    // in out.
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
    // The four characters take 1, 2, 3 and 4 bytes, which makes 10. The count leaves out the
    // closing NUL, which is there all the same, as the string comparison needs it.
    EXPECT_EQ(Utf8OfText(u"A\u0436\u20AC\U0001F600", out, sizeof out), 10u);
    EXPECT_STREQ(out, "A\xD0\xB6\xE2\x82\xAC\xF0\x9F\x98\x80");
    // A high surrogate without its low half, and a low one alone.
    EXPECT_EQ(Utf8OfText(u"\xD800x\xDC00", out, sizeof out), 7u);
    // Each lone surrogate becomes U+FFFD, three bytes, so the length is 3 + 1 + 3 = 7. The x also
    // ends the first escape in the source: a letter from a to f there would be read as one more
    // hex digit.
    EXPECT_STREQ(out, "\xEF\xBF\xBDx\xEF\xBF\xBD");
    // Room for A and ж and the NUL, not for €.
    EXPECT_EQ(Utf8OfText(u"A\u0436\u20AC", out, 5), 3u);
    // A and ж take 3 bytes and the NUL a fourth, which leaves one of the five unused. The euro
    // sign needs three, so it is left out whole and no part of it is written.
    EXPECT_STREQ(out, "A\xD0\xB6");
    // A known value, to show that with a size of 0 not even the closing NUL is written.
    out[0] = 'x';
    EXPECT_EQ(Utf8OfText(u"A", out, 0), 0u);
    EXPECT_EQ(out[0], 'x') << "no room: nothing written";
}

TEST(Paths, SameAsciiFileNameIgnoresTheCaseOfAsciiLettersOnly) {
    // Only A to Z and a to z are matched across case, and every other character must be identical,
    // including a space at the end. Two empty names are the same, so a caller for whom an empty
    // name means none has to check for that first.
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
