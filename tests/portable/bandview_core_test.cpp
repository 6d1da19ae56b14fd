// bandview's portable half: the watch of the region from reading to reading, the peak markers,
// and the diagnosis with its sentences. Times are milliseconds from an arbitrary start.
#include "diagnosis.h"
#include "region_watch.h"
#include "text_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The times probe both sides of the two-second limit. The clock restarts when the region appears,
// when a level differs from the last reading and when the region comes back, while a repeated
// reading must leave it alone. The steps build on one another, so moving the time of one Update
// shifts the expectations after it.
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
    // One band differing by 1 is enough to count as a change. The clock moves from 1000 to 3500,
    // so UnchangedMs(4000) is 4000 - 3500 = 500.
    w.Update(RegionState::Open, b, 3500);
    EXPECT_TRUE(w.Changing(3500));
    EXPECT_DOUBLE_EQ(w.UnchangedMs(4000), 500);
    // The same levels again, 1999 ms after the change. If a mere reading restarted the clock, the
    // watch would still report changing levels at 5500, although 5500 - 3500 is the full 2000.
    w.Update(RegionState::Open, b, 5499);
    EXPECT_TRUE(w.Changing(5499));
    EXPECT_FALSE(w.Changing(5500)) << "two seconds without a change";
    EXPECT_TRUE(w.NeedsDiagnosis(5500));
    // The array handed over differs from b, yet Changing must be false afterwards: while the
    // region is missing, a difference in the levels does not count as a change.
    w.Update(RegionState::Missing, a, 6000);
    EXPECT_EQ(w.state(), RegionState::Missing);
    EXPECT_FALSE(w.Changing(6000));
    EXPECT_TRUE(w.NeedsDiagnosis(6000));
    // Back again, with the levels it had: it has not changed since it came back.
    w.Update(RegionState::Open, b, 7000);
    EXPECT_FALSE(w.Changing(7000));
    // 7100 - 7000: the time runs from the region's return. Counted from the last real change at
    // 3500 it would be 3600.
    EXPECT_DOUBLE_EQ(w.UnchangedMs(7100), 100);
}

// Hold 500 ms, then 64 levels a second down, never below the level.
TEST(PeakMarkers, JumpUpHoldThenFallSlowlyToTheLevel) {
    PeakMarkers p;
    BandLevels levels = {};
    levels[3] = 200;
    p.Update(levels, 0);
    EXPECT_DOUBLE_EQ(p.At(3, 0), 200);
    // The drop at 400 must not start a new hold. Counted from the jump at 0 the hold ends at 500,
    // so 1500 is one second into the fall and the marker stands at 136. Counted from the drop it
    // would end at 900 and leave 200 - 0.6 * 64 = 161.6.
    levels[3] = 10;
    p.Update(levels, 400);
    EXPECT_DOUBLE_EQ(p.At(3, 400), 200) << "held";
    EXPECT_DOUBLE_EQ(p.At(3, 1500), 200 - 64) << "a second of falling";
    EXPECT_TRUE(p.AnyFalling(1500));
    // The 190 levels between 200 and 10 take about 2.97 s to fall, so the marker lands near 3470
    // ms. No Update comes between 400 and 4000: the position has to follow from the time asked
    // about.
    EXPECT_DOUBLE_EQ(p.At(3, 4000), 10) << "landed on its level: 200 - 3.5 * 64 is below it";
    EXPECT_FALSE(p.AnyFalling(4000));
    // A level above the falling marker takes it up again, and it holds anew.
    levels[3] = 180;
    p.Update(levels, 4500);
    // 400 ms into the new hold, so the marker has not begun to fall. Asked at 5500, half a second
    // past the hold, it would be expected at 180 - 32 = 148.
    EXPECT_DOUBLE_EQ(p.At(3, 4900), 180);
    EXPECT_DOUBLE_EQ(p.At(4, 4900), 0) << "the other bands stay where they were";
}

// ---- the diagnosis ------------------------------------------------------------------------

PlayerText Text(std::u16string_view text) {
    // Set fills an existing object, so this wrapper is what lets a text be written inside an
    // initializer or an assignment in the cases below.
    PlayerText t;
    t.Set(text);
    return t;
}

// An absolute path: the flag for a relative one is false and the text as it was given stays empty.
// The relative VISDir case fills those two members itself.
PlayerPath Path(std::u16string_view full) {
    return {Text(full), false, Text(u"")};
}

// Keeps the number as the settings file has it beside the low byte that the player works with: 513
// is 2 * 256 + 1 and gives 1, 256 gives 0. The sentences quote both where they differ, so a case
// should set a number through this helper rather than one member alone.
PlayerByteSetting Byte(bool present, std::int32_t given) {
    return {present, given, static_cast<std::uint8_t>(given & 0xFF)};
}

// What the player starts, from the findings' settings, as the probes find it (every file there).
void Choose(Findings& f) {
    // A choice left from earlier settings must not outlive them: where the settings are absent or
    // could not be followed, the findings end up with no choice.
    f.choice.reset();
    if (f.settings.has_value() && f.settings->result == SettingsResult::Ok) {
        // The callback answers that whatever file it is asked about exists, so the choice follows
        // from the settings alone and the test touches no disk. It needs no context, hence the
        // nullptr; emplace() makes the empty choice that the call then fills.
        ChoosePlayerPlugin(
            *f.settings, [](void*, const char16_t*) { return true; }, nullptr, f.choice.emplace());
    }
}

const char16_t PlayerFolder[] = u"C:\\Program Files\\Winamp";
// Cyrillic letters and a space in the path make the sentences that quote it also check the
// conversion from UTF-16 to the narrow text of the expected lines. The macro INI further down
// spells the same path and has to change together with it.
const char16_t PerUserIni[] = u"C:\\Users\\Иван Петров\\AppData\\Roaming\\Winamp\\winamp.ini";

// Every check passes: the player found through HKCU\Software\Winamp, its settings per user,
// the plug-in in its vis folder, chosen and started on play; the player running, the levels
// changing.
Findings AllSet() {
    // The baseline that the cases alter. A case states only its differences, so a value changed
    // here changes the meaning of the cases that rely on it.
    Findings f;
    f.player.emplace();
    f.player->record = PlayerRecord::WinampKey;
    f.player->folder = Text(PlayerFolder);
    f.player->hasPlayer = true;
    // The reference points into the optional held by f, so it is good only until f.settings is
    // reset or emplaced again.
    PlayerSettings& s = f.settings.emplace();
    s.result = SettingsResult::Ok;
    s.resultFile = Text(PerUserIni);
    s.playerFolder = Text(PlayerFolder);
    s.pathsIniRead = true;
    s.settingsFolder = Path(u"C:\\Users\\Иван Петров\\AppData\\Roaming\\Winamp");
    s.winampIni = Path(PerUserIni);
    s.winampIniRead = true;
    s.encoding = TextEncoding::Utf8Line;
    // No VISDir is given, so the folder on the next line is the default one, Plugins under the
    // player's folder. A case that gives a VISDir must change both, or the sentence would explain
    // one folder and name another.
    s.visDir = {false, Text(u"")};
    s.visFolder = Path(u"C:\\Program Files\\Winamp\\Plugins");
    s.visPluginName = {true, Text(u"vis_quorvantis2.dll")};
    s.visPluginNum = Byte(true, 0);
    s.visPluginAutoexec = Byte(true, 1);
    s.disVis = Byte(true, 0);
    f.pluginFileThere = true;
    f.playerRunning = true;
    f.region = RegionState::Open;
    // Changing levels outrank the files: with this left true the diagnosis finds nothing wrong,
    // even where another plug-in is chosen. A case that expects a failure in the settings
    // therefore has to take the region and its levels away as well.
    f.levelsChange = true;
    // Set although the region is open, so that it must stay out of the sentences until a case
    // makes the region Unusable, the one whose expected text quotes it.
    f.regionError = "Windows error 6 (The handle is invalid.)";
    return f;
}

// One row of the table: a change to a set-up in which all is well, and what must then be told. The
// expected lines are compared whole, so a change of wording in the diagnosis has to be repeated
// here in both languages.
struct DiagnoseCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    // A plain function pointer: the named functions below fit as they are, and so does a lambda as
    // long as it captures nothing.
    void (*change)(Findings&); // what differs from AllSet()
    // Empty when nothing is wrong; otherwise the first step that fails, whatever fails after it.
    std::optional<Step> failed;
    // The whole line: the headline and what to change, or that all is well.
    const char* english;
    const char* russian;
};

class DiagnoseFirstFailure : public testing::TestWithParam<DiagnoseCase> {};

// Diagnoses the same findings in both languages and expects the same failed step from each, so the
// language may alter the words but not the verdict.
TEST_P(DiagnoseFirstFailure, IsTheOneTold) {
    const DiagnoseCase& c = GetParam();
    Findings f = AllSet();
    // The change comes before Choose because the choice is derived from the settings. The other
    // way round, a case that names another plug-in would still carry the choice made from the
    // baseline.
    c.change(f);
    Choose(f);
    const Diagnosis english = Diagnose(f, Language::English);
    EXPECT_EQ(english.failed, c.failed);
    EXPECT_EQ(english.Line(), c.english);
    const Diagnosis russian = Diagnose(f, Language::Russian);
    EXPECT_EQ(russian.failed, c.failed);
    EXPECT_EQ(russian.Line(), c.russian);
}

// Nothing arrives: the player is not running.
void NotRunning(Findings& f) {
    // Without the player there is no region either, and without a region no reading of its levels:
    // levelsChange becomes empty, which means unknown, where false would mean that the levels were
    // seen to stand still.
    f.playerRunning = false;
    f.region = RegionState::Missing;
    f.levelsChange.reset();
}
// The player runs, the plug-in does not.
void NoRegion(Findings& f) {
    // playerRunning stays true from the baseline, which is the difference from NotRunning: the
    // same missing region then leads to RegionExists instead of PlayerRunning.
    f.region = RegionState::Missing;
    f.levelsChange.reset();
}
// With no folder on record there is nowhere to look for settings or for the plug-in's file, so
// those findings go too. The region and the levels are left as they are; used alone, this change
// still gives the line that all is well.
void NoRecord(Findings& f) {
    f.player->record = PlayerRecord::None;
    f.player->folder.Clear();
    f.player->hasPlayer = false;
    f.settings.reset();
    // Empty, not false: false would say that the file was looked for and not found, which is a
    // failure of its own at the step PluginFile.
    f.pluginFileThere.reset();
}
// Only the name changes. The module number stays 0, so the name alone must fail the check.
void AnotherChosen(Findings& f) {
    f.settings->visPluginName.value = Text(u"vis_milk2.dll");
}
// The region stays open and is merely still. The 5 seconds reappear as text in STILL_EN and
// STILL_RU, so the three change together.
void Still(Findings& f) {
    f.levelsChange = false;
    f.unchangedSeconds = 5;
}

// The headlines.
#define NO_LEVELS_EN "No levels: the plug-in is not running. "
// The headlines are macros so that the compiler can join them with the literals that follow.
// Nothing is put between joined literals, which is why each headline ends in a space.
#define NO_LEVELS_RU "Уровней нет: плагин не запущен. "
// For a region that exists but cannot be used. NO_LEVELS_EN would be untrue there, since it says
// that the plug-in is not running.
#define CANNOT_SEND_EN "No levels: the plug-in cannot send them. "
#define CANNOT_SEND_RU "Уровней нет: плагин не может их передать. "
#define STILL_EN "The levels have not changed for 5 s. "
#define STILL_RU "Уровни не меняются уже 5 с. "

// Completes a sentence already begun, hence the colon at its start. The closing "there" refers to
// the settings file, so the text in front of it has to name INI, as its uses do.
#define REMEDY_EN                                                                                  \
    ": choose vis_quorvantis2.dll under Options > Preferences > Plug-ins > Visualization, or, "    \
    "with Winamp closed, set visplugin_name=vis_quorvantis2.dll and visplugin_num=0 there."
#define REMEDY_RU                                                                                        \
    ": выберите vis_quorvantis2.dll в Options > Preferences > Plug-ins > Visualization или " \
    "закройте Winamp и задайте в этом файле visplugin_name=vis_quorvantis2.dll и visplugin_num=0."
// The narrow spelling of PerUserIni. It is a macro so that it can stand in the middle of a joined
// literal.
#define INI "C:\\Users\\Иван Петров\\AppData\\Roaming\\Winamp\\winamp.ini"
#define UNINSTALL_KEY "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp"
// Follows the advice to install Winamp, in the cases where no folder leads to a player and none
// runs. It opens with its own punctuation, so the text before it must end without any.
#define PORTABLE_EN "; or, for a portable Winamp, start it and play some music."
#define PORTABLE_RU ", а портативный Winamp просто запустите и включите музыку."

// Named because two cases expect it: another plug-in chosen while the player is closed, and the
// same while it runs. The cause is the same, so the words must be too.
constexpr const char* AnotherChosenEn = NO_LEVELS_EN INI
    " chooses another visualization plug-in (visplugin_name=vis_milk2.dll)" REMEDY_EN;
constexpr const char* AnotherChosenRu = NO_LEVELS_RU "В " INI " выбран другой плагин визуализации "
                                                     "(visplugin_name=vis_milk2.dll)" REMEDY_RU;
// Also the expected line of cases whose settings look odd but are valid, such as module 256 or a
// name in capitals. Reaching this line is the proof that the settings checks let them through.
constexpr const char* NoPlayerEn =
    NO_LEVELS_EN "Winamp is not running: start it and play some music.";
constexpr const char* NoPlayerRu =
    NO_LEVELS_RU "Winamp не запущен: запустите его и включите музыку.";
// For a player whose settings were read and found right: the advice is just to start the plug-in,
// with a hint that a player already running may hold older settings.
constexpr const char* NoPluginEn =
    NO_LEVELS_EN "Winamp is running but has not started the plug-in: press Play, or start it "
                 "under Options > Preferences > Plug-ins > Visualization (a Winamp started before "
                 "the plug-in was set up reads its settings only when it starts again).";
constexpr const char* NoPluginRu =
    NO_LEVELS_RU "Winamp запущен, но не запустил плагин: нажмите Play или запустите плагин в "
                 "Options > Preferences > Plug-ins > Visualization (Winamp, запущенный до "
                 "установки плагина, прочтёт свои настройки только после перезапуска).";
// For a running player whose settings are not known. Nothing shows that the file is in place or
// that the plug-in is chosen, so the sentence lists these steps instead of assuming them.
constexpr const char* NoPluginNotRecordedEn =
    NO_LEVELS_EN "Winamp is running but has not started the plug-in: make sure "
                 "vis_quorvantis2.dll is in its Plugins folder, choose it under Options > "
                 "Preferences > Plug-ins > Visualization and press Play.";
constexpr const char* NoPluginNotRecordedRu =
    NO_LEVELS_RU "Winamp запущен, но не запустил плагин: проверьте, что vis_quorvantis2.dll "
                 "лежит в его папке Plugins, выберите плагин в Options > Preferences > Plug-ins > "
                 "Visualization и нажмите Play.";
// Names Winamp, so it suits only a case in which playerRunning is true; without its window the
// sentence speaks of the player in general.
constexpr const char* StoppedEn =
    STILL_EN "Winamp is stopped, paused or playing silence: press Play in Winamp.";
constexpr const char* StoppedRu =
    STILL_RU "Winamp остановлен, стоит на паузе или играет тишину: нажмите в нём Play.";
constexpr const char* AllWellEn = "All is well: the plug-in is sending levels.";
constexpr const char* AllWellRu = "Всё в порядке: плагин передаёт уровни.";

// The rows follow the order of the checks, and several hold more than one failure so that the
// order itself is tested. Those for the folder, the file, the choice and autoexec also call
// NotRunning or NoRegion, because levels that change or stand still would settle the diagnosis
// before these checks count.
const DiagnoseCase DiagnoseCases[] = {
    // ---- 1: the player's folder, from its installer's records, where no Winamp runs
    {"NoRecordOfAPlayer",
     [](Findings& f) {
         // Both changes are needed for a failure at this step: with the player running, the same
         // lack of records is passed over and the diagnosis goes on to the region.
         NoRecord(f);
         NotRunning(f);
     },
     Step::PlayerFolder,
     NO_LEVELS_EN "Neither HKCU\\Software\\Winamp nor UninstallString under " UNINSTALL_KEY
                  " names a Winamp folder, and no Winamp is running: install Winamp, then the "
                  "plug-in" PORTABLE_EN,
     NO_LEVELS_RU "Ни в разделе HKCU\\Software\\Winamp, ни в параметре UninstallString "
                  "раздела " UNINSTALL_KEY " не записана папка Winamp, и Winamp не запущен: "
                  "установите Winamp, затем плагин" PORTABLE_RU},
    {"StaleWinampKey",
     [](Findings& f) {
         // The record stays WinampKey from the baseline, so the sentence names that key as the
         // source of the stale folder. The settings and the plug-in's file are emptied because
         // this folder holds no player to take them from.
         f.player->folder = Text(u"D:\\Старый Winamp");
         f.player->hasPlayer = false;
         f.settings.reset();
         f.pluginFileThere.reset();
         NotRunning(f);
     },
     Step::PlayerFolder,
     NO_LEVELS_EN "HKCU\\Software\\Winamp names the folder D:\\Старый Winamp, but Winamp.exe is "
                  "not there, and no Winamp is running: install Winamp again, which records its "
                  "new folder, then the plug-in" PORTABLE_EN,
     NO_LEVELS_RU "В разделе HKCU\\Software\\Winamp записана папка D:\\Старый Winamp, но "
                  "Winamp.exe в ней нет, и Winamp не запущен: установите Winamp ещё раз (его "
                  "установщик запишет новую папку), затем плагин" PORTABLE_RU},
    {"StaleUninstallString",
     [](Findings& f) {
         // The same stale folder by way of the other record: the advice is unchanged, but the
         // sentence must name UninstallString, the entry that is out of date.
         f.player->record = PlayerRecord::UninstallString;
         f.player->folder = Text(u"D:\\Old Winamp");
         f.player->hasPlayer = false;
         f.settings.reset();
         f.pluginFileThere.reset();
         NotRunning(f);
     },
     Step::PlayerFolder,
     NO_LEVELS_EN "UninstallString under " UNINSTALL_KEY " names the folder D:\\Old Winamp, but "
                  "Winamp.exe is not there, and no Winamp is running: install Winamp again, "
                  "which records its new folder, then the plug-in" PORTABLE_EN,
     NO_LEVELS_RU "В параметре UninstallString раздела " UNINSTALL_KEY " записана папка D:\\Old "
                  "Winamp, но Winamp.exe в ней нет, и Winamp не запущен: установите Winamp ещё "
                  "раз (его установщик запишет новую папку), затем плагин" PORTABLE_RU},
    // A running Winamp that no record leads to (a portable one): what it needs, as a list.
    {"NoRecordButWinampRunning",
     [](Findings& f) {
         // The same lack of records as in the first case, now with Winamp running: the first
         // failure moves from PlayerFolder to RegionExists.
         NoRecord(f);
         NoRegion(f);
     },
     Step::RegionExists, NoPluginNotRecordedEn, NoPluginNotRecordedRu},
    // ---- 2: the plug-in's file in the vis folder the settings give
    {"SettingsThatCannotBeFollowed",
     [](Findings& f) {
         // A result other than Ok makes Choose leave the choice empty. The file comes from
         // resultFile in the baseline, the key from resultKey, and the encoding decides the
         // explanation about the absent utf8 line.
         f.settings->result = SettingsResult::NotUtf8;
         f.settings->resultKey = "VISDir";
         f.settings->encoding = TextEncoding::Utf8NoLine;
         // The file was not looked for, as its folder could not be worked out, yet the failed step
         // is still PluginFile: settings that cannot be followed are reported there.
         f.pluginFileThere.reset();
         NotRunning(f);
     },
     Step::PluginFile,
     NO_LEVELS_EN "Winamp's settings cannot be read (" INI ": VISDir is not UTF-8 text, though "
                  "Winamp reads it as UTF-8: the file has no utf8 line, which Winamp takes for "
                  "utf8=1): correct that file, then run the plug-in's installer again.",
     NO_LEVELS_RU "Не удаётся прочитать настройки Winamp (" INI ": VISDir не текст в UTF-8, хотя "
                  "Winamp читает его как UTF-8: в файле нет строки utf8, а это для Winamp "
                  "значит utf8=1): исправьте этот файл и снова запустите установщик плагина."},
    // A relative VISDir: where it leads from the player's folder, and that it is relative.
    {"PluginFileMissingInARelativeVisFolder",
     [](Findings& f) {
         f.settings->visDir = {true, Text(u"vis")};
         // The path worked out from the player's folder, the relative flag and the text as given.
         // The sentence uses them all: the full folder first, then the reason it depends on where
         // Winamp is started.
         f.settings->visFolder = {Text(u"C:\\Program Files\\Winamp\\vis"), true, Text(u"vis")};
         f.pluginFileThere = false;
         NotRunning(f);
     },
     Step::PluginFile,
     NO_LEVELS_EN "vis_quorvantis2.dll is not in C:\\Program Files\\Winamp\\vis, where Winamp "
                  "looks for visualization plug-ins (VISDir in " INI "): run the plug-in's "
                  "installer, or copy the file there. " INI ": VISDir gives the relative path "
                  "vis, which Winamp takes from the folder it is started in: C:\\Program "
                  "Files\\Winamp\\vis when it is started from its own folder (from a shortcut or "
                  "from Explorer).",
     NO_LEVELS_RU "Файла vis_quorvantis2.dll нет в папке C:\\Program Files\\Winamp\\vis, где "
                  "Winamp ищет плагины визуализации (VISDir в " INI "): запустите установщик "
                  "плагина или скопируйте файл туда. " INI ": VISDir задаёт относительный путь "
                  "vis, который Winamp отсчитывает от папки, в которой его запустили: C:\\Program "
                  "Files\\Winamp\\vis, если он запущен из своей папки (с ярлыка или из "
                  "Проводника)."},
    {"PluginFileMissing",
     [](Findings& f) {
         // The player runs and the region is missing too, which alone would give RegionExists. The
         // absent file is checked earlier and is the cause to be told.
         f.pluginFileThere = false;
         NoRegion(f);
     },
     Step::PluginFile,
     NO_LEVELS_EN "vis_quorvantis2.dll is not in C:\\Program Files\\Winamp\\Plugins, where Winamp "
                  "looks for visualization plug-ins (no VISDir in " INI ": Winamp's default): run "
                  "the plug-in's installer, or copy the file there.",
     NO_LEVELS_RU "Файла vis_quorvantis2.dll нет в папке C:\\Program Files\\Winamp\\Plugins, где "
                  "Winamp ищет плагины визуализации (в " INI " нет VISDir: это папка Winamp по "
                  "умолчанию): запустите установщик плагина или скопируйте файл туда."},
    {"PluginFileMissingWithoutASettingsFile",
     [](Findings& f) {
         // Changes only the reason in brackets: the folder is again the default one, this time
         // because there is no settings file, not because the file lacks VISDir.
         f.settings->winampIniRead = false;
         f.pluginFileThere = false;
         NotRunning(f);
     },
     Step::PluginFile,
     NO_LEVELS_EN "vis_quorvantis2.dll is not in C:\\Program Files\\Winamp\\Plugins, where Winamp "
                  "looks for visualization plug-ins (" INI " is not there yet: Winamp's default): "
                  "run the plug-in's installer, or copy the file there.",
     NO_LEVELS_RU "Файла vis_quorvantis2.dll нет в папке C:\\Program Files\\Winamp\\Plugins, где "
                  "Winamp ищет плагины визуализации (" INI " ещё нет: это папка Winamp по "
                  "умолчанию): запустите установщик плагина или скопируйте файл туда."},
    // ---- 3: visplugin_name and visplugin_num
    {"NothingChosen",
     [](Findings& f) {
         // Not present, as distinct from another name: the sentence has no value to quote and says
         // that visplugin_name is not set.
         f.settings->visPluginName = {false, Text(u"")};
         NotRunning(f);
     },
     Step::PluginChosen,
     NO_LEVELS_EN "No visualization plug-in is chosen in " INI " (visplugin_name is not "
                  "set)" REMEDY_EN,
     NO_LEVELS_RU "В " INI " не выбран плагин визуализации (visplugin_name не задан)" REMEDY_RU},
    // No winamp.ini yet: nothing to set in it, but what makes it.
    {"NoSettingsFileYet",
     [](Findings& f) {
         f.settings->winampIniRead = false;
         f.settings->visPluginName = {false, Text(u"")};
         f.settings->visPluginNum = Byte(false, 0);
         // Autoexec would fail as well, one step later. The choice is the failure told, but its
         // advice covers both: choose the plug-in and tick the autoexecute box.
         f.settings->visPluginAutoexec = Byte(false, 0);
         NotRunning(f);
     },
     Step::PluginChosen,
     NO_LEVELS_EN "Winamp starts no visualization plug-in on play (" INI " is not there yet: "
                  "Winamp makes it when it first runs, with none chosen): run the plug-in's "
                  "installer, which makes it, or start Winamp, choose vis_quorvantis2.dll under "
                  "Options > Preferences > Plug-ins > Visualization and tick \"Autoexecute "
                  "visualization plug-in on play\".",
     NO_LEVELS_RU "Winamp не запускает плагин визуализации при проигрывании (" INI " ещё нет: "
                  "Winamp создаёт этот файл при первом запуске, и плагин в нём не выбран): "
                  "запустите установщик плагина, который создаст этот файл, или запустите Winamp, "
                  "выберите vis_quorvantis2.dll в Options > Preferences > Plug-ins > "
                  "Visualization и поставьте отметку \"Autoexecute visualization plug-in on "
                  "play\"."},
    {"AnotherChosen",
     [](Findings& f) {
         AnotherChosen(f);
         NotRunning(f);
     },
     Step::PluginChosen, AnotherChosenEn, AnotherChosenRu},
    {"AnotherModule",
     [](Findings& f) {
         // The plug-in's getModule returns a record for 0 and null for other numbers, so module 1
         // does not exist even though the name is right.
         f.settings->visPluginNum = Byte(true, 1);
         NotRunning(f);
     },
     Step::PluginChosen,
     NO_LEVELS_EN INI " chooses module 1 of vis_quorvantis2.dll (visplugin_num=1), which has only "
                      "module 0" REMEDY_EN,
     NO_LEVELS_RU "В " INI " выбран модуль 1 плагина vis_quorvantis2.dll (visplugin_num=1), а у "
                  "него есть только модуль 0" REMEDY_RU},
    {"ModuleKeptInOneByte",
     [](Findings& f) {
         // 513 & 0xFF is 1, so this fails like the case before it, but the sentence must explain
         // how 513 in the file comes to mean module 1.
         f.settings->visPluginNum = Byte(true, 513);
         NotRunning(f);
     },
     Step::PluginChosen,
     NO_LEVELS_EN INI " chooses module 1 of vis_quorvantis2.dll (visplugin_num=513, which Winamp "
                      "keeps in one byte: 1), which has only module 0" REMEDY_EN,
     NO_LEVELS_RU "В " INI " выбран модуль 1 плагина vis_quorvantis2.dll (visplugin_num=513, а "
                  "Winamp хранит его в одном байте: 1), а у него есть только модуль 0" REMEDY_RU},
    // visplugin_num=256 is module 0 to the player: the next check is the one that fails.
    {"Module256IsModule0",
     [](Findings& f) {
         // 256 & 0xFF is 0, the module the plug-in has. A check of the number as given would
         // wrongly fail here at PluginChosen.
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
     NO_LEVELS_EN "Winamp starts no visualization plug-in on play (visplugin_autoexec=0 in " INI
                  "): tick \"Autoexecute visualization plug-in on play\" under Options > "
                  "Preferences > Plug-ins > Visualization, or, with Winamp closed, set "
                  "visplugin_autoexec=1 there.",
     NO_LEVELS_RU "Winamp не запускает плагин визуализации при проигрывании (visplugin_autoexec=0 "
                  "в " INI "): поставьте отметку \"Autoexecute visualization plug-in on play\" в "
                  "Options > Preferences > Plug-ins > Visualization или закройте Winamp и задайте "
                  "в этом файле visplugin_autoexec=1."},
    // One byte: 256 is off to the player.
    {"Autoexec256",
     [](Findings& f) {
         // Not zero as given, but 256 & 0xFF is 0. A check of the given number would take the
         // setting for on and go on to PlayerRunning.
         f.settings->visPluginAutoexec = Byte(true, 256);
         NotRunning(f);
     },
     Step::Autoexec,
     NO_LEVELS_EN "Winamp starts no visualization plug-in on play (visplugin_autoexec=256 in " INI
                  ", which Winamp keeps in one byte: 0): tick \"Autoexecute visualization plug-in "
                  "on play\" under Options > Preferences > Plug-ins > Visualization, or, with "
                  "Winamp closed, set visplugin_autoexec=1 there.",
     NO_LEVELS_RU "Winamp не запускает плагин визуализации при проигрывании "
                  "(visplugin_autoexec=256 в " INI ", а Winamp хранит его в одном байте: 0): "
                  "поставьте отметку \"Autoexecute visualization plug-in on play\" в Options > "
                  "Preferences > Plug-ins > Visualization или закройте Winamp и задайте в этом "
                  "файле visplugin_autoexec=1."},
    {"AutoexecNotSet",
     [](Findings& f) {
         // An absent setting counts as off, and the sentence names the default because there is no
         // line in the file to quote. The player runs here, yet the setting is still the first
         // failure.
         f.settings->visPluginAutoexec = Byte(false, 0);
         NoRegion(f);
     },
     Step::Autoexec,
     NO_LEVELS_EN "Winamp starts no visualization plug-in on play (no visplugin_autoexec in " INI
                  ", and Winamp's default is 0): tick \"Autoexecute visualization plug-in on "
                  "play\" under Options > Preferences > Plug-ins > Visualization, or, with Winamp "
                  "closed, set visplugin_autoexec=1 there.",
     NO_LEVELS_RU "Winamp не запускает плагин визуализации при проигрывании (в " INI " нет "
                  "visplugin_autoexec, а по умолчанию у Winamp 0): поставьте отметку "
                  "\"Autoexecute visualization plug-in on play\" в Options > Preferences > "
                  "Plug-ins > Visualization или закройте Winamp и задайте в этом файле "
                  "visplugin_autoexec=1."},
    // ---- 5 to 7: the player, the region, its levels
    {"EverythingSetButThePlayer", NotRunning, Step::PlayerRunning, NoPlayerEn, NoPlayerRu},
    {"RegionMissing", NoRegion, Step::RegionExists, NoPluginEn, NoPluginRu},
    {"RegionTooSmall",
     [](Findings& f) {
         // The player runs and its settings are right, so the size is the only fault. The band
         // bytes start at offset 292 and there are twenty of them: 292 + 20 = 312, the size named
         // in the sentence.
         f.region = RegionState::TooSmall;
         f.levelsChange.reset();
     },
     Step::RegionExists,
     CANNOT_SEND_EN "Another program has made a region named QuorvantisMP3Data smaller than 312 "
                    "bytes, so the plug-in cannot use it: close that program, then start the "
                    "plug-in again.",
     CANNOT_SEND_RU "Другая программа создала область общей памяти QuorvantisMP3Data меньше 312 "
                    "байт, и плагин не может ею пользоваться: закройте эту программу и снова "
                    "запустите плагин."},
    {"NameHeldByAnotherObject",
     [](Findings& f) {
         // The one state whose sentence quotes regionError, taken from the baseline with its own
         // full stop and brackets.
         f.region = RegionState::Unusable;
         f.levelsChange.reset();
     },
     Step::RegionExists,
     CANNOT_SEND_EN "The name QuorvantisMP3Data is held by something this program cannot read as "
                    "the region (Windows error 6 (The handle is invalid.)): close the program "
                    "that holds it, then start the plug-in again.",
     CANNOT_SEND_RU "Имя QuorvantisMP3Data занято объектом, который эта программа не может "
                    "прочитать как область общей памяти (Windows error 6 (The handle is "
                    "invalid.)): закройте программу, которая его держит, и снова запустите "
                    "плагин."},
    {"LevelsStill", Still, Step::LevelsChange, StoppedEn, StoppedRu},
    // Another host, which has no window of Winamp's class, or a player that has closed while
    // the display program holds the region.
    {"LevelsStillWithoutWinampsWindow",
     [](Findings& f) {
         Still(f);
         // Not reported as PlayerRunning: the open region comes first, and only the wording
         // changes, to one that allows for a player that has closed.
         f.playerRunning = false;
     },
     Step::LevelsChange,
     STILL_EN "The player is stopped, paused or playing silence, or it has closed: press Play in "
              "it, or start it again.",
     STILL_RU "Проигрыватель остановлен, стоит на паузе, играет тишину или закрыт: нажмите в нём "
              "Play или запустите его снова."},
    // Levels that arrive say that the plug-in runs: the files have nothing to add.
    {"LevelsStillWhateverTheFilesSay",
     [](Findings& f) {
         Still(f);
         // Either of these two changes could fail an earlier step if the region were missing. With
         // the region open, the line expected is the one of plain still levels.
         AnotherChosen(f);
         f.player->hasPlayer = false;
     },
     Step::LevelsChange, StoppedEn, StoppedRu},
    {"AllWell", [](Findings&) {}, std::nullopt, AllWellEn, AllWellRu},
    // ---- levels that change: the plug-in runs, in Winamp or any other host, whatever the
    // files say (the player reads them only when it starts, and writes the plug-in's settings
    // only when its Preferences close; a portable one has no records)
    {"LevelsChangingWithoutWinampsWindow", [](Findings& f) { f.playerRunning = false; },
     std::nullopt, AllWellEn, AllWellRu},
    {"ChosenInTheRunningPlayerOnly", AnotherChosen, std::nullopt, AllWellEn, AllWellRu},
    {"RunningPlayerWithoutRecords", NoRecord, std::nullopt, AllWellEn, AllWellRu},
    // ... but not where the player runs and the plug-in does not: the order holds.
    {"AnotherChosenWhileThePlayerRuns",
     [](Findings& f) {
         AnotherChosen(f);
         // The one difference from ChosenInTheRunningPlayerOnly, and it turns "all is well" into a
         // failure of PluginChosen.
         NoRegion(f);
     },
     Step::PluginChosen, AnotherChosenEn, AnotherChosenRu},
    // ---- what was not probed is passed over: a later finding still counts
    {"SettingsNotProbed",
     [](Findings& f) {
         // Empty findings, unlike NoRecord, which says that the records were looked at and name no
         // folder. Both lead to the same advice while the player runs.
         f.player.reset();
         f.settings.reset();
         f.pluginFileThere.reset();
         NoRegion(f);
     },
     Step::RegionExists, NoPluginNotRecordedEn, NoPluginNotRecordedRu},
    {"NothingProbed", [](Findings& f) { f = Findings(); }, std::nullopt, AllWellEn, AllWellRu},
};

#undef NO_LEVELS_EN
#undef NO_LEVELS_RU
#undef CANNOT_SEND_EN
#undef CANNOT_SEND_RU
#undef STILL_EN
#undef STILL_RU
#undef REMEDY_EN
#undef REMEDY_RU
#undef INI
#undef UNINSTALL_KEY
#undef PORTABLE_EN
#undef PORTABLE_RU

INSTANTIATE_TEST_SUITE_P(Findings, DiagnoseFirstFailure, testing::ValuesIn(DiagnoseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only where nothing arrives are the player's folder and settings worth reading.
TEST(SettingsFindings, AreNeededOnlyWhereTheRegionIsNotOpen) {
    Findings f;
    f.region = RegionState::Open;
    EXPECT_FALSE(NeedsSettingsFindings(f));
    for (const RegionState state :
         {RegionState::Missing, RegionState::TooSmall, RegionState::Unusable}) {
        // A region that exists but is too small or unusable counts with a missing one here: no
        // levels arrive through it either.
        f.region = state;
        EXPECT_TRUE(NeedsSettingsFindings(f));
    }
}

// The watch's findings: nothing about the levels until they have changed or held still for two
// seconds.
TEST(RegionFindings, SayNothingOfTheLevelsBeforeTwoSeconds) {
    RegionWatch w;
    BandLevels levels = {};
    w.Update(RegionState::Open, levels, 0);
    Findings f;
    // 1 ms short of two seconds: the region's state is passed on at once, the verdict on its
    // levels is held back.
    AddRegionFindings(w, 1999, f);
    EXPECT_EQ(f.region, RegionState::Open);
    EXPECT_FALSE(f.levelsChange.has_value());
    // Whole seconds, cut and not rounded: 3999 ms gives 3. The same findings are filled again, so
    // what the earlier call left must be replaced.
    AddRegionFindings(w, 3999, f);
    EXPECT_EQ(f.levelsChange, false);
    EXPECT_EQ(f.unchangedSeconds, 3);
    levels[0] = 9;
    w.Update(RegionState::Open, levels, 4000);
    // The change counts at the very moment it is read, and true must replace the false that the
    // call before left in f.
    AddRegionFindings(w, 4000, f);
    EXPECT_EQ(f.levelsChange, true);
}

// The status line: that levels arrive, or that they have only just appeared; once the region is
// missing or its levels have held still for two seconds, the diagnosis's line.
TEST(StatusLine, SaysWhatArrivesAndTheDiagnosisWhenItIsNews) {
    // Made by hand, so that the test does not hang on the real sentences. The line expected below
    // is its two texts joined by one space.
    const Diagnosis stopped = {Step::LevelsChange, "Headline.", "What to change."};
    RegionWatch w;
    EXPECT_EQ(StatusLine(w, 0, stopped, Language::English), "Headline. What to change.")
        << "no reading yet: not there";
    BandLevels levels = {};
    w.Update(RegionState::Open, levels, 0);
    EXPECT_EQ(StatusLine(w, 1999, stopped, Language::English), "Waiting for the levels to change.");
    EXPECT_EQ(StatusLine(w, 1999, stopped, Language::Russian),
              "Ждём, когда уровни начнут меняться.");
    // The diagnosis carries its text ready-made, so the language asked for here does not alter it;
    // it matters only for the status line's own sentences.
    EXPECT_EQ(StatusLine(w, 2000, stopped, Language::Russian), "Headline. What to change.");
    levels[0] = 1;
    w.Update(RegionState::Open, levels, 2500);
    EXPECT_EQ(StatusLine(w, 2600, stopped, Language::English), "The plug-in is sending levels.");
    EXPECT_EQ(StatusLine(w, 2600, stopped, Language::Russian), "Плагин передаёт уровни.");
    // The levels changed just 500 ms ago and would still count as arriving. The state of the
    // region overrides that, with no wait of two seconds.
    w.Update(RegionState::TooSmall, levels, 3000);
    EXPECT_EQ(StatusLine(w, 3000, stopped, Language::English), "Headline. What to change.");
}

// ---- the status line's lines ---------------------------------------------------------------

// A font of the tests' own: every character 10 units wide, the ellipsis 6.
int Width(std::u16string_view text) {
    // Round figures make the expected breaks countable by hand: a box of 100 holds ten characters,
    // or nine and the ellipsis (96), while ten and the ellipsis (106) are too wide.
    int width = 0;
    for (const char16_t c : text) {
        width += c == Ellipsis ? 6 : 10;
    }
    return width;
}

// The width is in the units of the measuring function above, so the expected lines hold only as
// long as its figures do.
struct FitCase {
    const char* name;
    std::u16string text;
    int width;
    std::size_t maxLines;
    std::vector<std::u16string> lines;
};

class StatusLines : public testing::TestWithParam<FitCase> {};

TEST_P(StatusLines, FitTheirBox) {
    const FitCase& c = GetParam();
    // The measuring function is passed in, so the breaking of lines can be tested without a real
    // font.
    const std::vector<std::u16string> lines = FitLines(c.text, c.width, c.maxLines, Width);
    EXPECT_EQ(lines, c.lines);
    for (const std::u16string& line : lines) {
        // A box narrower than one character still gets a character on each line, so the limit
        // cannot be less than 10; with a plain c.width the box of 5 would fail here.
        EXPECT_LE(Width(line), std::max(c.width, 10)) << "wider than its box";
    }
}

// Most widths are set so that one more piece just fails to fit. "C:\Program" is ten characters and
// fills its box of 100 exactly; of "Files\Winamp\Plugins" ten would fit, but the line goes back to
// the backslash after "Files"; "Plugins now" is eleven, so its two words part.
const FitCase FitCases[] = {
    {"FitOnOneLine", u"No levels.", 100, 3, {u"No levels."}},
    {"BreakAtSpaces",
     u"No levels: the plug-in is not running.",
     120,
     5,
     {u"No levels:", u"the plug-in", u"is not", u"running."}},
    {"TakeSpacesInARowForOne", u"a  b", 100, 1, {u"a b"}},
    // A path wider than the box: after its last backslash that fits, else where it no longer
    // fits.
    {"BreakALongPathAfterABackslash",
     u"in C:\\Program Files\\Winamp\\Plugins now",
     100,
     6,
     {u"in", u"C:\\Program", u"Files\\", u"Winamp\\", u"Plugins", u"now"}},
    {"BreakAWordWithoutBackslashesWhereItNoLongerFits",
     u"HKLMSoftwareMicrosoft",
     50,
     5,
     {u"HKLMS", u"oftwa", u"reMic", u"rosof", u"t"}},
    // Too few lines: the last one cut to leave room for the ellipsis.
    {"CutTheLastLineWithAnEllipsis", u"one two three four", 90, 2, {u"one two", u"three\u2026"}},
    {"CutAWordThatFillsTheLastLine", u"abcdefghij klm", 100, 1, {u"abcdefghi\u2026"}},
    {"CutInsideALongWord",
     u"abcdefghijklmnopqrstuvwxyz",
     100,
     2,
     {u"abcdefghij", u"klmnopqrs\u2026"}},
    // A box narrower than a character: one a line, and at least one line.
    {"KeepACharacterALineInANarrowBox", u"ab", 5, 2, {u"a", u"b"}},
    {"KeepOneLineWhereNoneWasAllowed", u"ab cd", 100, 0, {u"ab cd"}},
    {"GiveNoLinesForNoText", u"", 100, 3, {}},
};

INSTANTIATE_TEST_SUITE_P(Texts, StatusLines, testing::ValuesIn(FitCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
