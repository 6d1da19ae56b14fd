// The settings editor against winamp.ini files as players and users leave them, and against the
// files where a byte-by-byte reading of lines and names differs from the profile functions'
// (CR line ends, "[Winamp]x]", a NUL in a key, a key without '='): each case gives the file,
// the edits and the whole file expected afterwards, written out by hand.
#include "winamp_ini.h"

#include "profile_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Runs EditIniSection and FindEmptyIniSection on files held in memory and compares the results
// byte for byte. Edit is the shared way in: it always edits the section "Winamp", gathers the
// written pieces into one string and turns a refusal into an empty optional. The table EditCases
// feeds one parameterized test with accepted edits. The separate tests after it cover undoing an
// edit, finding an emptied section, and input that must be refused. The tests share nothing but
// constant data, so they can run in any order.
constexpr bool Removed = true;

// The whole edited file, or nothing when the editor refuses.
std::optional<std::string> Edit(std::string_view text, const std::vector<IniEdit>& edits) {
    std::string out;
    // The lambda captures nothing, so the output string has to reach it through the context
    // pointer, which is the &out given to EditIniSection below. Pieces are appended in the order
    // they arrive, so the editor must write the file from front to back.
    const IniWriter append = [](void* context, std::string_view piece) {
        static_cast<std::string*>(context)->append(piece);
    };
    if (EditIniSection(text, "Winamp", edits.data(), edits.size(), append, &out) !=
        IniEditResult::Done) {
        // A refusal has to be decided before the first piece is written, since a caller that
        // streams to disk could not take a piece back. This is EXPECT and not ASSERT because
        // ASSERT returns without a value, which does not compile in a function returning an
        // optional.
        EXPECT_TRUE(out.empty()) << "a refused edit wrote something";
        return std::nullopt;
    }
    return out;
}

// What the installer sets, in its order.
const std::vector<IniEdit> PluginChosen = {
    {"visplugin_name", "vis_quorvantis2.dll"},
    {"visplugin_num", "0"},
    {"visplugin_autoexec", "1"},
    {"disvis", "0"},
};

// A player's file: CRLF, blank lines between sections, a comment, bytes of Windows-1251 and of
// UTF-8 in values, and no line end after the last line.
const char RealFile[] = "[Winamp]\r\n"
                        "utf8=1\r\n"
                        "skin=Big Bento\r\n"
                        "; chosen by hand\r\n"
                        "visplugin_name=vis_milk2.dll\r\n"
                        "DisVis = 1\r\n"
                        "  spaced key  =  spaced value  \r\n"
                        "title=\xcf\xf0\xe8\xe2\xe5\xf2\r\n"
                        "\r\n"
                        "[in_mp3]\r\n"
                        "visplugin_name=not this section\r\n"
                        "max_bufsize_k=128\r\n"
                        "\r\n"
                        "[gen_ml]\r\n"
                        "path=C:\\\xd0\x9c\xd1\x83\xd0\xb7\xd1\x8b\xd0\xba\xd0\xb0";
// Two keys are already in the section, so only their values change: "DisVis = 1" becomes "DisVis =
// 0" with its spelling and blanks kept. The two missing keys go in after title, the section's last
// key line, in the order of the edits and before the blank line. The visplugin_name under [in_mp3]
// stays as it was, and the last line still has no line end.
const char RealFileChosen[] = "[Winamp]\r\n"
                              "utf8=1\r\n"
                              "skin=Big Bento\r\n"
                              "; chosen by hand\r\n"
                              "visplugin_name=vis_quorvantis2.dll\r\n"
                              "DisVis = 0\r\n"
                              "  spaced key  =  spaced value  \r\n"
                              "title=\xcf\xf0\xe8\xe2\xe5\xf2\r\n"
                              "visplugin_num=0\r\n"
                              "visplugin_autoexec=1\r\n"
                              "\r\n"
                              "[in_mp3]\r\n"
                              "visplugin_name=not this section\r\n"
                              "max_bufsize_k=128\r\n"
                              "\r\n"
                              "[gen_ml]\r\n"
                              "path=C:\\\xd0\x9c\xd1\x83\xd0\xb7\xd1\x8b\xd0\xba\xd0\xb0";

struct EditCase {
    // Becomes part of the test's name, so it must be unique in the table and use only characters
    // googletest accepts there.
    const char* name;
    // A plain literal converts only up to its first NUL. A file with a NUL inside must be built
    // with its length, as KeyEndsAtANul does with 24 bytes: 10 for the header line and 14 for the
    // key line.
    std::string before;
    // Order matters for keys the section lacks: their lines are added in this order.
    std::vector<IniEdit> edits;
    std::string after;
};

// Some results need a second look. "[Winamp]x]" names the section "Winamp]x", so Winamp counts as
// missing and is added at the end. " disvis " without '=' already counts as the key and becomes "
// disvis=0 ", while the later disvis=1 stays. A new section after "x=1" with no line end first
// gets one, and the file again ends without one. Values are quoted only if blanks or a matching
// pair of quotes would be lost on reading, so "x' and a single " stay bare.
const EditCase EditCases[] = {
    {"PlayersFileKeepsEveryOtherByte", RealFile, PluginChosen, RealFileChosen},
    {"SectionLastInFileStaysWithoutFinalLineEnd",
     "[in_mp3]\r\nx=1\r\n[Winamp]\r\nskin=Bento",
     {{"disvis", "0"}},
     "[in_mp3]\r\nx=1\r\n[Winamp]\r\nskin=Bento\r\ndisvis=0"},
    {"LfFileGetsLfLines",
     "[Winamp]\nskin=Bento\n",
     {{"visplugin_num", "0"}},
     "[Winamp]\nskin=Bento\nvisplugin_num=0\n"},
    {"MissingSectionAddedAtEnd", "[in_mp3]\r\nx=1", PluginChosen,
     "[in_mp3]\r\nx=1\r\n[Winamp]\r\nvisplugin_name=vis_quorvantis2.dll\r\nvisplugin_num=0\r\n"
     "visplugin_autoexec=1\r\ndisvis=0"},
    {"EmptyFileGetsWindowsLines", "", {{"visplugin_num", "0"}}, "[Winamp]\r\nvisplugin_num=0\r\n"},
    {"SectionAndKeyNamesIgnoreCase",
     "[WINAMP]\r\nVisPlugin_Name=vis_avs.dll\r\n",
     {{"visplugin_name", "vis_quorvantis2.dll"}},
     "[WINAMP]\r\nVisPlugin_Name=vis_quorvantis2.dll\r\n"},
    {"OnlyTheFirstSectionOfTheName",
     "[Winamp]\r\ndisvis=1\r\n[Winamp]\r\ndisvis=1\r\n",
     {{"disvis", "0"}},
     "[Winamp]\r\ndisvis=0\r\n[Winamp]\r\ndisvis=1\r\n"},
    {"OnlyTheFirstLineOfTheKey",
     "[Winamp]\r\ndisvis=1\r\ndisvis=1\r\n",
     {{"disvis", "0"}},
     "[Winamp]\r\ndisvis=0\r\ndisvis=1\r\n"},
    {"LongerKeysAndCommentedKeysAreOtherKeys",
     "[Winamp]\r\nvisplugin_name2=a\r\n;visplugin_name=b\r\n",
     {{"visplugin_name", "vis_quorvantis2.dll"}},
     "[Winamp]\r\nvisplugin_name2=a\r\n;visplugin_name=b\r\nvisplugin_name=vis_quorvantis2."
     "dll\r\n"},
    {"AddedAfterLastKeyBeforeTrailingComment",
     "[Winamp]\r\nskin=Bento\r\n\r\n; input plug-ins\r\n[in_mp3]\r\n",
     {{"disvis", "0"}},
     "[Winamp]\r\nskin=Bento\r\ndisvis=0\r\n\r\n; input plug-ins\r\n[in_mp3]\r\n"},
    {"HeaderAfterUtf8ByteOrderMark",
     "\xEF\xBB\xBF[Winamp]\r\ndisvis=1\r\n",
     {{"disvis", "0"}},
     "\xEF\xBB\xBF[Winamp]\r\ndisvis=0\r\n"},
    {"RemovalTakesEveryLineOfTheKey",
     "[Winamp]\r\nvisplugin_num=0\r\nskin=Bento\r\nVISPLUGIN_NUM = "
     "3\r\n[in_mp3]\r\nvisplugin_num=1",
     {{"visplugin_num", {}, Removed}},
     "[Winamp]\r\nskin=Bento\r\n[in_mp3]\r\nvisplugin_num=1"},
    {"RemovalOfTheLastLineKeepsNoFinalLineEnd",
     "[Winamp]\r\nskin=Bento\r\ndisvis=0",
     {{"disvis", {}, Removed}},
     "[Winamp]\r\nskin=Bento"},
    {"RemovalWithoutTheSectionChangesNothing",
     "[in_mp3]\r\nx=1",
     {{"disvis", {}, Removed}},
     "[in_mp3]\r\nx=1"},
    {"EmptyValue", "[Winamp]\r\nVisDir=C:\\vis\r\n", {{"VisDir", ""}}, "[Winamp]\r\nVisDir=\r\n"},
    // Where the player's reader and a line-by-line reading part ways.
    {"CrOnlyFileGetsCrLines",
     "[Winamp]\rskin=Bento\rdisvis=1\r[in_mp3]\rx=1",
     {{"disvis", "0"}, {"visplugin_num", "0"}},
     "[Winamp]\rskin=Bento\rdisvis=0\rvisplugin_num=0\r[in_mp3]\rx=1"},
    {"MixedLineEndsKeptAndTheOneBeforeCopied",
     "[Winamp]\n\rskin=Bento\r\r\n[in_mp3]\r\n",
     {{"disvis", "0"}},
     "[Winamp]\n\rskin=Bento\rdisvis=0\r\r\n[in_mp3]\r\n"},
    // The file's first line end, a lone CR, before the empty LF line would read as one CRLF.
    {"AddedLineDoesNotRunIntoAnEmptyLineAfterIt",
     "[Winamp]\rskin=Bento\n\n[in_mp3]\r\n",
     {{"disvis", "0"}},
     "[Winamp]\rskin=Bento\ndisvis=0\n\n[in_mp3]\r\n"},
    {"HeaderNameRunsToTheLastBracket",
     "[Winamp]x]\r\ndisvis=1\r\n",
     {{"disvis", "0"}},
     "[Winamp]x]\r\ndisvis=1\r\n[Winamp]\r\ndisvis=0\r\n"},
    {"HeaderWithTextAfterItsBracket",
     "[Winamp] ; main\r\ndisvis=1\r\n",
     {{"disvis", "0"}},
     "[Winamp] ; main\r\ndisvis=0\r\n"},
    {"KeyEndsAtANul",
     std::string("[Winamp]\r\ndisvis\0old=1\r\n", 24),
     {{"disvis", "0"}},
     std::string("[Winamp]\r\ndisvis\0old=0\r\n", 24)},
    {"KeyWithoutEqualsIsTheFirstLineOfItsKey",
     "[Winamp]\r\n disvis \r\ndisvis=1\r\n",
     {{"disvis", "0"}},
     "[Winamp]\r\n disvis=0 \r\ndisvis=1\r\n"},
    {"RemovalTakesKeyLinesWithoutEqualsToo",
     "[Winamp]\r\ndisvis\r\nskin=Bento\r\ndisvis=1\r\n",
     {{"disvis", {}, Removed}},
     "[Winamp]\r\nskin=Bento\r\n"},
    {"ProfileBlanksAroundNamesAndValues",
     "\v[ Winamp ]\x1A\r\n\tdisvis\f=\v1\x1A\r\n",
     {{"disvis", "0"}},
     "\v[ Winamp ]\x1A\r\n\tdisvis\f=\v0\x1A\r\n"},
    {"InvalidHeaderIsAKeyOfTheSectionBefore",
     "[Winamp]\r\n[in_mp3\r\ndisvis=1\r\n",
     {{"disvis", "0"}},
     "[Winamp]\r\n[in_mp3\r\ndisvis=0\r\n"},
    {"ValuesThatWouldBeTrimmedOrUnquotedGoInQuotes",
     "[Winamp]\r\na=1\r\n",
     {{"a", " spaced "}, {"b", "\"quoted\""}, {"c", "'x'"}, {"d", "\"x'"}, {"e", "\""}},
     "[Winamp]\r\na=\" spaced \"\r\nb=\"\"quoted\"\"\r\nc=\"'x'\"\r\nd=\"x'\r\ne=\"\r\n"},
    {"ByteOrderMarkOnlyFile",
     "\xEF\xBB\xBF",
     {{"disvis", "0"}},
     "\xEF\xBB\xBF[Winamp]\r\ndisvis=0\r\n"},
};

class IniEditCase : public testing::TestWithParam<EditCase> {};

TEST_P(IniEditCase, GivesTheExpectedFile) {
    const EditCase& c = GetParam();
    const std::optional<std::string> edited = Edit(c.before, c.edits);
    // Stops here on a refusal, because the next line dereferences the optional.
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(*edited, c.after);
}

INSTANTIATE_TEST_SUITE_P(WinampIni, IniEditCase, testing::ValuesIn(EditCases),
                         [](const testing::TestParamInfo<EditCase>& info) {
                             // Replaces the default numeric suffix, so a failure shows the case by
                             // name.
                             return std::string(info.param.name);
                         });

// The uninstaller's edits after the installer's: the values the file had, or removal of the keys
// it lacked, give back the file byte for byte.
TEST(WinampIni, RestoringThePreviousValuesGivesBackTheFile) {
    const std::optional<std::string> chosen = Edit(RealFile, PluginChosen);
    ASSERT_TRUE(chosen.has_value());
    // The two keys RealFile had get their old values, and the two it lacked are removed. Setting
    // disvis to "1" is enough to bring back "DisVis = 1", since an edit leaves the key's spelling
    // and the blanks around '=' alone.
    const std::vector<IniEdit> restore = {
        {"visplugin_name", "vis_milk2.dll"},
        {"visplugin_num", {}, Removed},
        {"visplugin_autoexec", {}, Removed},
        {"disvis", "1"},
    };
    // An empty optional never equals a string, so a refused restore fails here too.
    EXPECT_EQ(Edit(*chosen, restore), std::string(RealFile));
}

// The section the installer added, empty again once the uninstaller has taken its keys out:
// the header and the blank lines under it, and with noEndBefore the line end it had to add.
TEST(WinampIni, EmptySectionIsFoundWithItsBlankLines) {
    // Both are filled in by the call as byte offsets, with end one past the last byte, hence the
    // end - begin lengths below.
    std::size_t begin = 0, end = 0;
    const std::string_view middle = "[in_mp3]\r\nx=1\r\n[Winamp]\r\n\r\n[gen_ml]\r\n";
    // noEndBefore is true here but has no effect, because another section follows: the range
    // starts at the header itself.
    ASSERT_TRUE(FindEmptyIniSection(middle, "Winamp", true, begin, end));
    EXPECT_EQ(middle.substr(begin, end - begin), "[Winamp]\r\n\r\n");
    const std::string_view last = "[in_mp3]\r\nx=1\r\n[Winamp]\r\n";
    // The section is last in the file, so the line end before it belongs to the range: bytes 13 to
    // 25, against 15 to 25 with noEndBefore false. Cutting that range leaves "x=1" without a line
    // end.
    ASSERT_TRUE(FindEmptyIniSection(last, "Winamp", true, begin, end));
    EXPECT_EQ(last.substr(begin, end - begin), "\r\n[Winamp]\r\n");
    ASSERT_TRUE(FindEmptyIniSection(last, "Winamp", false, begin, end));
    EXPECT_EQ(last.substr(begin, end - begin), "[Winamp]\r\n");
}

TEST(WinampIni, ASectionWithKeysIsNotEmpty) {
    std::size_t begin = 0, end = 0;
    EXPECT_FALSE(FindEmptyIniSection("[Winamp]\r\nskin=x\r\n", "Winamp", false, begin, end));
    EXPECT_FALSE(FindEmptyIniSection("[in_mp3]\r\n", "Winamp", false, begin, end));
    // An empty name does not stand for the lines above the first header.
    EXPECT_FALSE(FindEmptyIniSection("skin=x\r\n", "", false, begin, end));
}

// What the player could not read back as given is refused, the file left alone.
TEST(WinampIni, EditsThatWouldBreakLinesAreRefused) {
    // Written as given, this value would add a second line that sets visplugin_num.
    EXPECT_FALSE(Edit("[Winamp]\r\n", {{"visplugin_name", "a\r\nvisplugin_num=3"}}));
    EXPECT_FALSE(Edit("[Winamp]\r\n", {{"visplugin_name", "a\rb"}}));
    // The explicit length keeps the NUL in the value; a plain literal would end at "a" and be a
    // valid edit.
    EXPECT_FALSE(Edit("[Winamp]\r\n", {{"visplugin_name", std::string_view("a\0b", 3)}}));
    // The next three are bad key names: one would read back as a header, one would split at its
    // own '=' into key a, and one is empty once its blanks are trimmed.
    EXPECT_FALSE(Edit("[Winamp]\r\n", {{"[Winamp]", "1"}}));
    EXPECT_FALSE(Edit("[Winamp]\r\n", {{"a=b", "1"}}));
    EXPECT_FALSE(Edit("[Winamp]\r\n", {{" ", "1"}}));
    EXPECT_FALSE(Edit("[Winamp]\r\n", {{"disvis", "disvis=1\r\nx=1", false, true}}));
    EXPECT_FALSE(Edit("[Winamp]\r\n", {{"disvis", " ", false, true}}));
    const IniEdit edit{"disvis", "0"};
    // Edit always passes "Winamp", so bad section names need direct calls. The writer drops its
    // input and never touches the null context.
    const IniWriter ignore = [](void*, std::string_view) {};
    EXPECT_EQ(EditIniSection("", "a\nb", &edit, 1, ignore, nullptr), IniEditResult::BadEdit);
    EXPECT_EQ(EditIniSection("", "", &edit, 1, ignore, nullptr), IniEditResult::BadEdit);
}

TEST(WinampIni, Utf16FilesAreRefused) {
    // Little-endian first, then big-endian, each a byte order mark and "[W". The length of 6 is
    // needed because every second byte of the text is NUL. A UTF-8 mark, by contrast, is accepted
    // in the table above.
    EXPECT_FALSE(Edit(std::string("\xFF\xFE[\0W\0", 6), PluginChosen));
    EXPECT_FALSE(Edit(std::string("\xFE\xFF\0[\0W", 6), PluginChosen));
}

TEST(WinampIni, TooManyEditsAreRefused) {
    // One more than MaxIniEdits, the shortest list that is over the limit.
    const std::vector<IniEdit> many(MaxIniEdits + 1, IniEdit{"disvis", "0"});
    EXPECT_FALSE(Edit("[Winamp]\r\n", many));
}

} // namespace
