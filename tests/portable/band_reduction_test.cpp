// Every path of the band reduction, through the dispatcher, against hand-worked figures and
// against an independent model, fed the same cases; the choice between the paths; and the
// integer steps they share, over their whole ranges.
#include "band_model.h"
#include "band_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using band_model::BandRow;
using band_model::Levels;
using band_model::PublishedBands;

// ---- the paths -----------------------------------------------------------------------------

struct Path {
    const char* name;
    ReductionPath path;
};

std::ostream& operator<<(std::ostream& os, const Path& p) {
    return os << p.name;
}

// The paths this build has and this processor runs: a path it cannot run is not registered.
std::vector<Path> RunnablePaths() {
    std::vector<Path> paths = {{"Scalar", ReductionPath::Scalar}};
#if QUORVANTIS_SSE2_PATH
    __builtin_cpu_init(); // before main: the tests are registered by static initializers
    if (__builtin_cpu_supports("sse2"))
        paths.push_back({"Sse2", ReductionPath::Sse2});
#endif
    return paths;
}
const std::vector<Path> Paths = RunnablePaths();

struct Frame {
    SpectrumFrame bins{};
};

// The destination with room on both sides, to see a write outside the twenty bytes.
struct GuardedLevels {
    std::uint8_t before[32];
    BandLevels levels;
    std::uint8_t after[32];
};

constexpr std::uint8_t Guard = 0x5A;

// Runs a path on a destination that held `poison` (the levels must not depend on it) and
// checks that nothing beside the twenty bytes was written.
Levels Reduce(const Path& path, const Frame& f, std::uint8_t poison = 0xA5) {
    GuardedLevels out;
    std::memset(&out, Guard, sizeof out);
    std::memset(out.levels, poison, sizeof out.levels);
    ReduceSpectrum(f.bins, out.levels, path.path);
    const auto intact = [](const auto& side) {
        return std::all_of(std::begin(side), std::end(side), [](auto b) { return b == Guard; });
    };
    if (!intact(out.before) || !intact(out.after))
        ADD_FAILURE() << path.name << " wrote outside the band area";
    Levels levels{};
    std::copy(std::begin(out.levels), std::end(out.levels), levels.begin());
    return levels;
}

// A test run once for every path that this build has and this processor runs.
class EveryPath : public testing::TestWithParam<Path> {
protected:
    Levels Reduce(const Frame& f, std::uint8_t poison = 0xA5) {
        return ::Reduce(GetParam(), f, poison);
    }
};

INSTANTIATE_TEST_SUITE_P(BandReduction, EveryPath, testing::ValuesIn(Paths),
                         [](const auto& info) { return std::string(info.param.name); });

Levels OnlyBands(std::initializer_list<std::pair<int, int>> bandLevel) {
    Levels l{};
    for (auto [band, level] : bandLevel)
        l[band] = level;
    return l;
}

// ---- hand-worked frames -------------------------------------------------------------------

struct Bin {
    int channel, bin, value;
};
struct HandCase {
    const char* name;
    std::vector<Bin> bins; // everything else is `fill`
    int fill;
    Levels expected;
};

std::ostream& operator<<(std::ostream& os, const HandCase& c) {
    return os << c.name;
}

const Levels GainTable = {9,  11, 12,  13,  20,  23,  28,  36,  52,  60,
                          70, 90, 110, 140, 140, 150, 150, 150, 150, 160};

const HandCase HandCases[] = {
    {"Silence", {}, 0, {}},
    {"EveryBinTenGivesTheGainTable", {}, 10, GainTable},
    {"EveryBinFullScale", {}, 255, {229, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                    255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
    // Divide by 3 first: 5 / 3 = 1, 1 * 9 = 9, 9 / 10 = 0 (multiplying first would give 1).
    {"Band0SumFiveTruncatesToZero", {{0, 0, 5}}, 0, {}},
    {"Band19SumTwo", {{0, 430, 2}}, 0, {}},
    {"Band19SumThree", {{0, 430, 3}}, 0, OnlyBands({{19, 16}})},
    {"Band19SumFive", {{0, 429, 2}, {0, 431, 3}}, 0, OnlyBands({{19, 16}})},
    {"Band19SumSix", {{1, 430, 6}}, 0, OnlyBands({{19, 32}})},
    // Per band the louder channel wins: band 0 takes 18 of channel 0 over 12, band 1 sees
    // only bin 2 (9 against 4).
    {"LargerChannelWinsPerBand",
     {{0, 0, 3}, {0, 1, 6}, {0, 2, 9}, {1, 0, 4}, {1, 1, 4}, {1, 2, 4}},
     0,
     OnlyBands({{0, 5}, {1, 3}})},
    {"ChannelOneLouder", {{1, 429, 10}, {1, 430, 10}, {1, 431, 10}}, 0, OnlyBands({{19, 160}})},
    {"ChannelsTied", {{0, 38, 9}, {1, 37, 4}, {1, 39, 5}}, 0, OnlyBands({{8, 52 * 3 / 10}})},
    {"SharedEdgeBinCountsInTwoBands", {{0, 2, 30}}, 0, OnlyBands({{0, 9}, {1, 11}})},
    {"EdgeBinsFourSixEight",
     {{1, 4, 30}, {1, 6, 30}, {1, 8, 30}},
     0,
     OnlyBands({{1, 11}, {2, 24}, {3, 26}, {4, 20}})},
    {"IgnoredBinsElevenAndFiveHundred",
     {{0, 11, 255}, {1, 11, 255}, {0, 500, 255}, {1, 500, 255}},
     0,
     {}},
    // 696 / 3 = 232, * 11 = 2552, / 10 = 255: the largest level that needs no holding.
    {"Band1ExactlyFullScale",
     {{0, 2, 232}, {0, 3, 232}, {0, 4, 232}},
     0,
     OnlyBands({{0, 69}, {1, 255}, {2, 92}})},
    // 699 / 3 = 233, * 11 = 2563, / 10 = 256: held at 255, not wrapped to 0.
    {"Band1OneAboveFullScaleIsHeld",
     {{1, 2, 233}, {1, 3, 233}, {1, 4, 233}},
     0,
     OnlyBands({{0, 69}, {1, 255}, {2, 92}})},
    // Band 19's largest level, 765 / 3 * 160 / 10 = 4080, is held too (4080 mod 256 = 240).
    {"Band19LargestLevelIsHeld",
     {{0, 429, 255}, {0, 430, 255}, {0, 431, 255}},
     0,
     OnlyBands({{19, 255}})},
};

class HandWorked : public testing::TestWithParam<std::tuple<Path, HandCase>> {};

TEST_P(HandWorked, Levels) {
    const auto& [path, c] = GetParam();
    Frame f;
    std::memset(f.bins, c.fill, sizeof f.bins);
    for (const Bin& b : c.bins)
        f.bins[b.channel][b.bin] = static_cast<std::uint8_t>(b.value);
    EXPECT_EQ(Reduce(path, f), c.expected);
}

INSTANTIATE_TEST_SUITE_P(BandReduction, HandWorked,
                         testing::Combine(testing::ValuesIn(Paths), testing::ValuesIn(HandCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// ---- the choice of path ------------------------------------------------------------------

// SSE2 only where the build has that path and the system says SSE2 is usable; the dispatcher's
// default is the path every processor runs.
TEST(ChooseReductionPath, SseTwoOnlyWhereUsableAndBuilt) {
    EXPECT_EQ(ChooseReductionPath(false), ReductionPath::Scalar);
    EXPECT_EQ(ChooseReductionPath(true),
              QUORVANTIS_SSE2_PATH ? ReductionPath::Sse2 : ReductionPath::Scalar);
    static_assert(ChooseReductionPath(false) == ReductionPath::Scalar);
}

// ---- the windows -------------------------------------------------------------------------

TEST(BandReduction, TablesAreThePublishedOnes) {
    for (std::size_t b = 0; b < BandCount; ++b) {
        EXPECT_EQ(BandCentreBins[b], PublishedBands[b].first + 1) << "band " << b;
        EXPECT_EQ(BandGains[b], PublishedBands[b].gain) << "band " << b;
    }
}

// A single bin of 30 (S = 30, so S / 3 * gain / 10 = gain) lights exactly the bands whose
// window holds it, in either channel; every other bin of the frame is ignored.
TEST_P(EveryPath, EachBinLightsExactlyTheBandsWhoseWindowHoldsIt) {
    for (int channel = 0; channel < 2; ++channel) {
        for (int bin = 0; bin < static_cast<int>(SpectrumWidth); ++bin) {
            Frame f;
            f.bins[channel][bin] = 30;
            Levels expected{};
            for (std::size_t b = 0; b < BandCount; ++b)
                if (bin >= PublishedBands[b].first && bin <= PublishedBands[b].last)
                    expected[b] = PublishedBands[b].gain;
            ASSERT_EQ(Reduce(f), expected) << "channel " << channel << ", bin " << bin;
        }
    }
}

// ---- differential run against a plain model ----------------------------------------------

Levels Model(const Frame& f) {
    return band_model::Model(f.bins);
}

TEST_P(EveryPath, MatchesModelOnRandomAndStructuredFrames) {
    std::mt19937 rng(20261218);
    // Value ranges that stress different steps: truncation near zero, the holding boundary,
    // full scale, and sparse frames where one channel dominates.
    const std::pair<int, int> ranges[] = {{0, 255}, {0, 7}, {200, 255}, {60, 120}, {0, 1}};
    for (int round = 0; round < 20000; ++round) {
        Frame f;
        const auto [lo, hi] = ranges[round % std::size(ranges)];
        std::uniform_int_distribution<int> value(lo, hi);
        const bool sparse = round % 3 == 0;
        for (auto& channel : f.bins)
            for (auto& bin : channel)
                bin = static_cast<std::uint8_t>(sparse && rng() % 8 ? 0 : value(rng));
        if (round % 7 == 0) // one channel silent
            std::memset(f.bins[rng() % 2], 0, SpectrumWidth);
        ASSERT_EQ(Reduce(f, static_cast<std::uint8_t>(rng())), Model(f)) << "round " << round;
    }
    // Every window sum in both channels at once, for every band: S from 0 to 765.
    for (int s = 0; s <= 765; ++s) {
        Frame f;
        for (const BandRow& row : PublishedBands) {
            const int lowSide = s / 3, centre = s - 2 * lowSide;
            f.bins[s % 2][row.first] = static_cast<std::uint8_t>(lowSide);
            f.bins[s % 2][row.first + 1] = static_cast<std::uint8_t>(centre > 255 ? 255 : centre);
            f.bins[s % 2][row.last] =
                static_cast<std::uint8_t>(centre > 255 ? lowSide + centre - 255 : lowSide);
        }
        ASSERT_EQ(Reduce(f), Model(f)) << "S = " << s;
    }
}

// The level depends on a band's windows only through their two sums: every pair (L, R) of
// sums, 0 to 765 each, in every band. Bands 0 to 4 share edge bins, so the even and the odd
// ones among them take turns; the bands not set then see parts of their neighbours' windows.
TEST_P(EveryPath, EveryPairOfWindowSumsInEveryBand) {
    const auto put = [](std::uint8_t* channel, const BandRow& row, int sum) {
        const int first = std::min(sum, 255), centre = std::min(sum - first, 255);
        channel[row.first] = static_cast<std::uint8_t>(first);
        channel[row.first + 1] = static_cast<std::uint8_t>(centre);
        channel[row.last] = static_cast<std::uint8_t>(sum - first - centre);
    };
    for (std::size_t turn = 0; turn < 2; ++turn) {
        Frame f;
        for (int l = 0; l <= 765; ++l) {
            for (int r = 0; r <= 765; ++r) {
                for (std::size_t b = 0; b < BandCount; ++b) {
                    if (b >= 5 || b % 2 == turn) {
                        put(f.bins[0], PublishedBands[b], l);
                        put(f.bins[1], PublishedBands[b], r);
                    }
                }
                ASSERT_EQ(Reduce(f), Model(f)) << "L = " << l << ", R = " << r << ", turn " << turn;
            }
        }
    }
}

// ---- the integer steps --------------------------------------------------------------------

// Every window sum a band can have, 0 to 765, and on up to where the claim in the header ends.
TEST(BandSteps, ThirdMultiplierDividesEveryWindowSumByThree) {
    for (std::uint32_t s = 0; s <= 32767; ++s)
        ASSERT_EQ((s * ThirdMultiplier) >> 16, s / 3) << "S = " << s;
}

// Every third q = S / 3 (0 to 255) with every gain a band can have (0 to 255, the table's
// among them): the fused gain and division by 10, as 16-bit lanes hold them.
TEST(BandSteps, GainMultiplierAppliesEveryGainToEveryThird) {
    for (std::uint32_t gain = 0; gain <= 255; ++gain) {
        const std::uint32_t m = GainMultiplier(static_cast<std::uint8_t>(gain));
        ASSERT_LE(m, 0xFFFFu) << "gain " << gain;
        for (std::uint32_t q = 0; q <= 255; ++q) {
            ASSERT_LE(q << GainPreShift, 0xFFFFu);
            ASSERT_EQ(((q << GainPreShift) * m) >> 16, q * gain / 10)
                << "q = " << q << ", gain " << gain;
        }
    }
}

} // namespace
