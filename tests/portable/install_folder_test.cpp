// The installer's /D= and the uninstaller's /ENTRY=, read from whole command lines as Windows
// hands them over: each form NSIS takes or drops, worked out from how NSIS parses its line.
#include "install_folder.h"

#include "memory_platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using memoryplatform::Show;

// Feeds whole command lines to the option readers and checks what each takes, refuses or
// overlooks. FindFolderOption sorts the /D= text into a FolderForm, and DescribeFolderOption turns
// that result into the message for the user, so the message tests parse a line first. EntryOption,
// HasOption and ForbiddenCharacterIn are checked on plain text by their own tables and tests.
struct FolderCase {
    const char* name;
    std::u16string line;
    FolderForm form;
    std::u16string folder; // Taken: the folder; otherwise what the option gave
};

const FolderCase FolderCases[] = {
    {"NoOption", u"setup.exe /S", FolderForm::NotGiven, u""},
    {"LastWithSpacesUnquoted", u"\"C:\\Downloads\\setup.exe\" /S /D=C:\\Program Files\\Winamp",
     FolderForm::Taken, u"C:\\Program Files\\Winamp"},
    {"TrailingBackslashDropped", u"setup.exe /S /D=C:\\Winamp\\", FolderForm::Taken, u"C:\\Winamp"},
    {"CyrillicFolder", u"setup.exe /D=D:\\Музыка\\Мой Winamp", FolderForm::Taken,
     u"D:\\Музыка\\Мой Winamp"},
    {"NetworkShareFolder", u"setup.exe /S /D=\\\\server\\apps\\Winamp", FolderForm::Taken,
     u"\\\\server\\apps\\Winamp"},
    {"FolderQuotedAfterTheOption", u"setup.exe /S /D=\"C:\\WA2\"", FolderForm::Quoted,
     u"\"C:\\WA2\""},
    {"OptionQuotedWhole", u"setup.exe /S \"/D=C:\\a b\"", FolderForm::Quoted, u"/D=C:\\a b"},
    {"Relative", u"setup.exe /S /D=WA2", FolderForm::Relative, u"WA2"},
    {"ForwardSlashes", u"setup.exe /S /D=C:/WA2", FolderForm::ForwardSlashes, u"C:/WA2"},
    {"OptionsAfterIt", u"setup.exe /D=C:\\WA2 /S", FolderForm::NotLast, u"C:\\WA2 /S"},
    {"DriveRoot", u"setup.exe /S /D=C:\\", FolderForm::DriveRoot, u"C:\\"},
    {"ShareRoot", u"setup.exe /S /D=\\\\server\\apps", FolderForm::DriveRoot, u"\\\\server\\apps"},
    {"Lowercase", u"setup.exe /S /d=C:\\WA2", FolderForm::Lowercase, u"C:\\WA2"},
    {"Pipe", u"setup.exe /S /D=C:\\a|b", FolderForm::ForbiddenCharacter, u"C:\\a|b"},
    {"TooLong", u"setup.exe /S /D=C:\\" + std::u16string(300, u'x'), FolderForm::TooLong,
     u"C:\\" + std::u16string(300, u'x')},
    // Not an option of its own: NSIS sees neither /S nor /D= in it.
    {"GluedToTheOptionBefore", u"setup.exe /S/D=C:\\WA2", FolderForm::NotGiven, u""},
    {"InTheProgramsQuotedPath", u"\"C:\\a /D=b\\setup.exe\" /S", FolderForm::NotGiven, u""},
};

class FolderOptionCase : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderOptionCase, IsReadAsNsisParsesTheLine) {
    const FolderCase& c = GetParam();
    FolderOption option;
    FindFolderOption(c.line, option);
    EXPECT_EQ(option.form, c.form);
    // A taken folder is read from option.folder, where the closing backslash is already gone; for
    // a refused form option.given holds the text as it stood in the line, such as C:/WA2 with its
    // forward slash.
    EXPECT_EQ(Show(c.form == FolderForm::Taken ? option.folder.View() : option.given),
              Show(c.folder));
}

INSTANTIATE_TEST_SUITE_P(Installer, FolderOptionCase, testing::ValuesIn(FolderCases),
                         [](const testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.name);
                         });

// Parses the line before describing it, so that the expected sentences rest on what
// FindFolderOption really leaves in the option, not on fields filled in by hand.
std::string Described(const std::u16string& line, Language language = Language::English) {
    FolderOption option;
    FindFolderOption(line, option);
    char16_t text[1024];
    DescribeFolderOption(option, text, 1024, language);
    return memoryplatform::Utf8(text);
}

// Each line names what was given and the form to write instead.
TEST(FolderOptionLine, NamesWhatWasGivenAndHowToWriteIt) {
    EXPECT_EQ(Described(u"setup.exe /S /D=\"C:\\Program Files\\Winamp\""),
              "Setup did not take /D=\"C:\\Program Files\\Winamp\": it is quoted, and Setup takes "
              "/D= only unquoted, even with spaces, as the last option: "
              "/D=C:\\Program Files\\Winamp");
    EXPECT_EQ(Described(u"setup.exe /S \"/D=C:\\a b\""),
              "Setup did not take \"/D=C:\\a b\": it is quoted, and Setup takes /D= only "
              "unquoted, even with spaces, as the last option: /D=C:\\a b");
    // The corrected form is made from the given one by turning its slashes: C:/WA2 becomes C:\WA2.
    EXPECT_EQ(Described(u"setup.exe /S /D=C:/WA2"),
              "Setup did not take /D=C:/WA2: write the folder with backslashes: /D=C:\\WA2");
    // A tab would be invisible in a message, so the character is named by its code, U+0009. The
    // sentence offers an example path here instead of a corrected one.
    EXPECT_EQ(Described(u"setup.exe /S /D=C:\\a\tb"),
              "Setup did not take /D=C:\\a\tb: it holds the character U+0009, which Windows "
              "forbids in names; give the player's folder as it is named, such as "
              "/D=C:\\Program Files\\Winamp");
    EXPECT_EQ(Described(u"setup.exe /S /D=WA2", Language::Russian),
              "Программа установки не приняла /D=WA2: это не полный путь; укажите папку "
              "проигрывателя полностью, например /D=C:\\Program Files\\Winamp");
    // With no /D= there is nothing to explain, yet the buffer must still be terminated: Described
    // reads it without having set it first.
    EXPECT_EQ(Described(u"setup.exe /S"), "");
}

TEST(FolderOptionLine, SaysWhereWinampExeIsMissing) {
    FolderOption option;
    FindFolderOption(u"setup.exe /S /D=C:\\WA2", option);
    ASSERT_EQ(option.form, FolderForm::Taken);
    // FindFolderOption is given only the line and so cannot tell whether a player is there. The
    // test sets the form itself, after the check above that the folder was taken, because the
    // sentence names that folder.
    option.form = FolderForm::NoPlayer;
    char16_t text[1024];
    DescribeFolderOption(option, text, 1024, Language::English);
    EXPECT_EQ(memoryplatform::Utf8(text),
              "There is no Winamp.exe in C:\\WA2, so Setup did not install there: give the "
              "folder of Winamp.exe with /D=, as the last option, unquoted even with spaces, such "
              "as /D=C:\\Program Files\\Winamp");
}

TEST(EntryOption, IsTheEntryTheUninstallStringNames) {
    // The value ends at the first space after it, so neither /S nor the _?= folder gets into the
    // name.
    EXPECT_EQ(
        Show(EntryOption(u"\"C:\\Winamp\\Plugins\\Quorvantis_vis2-uninstall.exe\" "
                         u"/ENTRY=Quorvantis_vis2-0123456789ABCDEF /S _?=C:\\Winamp\\Plugins")),
        Show(u"Quorvantis_vis2-0123456789ABCDEF"));
    EXPECT_EQ(Show(EntryOption(u"u.exe /S")), Show(u""));
    EXPECT_EQ(Show(EntryOption(u"\"C:\\a /ENTRY=x\\u.exe\" /S")), Show(u""));
}

struct OptionCase {
    const char* name;
    std::u16string line;
    bool has; // /NOBANDVIEW
};

// Case does not matter here, unlike /D=, where a lowercase letter is a refused form. The option
// must match as a whole word, so /NOBANDVIEWS is not it, and after /D= the same text belongs to
// the folder.
const OptionCase OptionCases[] = {
    {"GivenBeforeTheFolder", u"setup.exe /S /NOBANDVIEW /D=C:\\Winamp", true},
    {"GivenInLowerCase", u"setup.exe /nobandview /S", true},
    {"NotGiven", u"setup.exe /S /D=C:\\Winamp", false},
    {"PartOfTheFolderAfterD", u"setup.exe /S /D=C:\\My Apps /NOBANDVIEW", false},
    {"InTheProgramsQuotedPath", u"\"C:\\a /NOBANDVIEW\\setup.exe\" /S", false},
    {"QuotedAsNsisTakesOptions", u"setup.exe \"/NOBANDVIEW\" /S", true},
    {"LongerOption", u"setup.exe /NOBANDVIEWS", false},
};

class CommandLineOption : public testing::TestWithParam<OptionCase> {};

TEST_P(CommandLineOption, IsFoundOnlyAmongTheOptionsBeforeTheFolder) {
    EXPECT_EQ(HasOption(GetParam().line, u"/NOBANDVIEW"), GetParam().has);
}

INSTANTIATE_TEST_SUITE_P(Installer, CommandLineOption, testing::ValuesIn(OptionCases),
                         [](const testing::TestParamInfo<OptionCase>& info) {
                             return std::string(info.param.name);
                         });

struct CharacterCase {
    const char* name;
    std::u16string path;
    char16_t forbidden;
};

// One colon is allowed, right after a drive letter: in C:\Winamp\winamp.ini:hidden the second is
// reported, and in a share path, which has no drive, the first already is.
const CharacterCase CharacterCases[] = {
    {"PlainPath", u"C:\\Program Files\\Winamp\\winamp.ini", 0},
    {"ShareAndCyrillic", u"\\\\server\\музыка\\Winamp", 0},
    {"Quote", u"C:\\H3\\victim.bat\", w \"Winamp\"", u'"'},
    {"LessThan", u"C:\\a<b", u'<'},
    {"GreaterThan", u"C:\\a>b", u'>'},
    {"Pipe", u"C:\\a|b", u'|'},
    {"Star", u"C:\\a*", u'*'},
    {"QuestionMark", u"C:\\a?", u'?'},
    {"Tab", u"C:\\a\tb", u'\t'},
    {"ColonOfAStream", u"C:\\Winamp\\winamp.ini:hidden", u':'},
    {"ColonInAShare", u"\\\\server\\a:b", u':'},
};

class ForbiddenCharacter : public testing::TestWithParam<CharacterCase> {};

TEST_P(ForbiddenCharacter, IsFoundAnywhereButInADrive) {
    EXPECT_EQ(ForbiddenCharacterIn(GetParam().path), GetParam().forbidden);
}

INSTANTIATE_TEST_SUITE_P(Installer, ForbiddenCharacter, testing::ValuesIn(CharacterCases),
                         [](const testing::TestParamInfo<CharacterCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
