// Where the player lives, from the records its installer leaves: the command line of
// UninstallString parsed as Windows parses one, and the choice between the two records. The
// files that exist are a list here; the registry is read under Wine.
#include "player_location.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using Files = std::set<std::u16string>;

// Checks how the player is found from two texts of the registry, with the file system replaced by
// a set of paths. InFiles answers the code under test when it asks about a file; the set reaches
// it as the untyped context that each call passes along. The comparison is exact, case included,
// so a row must spell a path just as the code will ask for it.
bool InFiles(void* context, const char16_t* path) {
    return static_cast<const Files*>(context)->count(path) != 0;
}

std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        // Every character outside ASCII becomes the same '?', so two different ones would compare
        // equal; the rows therefore need ASCII paths.
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

struct CommandLineCase {
    const char* name;
    std::u16string commandLine;
    Files files;
    bool found;
    std::u16string program;
};

// A quoted program is taken from between its quotes whether or not it exists, so those rows list
// no files. An unquoted one is cut after an .exe that ends a word, and only where that file
// exists. A relative program is refused even in quotes.
const CommandLineCase CommandLineCases[] = {
    {"QuotedAsWinampsInstallerWritesIt",
     u"\"C:\\Program Files\\Winamp\\UninstWA.exe\"",
     {},
     true,
     u"C:\\Program Files\\Winamp\\UninstWA.exe"},
    {"QuotedWithArguments",
     u"  \"C:\\Program Files\\Winamp\\UninstWA.exe\" /S /D=C:\\x",
     {},
     true,
     u"C:\\Program Files\\Winamp\\UninstWA.exe"},
    {"QuotedWithoutItsClosingQuote",
     u"\"C:\\Program Files\\Winamp\\UninstWA.exe",
     {},
     true,
     u"C:\\Program Files\\Winamp\\UninstWA.exe"},
    {"UnquotedWithAnArgumentThatIsAPath",
     u"C:\\p\\UninstWA.exe /LOG=C:\\logs\\u.log",
     {u"C:\\p\\UninstWA.exe"},
     true,
     u"C:\\p\\UninstWA.exe"},
    {"UnquotedWithSpaces",
     u"C:\\Program Files\\Winamp\\UninstWA.exe /S",
     {u"C:\\Program Files\\Winamp\\UninstWA.exe"},
     true,
     u"C:\\Program Files\\Winamp\\UninstWA.exe"},
    {"LongestExistingProgramWins",
     u"C:\\a.exe b\\c.exe /x",
     {u"C:\\a.exe", u"C:\\a.exe b\\c.exe"},
     true,
     u"C:\\a.exe b\\c.exe"},
    {"ShorterOneWhereTheLongerIsNotThere",
     u"C:\\a.exe b\\c.exe /x",
     {u"C:\\a.exe"},
     true,
     u"C:\\a.exe"},
    {"ExeMustEndAWord", u"C:\\a.exex\\UninstWA", {u"C:\\a.exe"}, false, u""},
    {"ExeInAnyCase",
     u"C:\\P\\UNINSTWA.EXE /S",
     {u"C:\\P\\UNINSTWA.EXE"},
     true,
     u"C:\\P\\UNINSTWA.EXE"},
    {"UnquotedProgramThatIsNotThere", u"C:\\p\\UninstWA.exe /S", {}, false, u""},
    {"NoProgram", u"C:\\p\\UninstWA", {u"C:\\p\\UninstWA"}, false, u""},
    {"RelativeProgram", u"\"UninstWA.exe\"", {}, false, u""},
    {"Empty", u"", {}, false, u""},
};

class UninstallString : public testing::TestWithParam<CommandLineCase> {};

TEST_P(UninstallString, RunsTheProgramWindowsRuns) {
    const CommandLineCase& c = GetParam();
    // A copy, because the context is a plain void* and the row is const.
    Files files = c.files;
    PlayerText program;
    EXPECT_EQ(ProgramOfCommandLine(c.commandLine, InFiles, &files, program), c.found);
    // Compared after a refusal too: the program must then be empty.
    EXPECT_EQ(Narrow(program.View()), Narrow(c.program));
}

INSTANTIATE_TEST_SUITE_P(Records, UninstallString, testing::ValuesIn(CommandLineCases),
                         [](const testing::TestParamInfo<CommandLineCase>& info) {
                             return std::string(info.param.name);
                         });

struct LocationCase {
    const char* name;
    // Empty when the registry has no such record; the same goes for the next field.
    std::u16string winampKey;
    std::u16string uninstallString;
    Files files;
    PlayerRecord record;
    std::u16string folder;
    // False when neither folder holds Winamp.exe, even if a record is still reported.
    bool hasPlayer;
};

// The folder expected from this is D:\Winamp, the path without the program's name.
const char16_t Quoted[] = u"\"D:\\Winamp\\UninstWA.exe\"";

// The key wins when its folder holds Winamp.exe, and gives way when only the uninstall string's
// folder does. If neither does, the key's folder is still reported, without a player. A closing
// backslash is dropped, so the expected folder has none.
const LocationCase LocationCases[] = {
    {"WinampKeyFirst",
     u"C:\\Program Files\\Winamp\\",
     Quoted,
     {u"C:\\Program Files\\Winamp\\Winamp.exe", u"D:\\Winamp\\Winamp.exe"},
     PlayerRecord::WinampKey,
     u"C:\\Program Files\\Winamp",
     true},
    {"UninstallStringWithoutTheKey",
     u"",
     Quoted,
     {u"D:\\Winamp\\Winamp.exe"},
     PlayerRecord::UninstallString,
     u"D:\\Winamp",
     true},
    {"StaleKeyGivesWayToTheUninstallString",
     u"C:\\Old Winamp",
     Quoted,
     {u"D:\\Winamp\\Winamp.exe"},
     PlayerRecord::UninstallString,
     u"D:\\Winamp",
     true},
    {"BothStaleTheFirstIsReported",
     u"C:\\Old Winamp",
     Quoted,
     {},
     PlayerRecord::WinampKey,
     u"C:\\Old Winamp",
     false},
    {"RelativeKeyNamesNoFolder", u"Winamp", u"", {}, PlayerRecord::None, u"", false},
    {"NoRecords", u"", u"", {}, PlayerRecord::None, u"", false},
};

class Location : public testing::TestWithParam<LocationCase> {};

TEST_P(Location, TakesTheRecordThatNamesThePlayer) {
    const LocationCase& c = GetParam();
    Files files = c.files;
    PlayerLocation location;
    LocatePlayer(c.winampKey, c.uninstallString, InFiles, &files, location);
    EXPECT_EQ(location.record, c.record);
    EXPECT_EQ(Narrow(location.folder.View()), Narrow(c.folder));
    EXPECT_EQ(location.hasPlayer, c.hasPlayer);
}

INSTANTIATE_TEST_SUITE_P(Records, Location, testing::ValuesIn(LocationCases),
                         [](const testing::TestParamInfo<LocationCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
