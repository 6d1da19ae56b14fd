// bandview's portable half: the watch of the region from reading to reading, the peak markers,
// and the diagnosis with its sentences. Times are milliseconds from an arbitrary start.
#include "diagnosis.h"
#include "region_watch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RegionWatch, CountsFromTheRegionsAppearanceAndFromEachChange) {
    RegionWatch w;
    BandLevels a = {};
    BandLevels b = {};
    b[7] = 1;
    EXPECT_TRUE(w.NeedsDiagnosis(0)) << "no reading yet: not there";
    w.Update(RegionState::Open, a, 1000);
    EXPECT_FALSE(w.Changing(1000)) << "levels that have just appeared have not changed";
    EXPECT_FALSE(w.NeedsDiagnosis(2999));
    EXPECT_TRUE(w.NeedsDiagnosis(3000)) << "two seconds since it appeared";
    w.Update(RegionState::Open, b, 3500);
    EXPECT_TRUE(w.Changing(3500));
    EXPECT_DOUBLE_EQ(w.UnchangedMs(4000), 500);
    w.Update(RegionState::Open, b, 5499);
    EXPECT_TRUE(w.Changing(5499));
    EXPECT_FALSE(w.Changing(5500)) << "two seconds without a change";
    EXPECT_TRUE(w.NeedsDiagnosis(5500));
    w.Update(RegionState::Missing, a, 6000);
    EXPECT_EQ(w.state(), RegionState::Missing);
    EXPECT_FALSE(w.Changing(6000));
    EXPECT_TRUE(w.NeedsDiagnosis(6000));
    // Back again, with the levels it had: it has not changed since it came back.
    w.Update(RegionState::Open, b, 7000);
    EXPECT_FALSE(w.Changing(7000));
    EXPECT_DOUBLE_EQ(w.UnchangedMs(7100), 100);
}

// Hold 500 ms, then 64 levels a second down, never below the level.
TEST(PeakMarkers, JumpUpHoldThenFallSlowlyToTheLevel) {
    PeakMarkers p;
    BandLevels levels = {};
    levels[3] = 200;
    p.Update(levels, 0);
    EXPECT_DOUBLE_EQ(p.At(3, 0), 200);
    levels[3] = 10;
    p.Update(levels, 400);
    EXPECT_DOUBLE_EQ(p.At(3, 400), 200) << "held";
    EXPECT_DOUBLE_EQ(p.At(3, 1500), 200 - 64) << "a second of falling";
    EXPECT_TRUE(p.AnyFalling(1500));
    EXPECT_DOUBLE_EQ(p.At(3, 4000), 10) << "landed on its level: 200 - 3.5 * 64 is below it";
    EXPECT_FALSE(p.AnyFalling(4000));
    // A level above the falling marker takes it up again, and it holds anew.
    levels[3] = 180;
    p.Update(levels, 4500);
    EXPECT_DOUBLE_EQ(p.At(3, 4900), 180);
    EXPECT_DOUBLE_EQ(p.At(4, 4900), 0) << "the other bands stay where they were";
}

// ---- the diagnosis ------------------------------------------------------------------------

PlayerText Text(std::u16string_view text) {
    PlayerText t;
    t.Set(text);
    return t;
}

PlayerPath Path(std::u16string_view full) {
    return {Text(full), false, Text(u"")};
}

PlayerByteSetting Byte(bool present, std::int32_t given) {
    return {present, given, static_cast<std::uint8_t>(given & 0xFF)};
}

// What the player starts, from the findings' settings, as the probes find it (every file there).
void Choose(Findings& f) {
    f.choice.reset();
    if (f.settings.has_value() && f.settings->result == SettingsResult::Ok) {
        ChoosePlayerPlugin(
            *f.settings, [](void*, const char16_t*) { return true; }, nullptr, f.choice.emplace());
    }
}

const char16_t PlayerFolder[] = u"C:\\Program Files\\Winamp";
const char16_t PerUserIni[] = u"C:\\Users\\Иван Петров\\AppData\\Roaming\\Winamp\\winamp.ini";

// Every check passes: the player found through HKCU\Software\Winamp, its settings per user,
// the plug-in in its vis folder, chosen and started on play; the player running, the levels
// changing.
Findings AllSet() {
    Findings f;
    f.player.emplace();
    f.player->record = PlayerRecord::WinampKey;
    f.player->folder = Text(PlayerFolder);
    f.player->hasPlayer = true;
    PlayerSettings& s = f.settings.emplace();
    s.result = SettingsResult::Ok;
    s.resultFile = Text(PerUserIni);
    s.playerFolder = Text(PlayerFolder);
    s.pathsIniRead = true;
    s.settingsFolder = Path(u"C:\\Users\\Иван Петров\\AppData\\Roaming\\Winamp");
    s.winampIni = Path(PerUserIni);
    s.winampIniRead = true;
    s.encoding = TextEncoding::Utf8Line;
    s.visDir = {false, Text(u"")};
    s.visFolder = Path(u"C:\\Program Files\\Winamp\\Plugins");
    s.visPluginName = {true, Text(u"vis_quorvantis2.dll")};
    s.visPluginNum = Byte(true, 0);
    s.visPluginAutoexec = Byte(true, 1);
    s.disVis = Byte(true, 0);
    f.pluginFileThere = true;
    f.playerRunning = true;
    f.region = RegionState::Open;
    f.levelsChange = true;
    f.regionError = "Windows error 6 (The handle is invalid.)";
    return f;
}

struct DiagnoseCase {
    const char* name;
    void (*change)(Findings&); // what differs from AllSet()
    std::optional<Step> failed;
    const char* english;
    const char* russian;
};

class DiagnoseFirstFailure : public testing::TestWithParam<DiagnoseCase> {};

TEST_P(DiagnoseFirstFailure, IsTheOneTold) {
    const DiagnoseCase& c = GetParam();
    Findings f = AllSet();
    c.change(f);
    Choose(f);
    const Diagnosis english = Diagnose(f, Language::English);
    EXPECT_EQ(english.failed, c.failed);
    EXPECT_EQ(english.sentence, c.english);
    const Diagnosis russian = Diagnose(f, Language::Russian);
    EXPECT_EQ(russian.failed, c.failed);
    EXPECT_EQ(russian.sentence, c.russian);
}

// Nothing arrives: the player is not running.
void NotRunning(Findings& f) {
    f.playerRunning = false;
    f.region = RegionState::Missing;
    f.levelsChange.reset();
}
// The player runs, the plug-in does not.
void NoRegion(Findings& f) {
    f.region = RegionState::Missing;
    f.levelsChange.reset();
}
void NoRecord(Findings& f) {
    f.player->record = PlayerRecord::None;
    f.player->folder.Clear();
    f.player->hasPlayer = false;
    f.settings.reset();
    f.pluginFileThere.reset();
}
void AnotherChosen(Findings& f) {
    f.settings->visPluginName.value = Text(u"vis_milk2.dll");
}

#define REMEDY_EN                                                                                  \
    ": choose vis_quorvantis2.dll under Options > Preferences > Plug-ins > Visualization, or, "    \
    "with Winamp closed, set visplugin_name=vis_quorvantis2.dll and visplugin_num=0 there."
#define REMEDY_RU                                                                                         \
    ": выберите vis_quorvantis2.dll в Options > Preferences > Plug-ins > Visualization или, " \
    "закрыв Winamp, задайте там visplugin_name=vis_quorvantis2.dll и visplugin_num=0."
#define INI "C:\\Users\\Иван Петров\\AppData\\Roaming\\Winamp\\winamp.ini"
#define UNINSTALL_KEY "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp"

constexpr const char* NoRecordEn =
    "No Winamp found: neither HKCU\\Software\\Winamp nor UninstallString under " UNINSTALL_KEY
    " names its folder; install Winamp, then the plug-in.";
constexpr const char* NoRecordRu =
    "Winamp не найден: ни HKCU\\Software\\Winamp, ни UninstallString в " UNINSTALL_KEY
    " не называют его папку; установите Winamp, затем плагин.";
constexpr const char* AnotherChosenEn =
    INI " chooses another visualization plug-in (visplugin_name=vis_milk2.dll)" REMEDY_EN;
constexpr const char* AnotherChosenRu =
    "В " INI " выбран другой плагин визуализации (visplugin_name=vis_milk2.dll)" REMEDY_RU;
constexpr const char* NoPlayerEn = "Winamp is not running (no window of class \"Winamp v1.x\"): "
                                   "start Winamp.exe and play some music.";
constexpr const char* NoPlayerRu =
    "Winamp не запущен (нет окна класса \"Winamp v1.x\"): запустите Winamp.exe и включите музыку.";
constexpr const char* NoPluginEn =
    "Winamp is running, but the plug-in is not: press Play with visplugin_autoexec=1 in "
    "winamp.ini, or start the plug-in under Options > Preferences > Plug-ins > Visualization.";
constexpr const char* NoPluginRu =
    "Winamp запущен, а плагин нет: нажмите Play при visplugin_autoexec=1 в winamp.ini или "
    "запустите плагин в Options > Preferences > Plug-ins > Visualization.";
constexpr const char* AllWellEn =
    "All is well: the plug-in publishes changing levels in QuorvantisMP3Data.";
constexpr const char* AllWellRu = "Всё в порядке: плагин публикует меняющиеся уровни в "
                                  "QuorvantisMP3Data.";

const DiagnoseCase DiagnoseCases[] = {
    // ---- 1: the player's folder, from its installer's records
    {"NoRecordOfAPlayer",
     [](Findings& f) {
         NoRecord(f);
         NotRunning(f);
     },
     Step::PlayerFolder, NoRecordEn, NoRecordRu},
    {"StaleWinampKey",
     [](Findings& f) {
         f.player->folder = Text(u"D:\\Старый Winamp");
         f.player->hasPlayer = false;
         f.settings.reset();
         f.pluginFileThere.reset();
         NotRunning(f);
     },
     Step::PlayerFolder,
     "HKCU\\Software\\Winamp names D:\\Старый Winamp, but Winamp.exe is not there: install Winamp "
     "again (its installer records its folder anew), then the plug-in.",
     "HKCU\\Software\\Winamp указывает на папку D:\\Старый Winamp, но Winamp.exe там нет: "
     "установите Winamp заново (его установщик запишет папку заново), затем плагин."},
    {"StaleUninstallString",
     [](Findings& f) {
         f.player->record = PlayerRecord::UninstallString;
         f.player->folder = Text(u"D:\\Old Winamp");
         f.player->hasPlayer = false;
         f.settings.reset();
         f.pluginFileThere.reset();
         NotRunning(f);
     },
     Step::PlayerFolder,
     "UninstallString under " UNINSTALL_KEY " names D:\\Old Winamp, but Winamp.exe is not there: "
     "install Winamp again (its installer records its folder anew), then the plug-in.",
     "UninstallString в " UNINSTALL_KEY " указывает на папку D:\\Old Winamp, но Winamp.exe там "
     "нет: установите Winamp заново (его установщик запишет папку заново), затем плагин."},
    // ---- 2: the plug-in's file in the vis folder the settings give
    {"SettingsThatCannotBeFollowed",
     [](Findings& f) {
         f.settings->result = SettingsResult::NotUtf8;
         f.settings->resultKey = "VISDir";
         f.settings->encoding = TextEncoding::Utf8NoLine;
         f.pluginFileThere.reset();
         NotRunning(f);
     },
     Step::PluginFile,
     "Winamp's settings cannot be read (" INI ": VISDir is not UTF-8 text, though Winamp reads it "
     "as UTF-8: the file has no utf8 line, which Winamp takes for utf8=1): correct that file, "
     "then run the plug-in's installer again.",
     "Настройки Winamp не прочитать (" INI ": VISDir не текст в UTF-8, хотя Winamp читает его как "
     "UTF-8: в файле нет строки utf8, а это для Winamp значит utf8=1): исправьте этот файл и "
     "запустите установщик плагина снова."},
    // A relative VISDir: where it leads from the player's folder, and that it is relative.
    {"PluginFileMissingInARelativeVisFolder",
     [](Findings& f) {
         f.settings->visDir = {true, Text(u"vis")};
         f.settings->visFolder = {Text(u"C:\\Program Files\\Winamp\\vis"), true, Text(u"vis")};
         f.pluginFileThere = false;
         NotRunning(f);
     },
     Step::PluginFile,
     "vis_quorvantis2.dll is not in C:\\Program Files\\Winamp\\vis, where Winamp looks for "
     "visualization plug-ins (VISDir in " INI "): run the plug-in's installer, or copy the file "
     "there. " INI ": VISDir gives the relative path vis, which Winamp takes from the folder it is "
     "started in: C:\\Program Files\\Winamp\\vis when it is started from its own folder (from a "
     "shortcut or from Explorer).",
     "vis_quorvantis2.dll нет в папке C:\\Program Files\\Winamp\\vis, где Winamp ищет плагины "
     "визуализации (VISDir в " INI "): запустите установщик плагина или скопируйте файл туда. " INI
     ": VISDir задаёт относительный путь vis, который Winamp отсчитывает от папки, в которой его "
     "запустили: C:\\Program Files\\Winamp\\vis, если он запущен из своей папки (с ярлыка или из "
     "Проводника)."},
    {"PluginFileMissing",
     [](Findings& f) {
         f.pluginFileThere = false;
         NoRegion(f);
     },
     Step::PluginFile,
     "vis_quorvantis2.dll is not in C:\\Program Files\\Winamp\\Plugins, where Winamp looks for "
     "visualization plug-ins (VISDir in " INI "): run the plug-in's installer, or copy the file "
     "there.",
     "vis_quorvantis2.dll нет в папке C:\\Program Files\\Winamp\\Plugins, где Winamp ищет плагины "
     "визуализации (VISDir в " INI "): запустите установщик плагина или скопируйте файл туда."},
    // ---- 3: visplugin_name and visplugin_num
    {"NothingChosen",
     [](Findings& f) {
         f.settings->visPluginName = {false, Text(u"")};
         NotRunning(f);
     },
     Step::PluginChosen,
     "No visualization plug-in is chosen in " INI " (visplugin_name is not set)" REMEDY_EN,
     "В " INI " не выбран плагин визуализации (visplugin_name не задан)" REMEDY_RU},
    {"AnotherChosen",
     [](Findings& f) {
         AnotherChosen(f);
         NotRunning(f);
     },
     Step::PluginChosen, AnotherChosenEn, AnotherChosenRu},
    {"AnotherModule",
     [](Findings& f) {
         f.settings->visPluginNum = Byte(true, 1);
         NotRunning(f);
     },
     Step::PluginChosen,
     INI " chooses module 1 of vis_quorvantis2.dll (visplugin_num=1), which has only module "
         "0" REMEDY_EN,
     "В " INI " выбран модуль 1 плагина vis_quorvantis2.dll (visplugin_num=1), а у него есть "
     "только модуль 0" REMEDY_RU},
    {"ModuleKeptInOneByte",
     [](Findings& f) {
         f.settings->visPluginNum = Byte(true, 513);
         NotRunning(f);
     },
     Step::PluginChosen,
     INI " chooses module 1 of vis_quorvantis2.dll (visplugin_num=513, which Winamp keeps in one "
         "byte: 1), which has only module 0" REMEDY_EN,
     "В " INI
     " выбран модуль 1 плагина vis_quorvantis2.dll (visplugin_num=513, а Winamp хранит его "
     "в одном байте: 1), а у него есть только модуль 0" REMEDY_RU},
    // visplugin_num=256 is module 0 to the player: the next check is the one that fails.
    {"Module256IsModule0",
     [](Findings& f) {
         f.settings->visPluginNum = Byte(true, 256);
         NotRunning(f);
     },
     Step::PlayerRunning, NoPlayerEn, NoPlayerRu},
    // File names are compared as Windows compares them: the next check is the one that fails.
    {"ChosenInCapitals",
     [](Findings& f) {
         f.settings->visPluginName.value = Text(u"VIS_Quorvantis2.DLL");
         NotRunning(f);
     },
     Step::PlayerRunning, NoPlayerEn, NoPlayerRu},
    // ---- 4: visplugin_autoexec
    {"AutoexecOff",
     [](Findings& f) {
         f.settings->visPluginAutoexec = Byte(true, 0);
         NotRunning(f);
     },
     Step::Autoexec,
     "Winamp starts no visualization plug-in on play (visplugin_autoexec=0 in " INI
     "): tick \"Autoexecute visualization plug-in on play\" under Options > Preferences > "
     "Plug-ins > Visualization, or, with Winamp closed, set visplugin_autoexec=1 there.",
     "Winamp не запускает плагин визуализации при проигрывании (visplugin_autoexec=0 в " INI
     "): поставьте отметку \"Autoexecute visualization plug-in on play\" в Options > "
     "Preferences > Plug-ins > Visualization или, закрыв Winamp, задайте там "
     "visplugin_autoexec=1."},
    // One byte: 256 is off to the player.
    {"Autoexec256",
     [](Findings& f) {
         f.settings->visPluginAutoexec = Byte(true, 256);
         NotRunning(f);
     },
     Step::Autoexec,
     "Winamp starts no visualization plug-in on play (visplugin_autoexec=256 in " INI
     ", which Winamp keeps in one byte: 0): tick \"Autoexecute visualization plug-in on play\" "
     "under Options > Preferences > Plug-ins > Visualization, or, with Winamp closed, set "
     "visplugin_autoexec=1 there.",
     "Winamp не запускает плагин визуализации при проигрывании (visplugin_autoexec=256 в " INI
     ", а Winamp хранит его в одном байте: 0): поставьте отметку \"Autoexecute visualization "
     "plug-in on play\" в Options > Preferences > Plug-ins > Visualization или, закрыв Winamp, "
     "задайте там visplugin_autoexec=1."},
    {"AutoexecNotSet",
     [](Findings& f) {
         f.settings->visPluginAutoexec = Byte(false, 0);
         NoRegion(f);
     },
     Step::Autoexec,
     "Winamp starts no visualization plug-in on play (no visplugin_autoexec in " INI
     ", and Winamp's default is 0): tick \"Autoexecute visualization plug-in on play\" under "
     "Options > Preferences > Plug-ins > Visualization, or, with Winamp closed, set "
     "visplugin_autoexec=1 there.",
     "Winamp не запускает плагин визуализации при проигрывании (в " INI
     " нет visplugin_autoexec, а по умолчанию у Winamp 0): поставьте отметку \"Autoexecute "
     "visualization plug-in on play\" в Options > Preferences > Plug-ins > Visualization или, "
     "закрыв Winamp, задайте там visplugin_autoexec=1."},
    // ---- 5 to 7: the player, the region, its levels
    {"EverythingSetButThePlayer", NotRunning, Step::PlayerRunning, NoPlayerEn, NoPlayerRu},
    {"NoPlayerEvenWithLevelsChanging", [](Findings& f) { f.playerRunning = false; },
     Step::PlayerRunning, NoPlayerEn, NoPlayerRu},
    {"RegionMissing", NoRegion, Step::RegionExists, NoPluginEn, NoPluginRu},
    {"RegionTooSmall",
     [](Findings& f) {
         f.region = RegionState::TooSmall;
         f.levelsChange.reset();
     },
     Step::RegionExists,
     "Another program has made a region named QuorvantisMP3Data smaller than 312 bytes, so the "
     "plug-in cannot use it: close that program, then start the plug-in again.",
     "Другая программа создала область QuorvantisMP3Data меньше 312 байт, и плагин не может ею "
     "пользоваться: закройте эту программу и запустите плагин снова."},
    {"NameHeldByAnotherObject",
     [](Findings& f) {
         f.region = RegionState::Unusable;
         f.levelsChange.reset();
     },
     Step::RegionExists,
     "The name QuorvantisMP3Data is held by something this program cannot read as the region "
     "(Windows error 6 (The handle is invalid.)): close the program that holds it, then start the "
     "plug-in again.",
     "Имя QuorvantisMP3Data занято тем, что эта программа не может прочитать как область "
     "(Windows error 6 (The handle is invalid.)): закройте программу, которая его держит, и "
     "запустите плагин снова."},
    {"LevelsStill",
     [](Findings& f) {
         f.levelsChange = false;
         f.unchangedSeconds = 5;
     },
     Step::LevelsChange,
     "The levels have not changed for 5 s: Winamp is stopped, paused or playing silence; press "
     "Play in Winamp.",
     "Уровни не менялись 5 с: Winamp остановлен, на паузе или играет тишину; нажмите Play в "
     "Winamp."},
    {"AllWell", [](Findings&) {}, std::nullopt, AllWellEn, AllWellRu},
    // ---- levels that change in the running player: the plug-in runs there, whatever the
    // files say (the player reads them only when it starts, and writes the plug-in's settings
    // only when its Preferences close; a portable one has no records)
    {"ChosenInTheRunningPlayerOnly", AnotherChosen, std::nullopt, AllWellEn, AllWellRu},
    {"RunningPlayerWithoutRecords", NoRecord, std::nullopt, AllWellEn, AllWellRu},
    // ... but not where the player runs and the plug-in does not: the order holds.
    {"AnotherChosenWhileThePlayerRuns",
     [](Findings& f) {
         AnotherChosen(f);
         NoRegion(f);
     },
     Step::PluginChosen, AnotherChosenEn, AnotherChosenRu},
    // ---- what was not probed is passed over: a later finding still counts
    {"SettingsAndPlayerNotProbed",
     [](Findings& f) {
         f.player.reset();
         f.settings.reset();
         f.pluginFileThere.reset();
         f.playerRunning.reset();
         NoRegion(f);
     },
     Step::RegionExists, NoPluginEn, NoPluginRu},
    {"NothingProbed", [](Findings& f) { f = Findings(); }, std::nullopt, AllWellEn, AllWellRu},
};

#undef REMEDY_EN
#undef REMEDY_RU
#undef INI
#undef UNINSTALL_KEY

INSTANTIATE_TEST_SUITE_P(Findings, DiagnoseFirstFailure, testing::ValuesIn(DiagnoseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The watch's findings: nothing about the levels until they have changed or held still for two
// seconds.
TEST(RegionFindings, SayNothingOfTheLevelsBeforeTwoSeconds) {
    RegionWatch w;
    BandLevels levels = {};
    w.Update(RegionState::Open, levels, 0);
    Findings f;
    AddRegionFindings(w, 1999, f);
    EXPECT_EQ(f.region, RegionState::Open);
    EXPECT_FALSE(f.levelsChange.has_value());
    AddRegionFindings(w, 3999, f);
    EXPECT_EQ(f.levelsChange, false);
    EXPECT_EQ(f.unchangedSeconds, 3);
    levels[0] = 9;
    w.Update(RegionState::Open, levels, 4000);
    AddRegionFindings(w, 4000, f);
    EXPECT_EQ(f.levelsChange, true);
}

// The status line: the region's state, and the sentence once the region is missing or its
// levels have held still for two seconds.
TEST(StatusLine, GivesTheStateAndTheSentenceWhenItIsNews) {
    const Diagnosis sentence = {Step::LevelsChange, "Sentence."};
    RegionWatch w;
    EXPECT_EQ(StatusLine(w, 0, sentence, Language::English),
              "QuorvantisMP3Data: not there. Sentence.");
    EXPECT_EQ(StatusLine(w, 0, sentence, Language::Russian), "QuorvantisMP3Data: нет. Sentence.");
    BandLevels levels = {};
    w.Update(RegionState::Open, levels, 0);
    EXPECT_EQ(StatusLine(w, 1999, sentence, Language::English),
              "QuorvantisMP3Data: open, levels unchanged for 1 s");
    EXPECT_EQ(StatusLine(w, 2000, sentence, Language::Russian),
              "QuorvantisMP3Data: открыта, уровни не менялись 2 с. Sentence.");
    levels[0] = 1;
    w.Update(RegionState::Open, levels, 2500);
    EXPECT_EQ(StatusLine(w, 2600, sentence, Language::English),
              "QuorvantisMP3Data: open, levels changing");
    w.Update(RegionState::TooSmall, levels, 3000);
    EXPECT_EQ(StatusLine(w, 3000, sentence, Language::English),
              "QuorvantisMP3Data: smaller than 312 bytes. Sentence.");
    w.Update(RegionState::Unusable, levels, 3000);
    EXPECT_EQ(StatusLine(w, 3000, sentence, Language::Russian),
              "QuorvantisMP3Data: не читается. Sentence.");
}

} // namespace
