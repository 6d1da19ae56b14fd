// bandmon.exe under Wine: the test plays the plug-in's part, publishing a region, and checks
// what bandmon makes of it: the twenty levels once, the plain output for a pipe, the live view,
// the end when the region closes, and no region at all.
#include "text.h"
#include "vishost_watch.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The test plays the plug-in's part: it publishes a region and checks what bandmon makes of it.
class BandmonRegion : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(RegionExists());
        region = RegionHandle::Create();
        ASSERT_TRUE(region.valid());
        for (std::size_t i = 0; i < SharedRegionSize; ++i) {
            region.data()[i] = static_cast<std::uint8_t>(i * 7 + 3); // recognisable
        }
        std::memcpy(region.data() + BandAreaOffset, Levels, BandCount);
        before = region.Bytes();
    }

    // Runs bandmon until it has shown `shown`, and then until the levels have held still for a
    // second as bandmon itself counts one: a second bandmon, writing to a pipe, has printed its
    // line of levels twice since, a second apart. Then closes the region; bandmon's output.
    std::string RunUntilShownThenClose(const std::vector<std::wstring>& args,
                                       const std::string& shown) {
        ChildProcess bandmon = Start(args);
        ChildProcess clock = Start({Bin(L"bandmon.exe"), L"--interval", L"5"});
        EXPECT_TRUE(bandmon.started()) << bandmon.startError();
        const auto seen = [](ChildProcess& p, const std::string& part) {
            const std::string out = p.Output();
            std::size_t n = 0;
            for (std::size_t at = out.find(part); at != std::string::npos;
                 at = out.find(part, at + 1)) {
                ++n;
            }
            return n;
        };
        const auto waitFor = [&](const auto& done) {
            for (DWORD start = GetTickCount(); !done() && bandmon.Running() && clock.Running() &&
                                               GetTickCount() - start < RunTimeoutMs;) {
                Sleep(5);
            }
        };
        waitFor([&] { return seen(bandmon, shown) > 0; });
        const std::size_t ticks = seen(clock, LevelsLine);
        waitFor([&] { return seen(clock, LevelsLine) >= ticks + 2; });
        EXPECT_GE(seen(clock, LevelsLine), ticks + 2) << clock.Output();
        region.Close();
        EXPECT_EQ(clock.Wait(RunTimeoutMs), 0) << clock.Output();
        EXPECT_EQ(bandmon.Wait(RunTimeoutMs), 0) << bandmon.Output();
        return bandmon.Output();
    }

    static constexpr std::uint8_t Levels[BandCount] = {0,   1,   2, 9,  10, 99, 100, 127, 128, 200,
                                                       254, 255, 0, 17, 34, 51, 68,  85,  102, 119};
    const char* LevelsLine = "0 1 2 9 10 99 100 127 128 200 254 255 0 17 34 51 68 85 102 119\n";
    RegionHandle region;
    RegionBytes before;
};

TEST_F(BandmonRegion, OncePrintsTheTwentyLevelsAndWritesNothing) {
    ChildProcess bandmon = Start({Bin(L"bandmon.exe"), L"--once"});
    EXPECT_EQ(bandmon.Wait(RunTimeoutMs), 0);
    EXPECT_EQ(bandmon.Output(), LevelsLine);
    EXPECT_EQ(region.Bytes(), before) << "bandmon changed the region";
}

// Without a console bandmon prints the centres, then a line of levels a second, and it ends
// when the region closes: it holds no handle of its own between readings.
TEST_F(BandmonRegion, PlainOutputEndsWhenTheRegionCloses) {
    const std::string out =
        RunUntilShownThenClose({Bin(L"bandmon.exe"), L"--interval", L"5"}, LevelsLine);
    // The published centre bin c of each band (the middle of its window) is Winamp 5.x's entry
    // c, which stands for (c - 1) * 44100 / 1024 Hz (entry 2k+1 is FFT bin k of 512), rounded:
    // band 0 (c = 1, bin 0) at 0 Hz, band 8 (c = 38) at 1593 Hz, band 19 (c = 430) at 18475.
    std::string centres = "centre Hz:";
    for (const band_model::BandRow& band : band_model::PublishedBands) {
        const int c = band.first + 1;
        centres += " " + std::to_string(std::lround((c - 1) * 44100.0 / 1024));
    }
    const std::string closed = "bandmon: the region has closed: the plug-in has stopped\n";
    ASSERT_EQ(out.rfind(centres + "\n" + LevelsLine, 0), 0u) << out;
    ASSERT_GE(out.size(), closed.size());
    EXPECT_EQ(out.substr(out.size() - closed.size()), closed) << out;
    // The same line a second while the levels hold still, and nothing else.
    const std::string lines =
        out.substr(centres.size() + 1, out.size() - closed.size() - centres.size() - 1);
    for (std::size_t at = 0; at < lines.size(); at += std::strlen(LevelsLine)) {
        ASSERT_EQ(lines.compare(at, std::strlen(LevelsLine), LevelsLine), 0) << out;
    }
}

// The live view drawn with escape sequences (--ansi, as the demo pipes it into a terminal)
// redraws in place and prints no plain line, also while the levels hold still.
TEST_F(BandmonRegion, AnsiLiveViewPrintsNoPlainLineWhileTheLevelsHoldStill) {
    const std::string out =
        RunUntilShownThenClose({Bin(L"bandmon.exe"), L"--interval", L"5", L"--ansi"}, "| 119");
    EXPECT_EQ(out.find(LevelsLine), std::string::npos) << out;
    // The view is drawn once: the levels did not change.
    const std::string row19 = "19  18475 Hz |"; // (430 - 1) * 44100 / 1024, rounded
    const std::size_t first = out.find(row19);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find(row19, first + 1), std::string::npos) << out;
}

TEST(Bandmon, WithoutARegionSaysSoAndExits1) {
    ChildProcess bandmon = Start({Bin(L"bandmon.exe"), L"--once"});
    EXPECT_EQ(bandmon.Wait(RunTimeoutMs), 1);
    EXPECT_EQ(bandmon.Output(), "bandmon: no shared region \"QuorvantisMP3Data\": the plug-in "
                                "must be running in a player (or in vishost)\n");
}

} // namespace
