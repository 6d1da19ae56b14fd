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

struct DiagnoseCase {
    const char* name;
    Findings findings;
    std::optional<Step> failed;
    const char* english;
};

class DiagnoseFirstFailure : public testing::TestWithParam<DiagnoseCase> {};

TEST_P(DiagnoseFirstFailure, IsTheOneTold) {
    const DiagnoseCase& c = GetParam();
    const Diagnosis d = Diagnose(c.findings, Language::English);
    EXPECT_EQ(d.failed, c.failed);
    EXPECT_EQ(d.sentence, c.english);
}

Findings Found(std::optional<bool> player, std::optional<RegionState> region,
               std::optional<bool> levelsChange, int unchangedSeconds = 0) {
    Findings f;
    f.playerRunning = player;
    f.region = region;
    f.levelsChange = levelsChange;
    f.unchangedSeconds = unchangedSeconds;
    f.regionError = "Windows error 6 (The handle is invalid.)";
    return f;
}

constexpr const char* NoPlayer = "Winamp is not running (no window of class \"Winamp v1.x\"): "
                                 "start Winamp.exe and play some music.";
constexpr const char* NoPlugin =
    "Winamp is running, but the plug-in is not: press Play with visplugin_autoexec=1 in "
    "winamp.ini, or start the plug-in under Options > Preferences > Plug-ins > Visualization.";
constexpr const char* TooSmall =
    "Another program has made a region named QuorvantisMP3Data smaller than 312 bytes, so the "
    "plug-in cannot use it: close that program, then start the plug-in again.";
constexpr const char* AllWell =
    "All is well: the plug-in publishes changing levels in QuorvantisMP3Data.";

const DiagnoseCase DiagnoseCases[] = {
    // An earlier check wins over every later one that fails too.
    {"NoPlayerBeforeAnyRegion", Found(false, RegionState::Missing, std::nullopt),
     Step::PlayerRunning, NoPlayer},
    {"NoPlayerEvenWithLevelsChanging", Found(false, RegionState::Open, true), Step::PlayerRunning,
     NoPlayer},
    {"RegionMissing", Found(true, RegionState::Missing, std::nullopt), Step::RegionExists,
     NoPlugin},
    {"RegionTooSmall", Found(true, RegionState::TooSmall, std::nullopt), Step::RegionExists,
     TooSmall},
    {"NameHeldByAnotherObject", Found(true, RegionState::Unusable, std::nullopt),
     Step::RegionExists,
     "The name QuorvantisMP3Data is held by something this program cannot read as the region "
     "(Windows error 6 (The handle is invalid.)): close the program that holds it, then start the "
     "plug-in again."},
    {"LevelsStill", Found(true, RegionState::Open, false, 5), Step::LevelsChange,
     "The levels have not changed for 5 s: Winamp is stopped, paused or playing silence; press "
     "Play in Winamp."},
    {"AllWell", Found(true, RegionState::Open, true), std::nullopt, AllWell},
    // What was not probed is passed over: a later finding still counts.
    {"PlayerNotProbed", Found(std::nullopt, RegionState::Missing, std::nullopt), Step::RegionExists,
     NoPlugin},
    {"NothingProbed", Found(std::nullopt, std::nullopt, std::nullopt), std::nullopt, AllWell},
};

INSTANTIATE_TEST_SUITE_P(Findings, DiagnoseFirstFailure, testing::ValuesIn(DiagnoseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The two sentences the Windows tests cannot reach under Wine (it rounds every region up to a
// page, and its names held by other objects are tested with the plug-in), in Russian.
TEST(DiagnoseInRussian, TooSmallAndUnusableRegions) {
    EXPECT_EQ(
        Diagnose(Found(true, RegionState::TooSmall, std::nullopt), Language::Russian).sentence,
        "Другая программа создала область QuorvantisMP3Data меньше 312 байт, и плагин не "
        "может ею пользоваться: закройте эту программу и запустите плагин снова.");
    EXPECT_EQ(
        Diagnose(Found(true, RegionState::Unusable, std::nullopt), Language::Russian).sentence,
        "Имя QuorvantisMP3Data занято тем, что эта программа не может прочитать как область "
        "(Windows error 6 (The handle is invalid.)): закройте программу, которая его держит, "
        "и запустите плагин снова.");
}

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
