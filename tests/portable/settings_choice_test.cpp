// The choice the installer makes in winamp.ini and the one its uninstaller gives back: the four
// lines recorded as they stood, the plug-in chosen, then the record's lines back byte for byte
// while the file still chooses this plug-in, and nothing at all once the user has chosen again.
#include "settings_choice.h"

#include "memory_platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const IniWriter Append = [](void* context, std::string_view piece) {
    static_cast<std::string*>(context)->append(piece);
};

std::string Chosen(const std::string& file) {
    std::string out;
    EXPECT_EQ(MakeChoice(file, Append, &out), IniEditResult::Done);
    EXPECT_LE(out.size(), MadeChoiceSizeBound(file));
    return out;
}

// What the uninstaller writes: the record given back, the section the installer added dropped.
GiveBack GivenBack(const std::string& file, const ChoiceRecord& record, std::string& out) {
    out.clear();
    const GiveBack result = GiveBackChoice(file, record, Append, &out);
    EXPECT_LE(out.size(), GivenBackSizeBound(file, record));
    out.resize(DropAddedSection(out.data(), out.size(), record.sectionAdded));
    return result;
}

struct CycleCase {
    const char* name;
    std::string before;
    std::string chosen; // after the install
};

const CycleCase CycleCases[] = {
    {"PlayersFileWithAnotherPluginChosen",
     "[Winamp]\r\nutf8=1\r\nvisplugin_name=vis_milk2.dll\r\nvisplugin_num=0\r\ndisvis = 1\r\n"
     "\r\n[in_mp3]\r\nvisplugin_name=x\r\n",
     "[Winamp]\r\nutf8=1\r\nvisplugin_name=vis_quorvantis2.dll\r\nvisplugin_num=0\r\n"
     "disvis = 0\r\nvisplugin_autoexec=1\r\n\r\n[in_mp3]\r\nvisplugin_name=x\r\n"},
    {"QuotesBlanksAndUtf8",
     "[Winamp]\r\nutf8=1\r\nvisplugin_name = \"vis_caf\xc3\xa9.dll\"  \r\ndisvis='1'\t\r\n",
     "[Winamp]\r\nutf8=1\r\nvisplugin_name = vis_quorvantis2.dll  \r\ndisvis=0\t\r\n"
     "visplugin_num=0\r\nvisplugin_autoexec=1\r\n"},
    {"CrLineEndsAndAKeyWithoutEquals", "[Winamp]\rvisplugin_name\rvisplugin_num=0\rdisvis=1",
     "[Winamp]\rvisplugin_name=vis_quorvantis2.dll\rvisplugin_num=0\rdisvis=0\r"
     "visplugin_autoexec=1"},
    {"NoSectionAndNoLineEndAtTheEnd", "[in_mp3]\r\nmax_bufsize_k=128",
     "[in_mp3]\r\nmax_bufsize_k=128\r\n[Winamp]\r\nvisplugin_name=vis_quorvantis2.dll\r\n"
     "visplugin_num=0\r\nvisplugin_autoexec=1\r\ndisvis=0"},
    {"NoSectionBehindALineEnd", "[in_mp3]\nmax_bufsize_k=128\n",
     "[in_mp3]\nmax_bufsize_k=128\n[Winamp]\nvisplugin_name=vis_quorvantis2.dll\n"
     "visplugin_num=0\nvisplugin_autoexec=1\ndisvis=0\n"},
    {"NoFileYet", "",
     "[Winamp]\r\nvisplugin_name=vis_quorvantis2.dll\r\nvisplugin_num=0\r\n"
     "visplugin_autoexec=1\r\ndisvis=0\r\n"},
};

class ChoiceCycle : public testing::TestWithParam<CycleCase> {};

TEST_P(ChoiceCycle, IsGivenBackByteForByte) {
    const CycleCase& c = GetParam();
    ChoiceRecord record;
    ASSERT_TRUE(RecordChoice(c.before, record));
    const std::string chosen = Chosen(c.before);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_TRUE(HoldsOurChoice(chosen));
    std::string back;
    ASSERT_EQ(GivenBack(chosen, record, back), GiveBack::Given);
    EXPECT_EQ(back, c.before);
}

INSTANTIATE_TEST_SUITE_P(Installer, ChoiceCycle, testing::ValuesIn(CycleCases),
                         [](const testing::TestParamInfo<CycleCase>& info) {
                             return std::string(info.param.name);
                         });

const std::string PlayerFile = "[Winamp]\r\nutf8=1\r\nvisplugin_name=vis_milk2.dll\r\n"
                               "visplugin_num=0\r\ndisvis=1\r\n";

// The user picked another plug-in in Winamp since: all four keys stay, also those the user did
// not touch, so that the other plug-in starts on play as the user set it.
TEST(ChoiceGivenBack, NotAfterTheUserChoseAgain) {
    ChoiceRecord record;
    ASSERT_TRUE(RecordChoice(PlayerFile, record));
    std::string file = Chosen(PlayerFile);
    file.replace(file.find("vis_quorvantis2.dll"), 19, "vis_avs.dll");
    std::string out = "untouched";
    const std::string before = file;
    EXPECT_EQ(GiveBackChoice(file, record, Append, &out), GiveBack::ChosenAgain);
    EXPECT_EQ(out, "untouched");
    EXPECT_FALSE(HoldsOurChoice(before));
}

// As Windows names files, the player finds the plug-in whatever the case of the name.
TEST(ChoiceGivenBack, WhileTheNameChoosesThePluginInAnyCase) {
    ChoiceRecord record;
    ASSERT_TRUE(RecordChoice(PlayerFile, record));
    std::string file = Chosen(PlayerFile);
    file.replace(file.find("vis_quorvantis2.dll"), 19, "VIS_Quorvantis2.DLL");
    file.replace(file.find("visplugin_autoexec=1"), 20, "visplugin_autoexec=0");
    std::string back;
    ASSERT_EQ(GivenBack(file, record, back), GiveBack::Given);
    EXPECT_EQ(back, PlayerFile);
}

// A section the installer added that the player has written keys into since stays, with them.
TEST(ChoiceGivenBack, KeepsAnAddedSectionThePlayerWroteInto) {
    const std::string before = "[in_mp3]\r\nx=1\r\n";
    ChoiceRecord record;
    ASSERT_TRUE(RecordChoice(before, record));
    EXPECT_EQ(record.sectionAdded, SectionAdded::AfterLineEnd);
    const std::string file = Chosen(before) + "utf8=1\r\n";
    std::string back;
    ASSERT_EQ(GivenBack(file, record, back), GiveBack::Given);
    EXPECT_EQ(back, "[in_mp3]\r\nx=1\r\n[Winamp]\r\nutf8=1\r\n");
}

TEST(ChoiceRecord, RefusesUtf16) {
    const std::string utf16("\xFF\xFE[\0W\0", 6);
    ChoiceRecord record;
    EXPECT_FALSE(RecordChoice(utf16, record));
    ASSERT_TRUE(RecordChoice(PlayerFile, record));
    std::string out;
    EXPECT_EQ(GiveBackChoice(utf16, record, Append, &out), GiveBack::Utf16);
    EXPECT_EQ(out, "");
}

TEST(ChoiceRecord, RefusesALineTheFileCouldNotHold) {
    ChoiceRecord record;
    ASSERT_TRUE(RecordChoice(PlayerFile, record));
    record.line[1] = "visplugin_num=0\r\nvisplugin_autoexec=1";
    std::string out;
    EXPECT_EQ(GiveBackChoice(Chosen(PlayerFile), record, Append, &out), GiveBack::BadRecord);
    EXPECT_EQ(out, "");
}

// The uninstaller's line on the settings, in each language, for each outcome.
struct BackCase {
    const char* name;
    SettingsBack what;
    std::string_view plugin;
    Language language;
    const char* says;
};

const BackCase BackCases[] = {
    {"GivenBackNamesThePlugin", SettingsBack::GivenBack, "vis_milk2.dll", Language::English,
     "Winamp's settings were put back as they were before the install: its visualization plug-in "
     "is vis_milk2.dll again (in C:\\Winamp\\winamp.ini)."},
    {"GivenBackNamesThePluginInRussian", SettingsBack::GivenBack, "vis_milk2.dll",
     Language::Russian,
     "Настройки Winamp возвращены к прежним: снова выбран плагин визуализации vis_milk2.dll "
     "(файл C:\\Winamp\\winamp.ini)."},
    {"GivenBackWithNoneChosenInRussian", SettingsBack::GivenBack, "", Language::Russian,
     "Настройки Winamp возвращены к прежним: плагин визуализации, как и раньше, не выбран (файл "
     "C:\\Winamp\\winamp.ini)."},
    // Bytes of another code page are not shown as if they were letters.
    {"GivenBackANameNotInAscii", SettingsBack::GivenBack, "vis_\xCF\xEB.dll", Language::English,
     "Winamp's settings were put back as they were before the install: the visualization "
     "plug-in chosen before is chosen again (in C:\\Winamp\\winamp.ini)."},
    {"ChosenSinceInRussian", SettingsBack::ChosenSince, "", Language::Russian,
     "Настройки Winamp оставлены как есть: после установки в Winamp выбрали другой плагин "
     "визуализации (файл C:\\Winamp\\winamp.ini)."},
    {"NotChangedInRussian", SettingsBack::NotChanged, "", Language::Russian,
     "Программа установки не меняла настройки Winamp, поэтому возвращать было нечего."},
    {"FileGoneInRussian", SettingsBack::FileGone, "", Language::Russian,
     "Файла настроек Winamp C:\\Winamp\\winamp.ini больше нет, поэтому возвращать было нечего."},
    {"BadRecord", SettingsBack::BadRecord, "", Language::English,
     "Winamp's settings were left as they are: the uninstall entry's record of them is damaged "
     "(in C:\\Winamp\\winamp.ini)."},
};

class SettingsBackLine : public testing::TestWithParam<BackCase> {};

TEST_P(SettingsBackLine, SaysWhatBecameOfTheSettings) {
    const BackCase& c = GetParam();
    char16_t text[1024];
    const std::size_t length =
        DescribeSettingsBack(c.what, c.plugin, u"C:\\Winamp\\winamp.ini", text, 1024, c.language);
    EXPECT_EQ(memoryplatform::Utf8({text, length}), c.says);
}

INSTANTIATE_TEST_SUITE_P(Installer, SettingsBackLine, testing::ValuesIn(BackCases),
                         [](const testing::TestParamInfo<BackCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
