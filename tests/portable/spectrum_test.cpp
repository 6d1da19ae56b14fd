// The player's spectrum as Winamp 5.x computes it, checked on signals whose entries can be
// worked out by hand, and the built-in signal checked to give every band something to show.
#include "band_reduction.h"
#include "spectrum.h"
#include "test_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

// A sine at exactly FFT bin k: k cycles in every SpectrumFftSize samples.
std::vector<std::int16_t> BinSine(std::size_t k, double amplitude, std::size_t samples) {
    std::vector<std::int16_t> s(samples);
    for (std::size_t n = 0; n < samples; ++n) {
        s[n] = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2.0 * Pi * k * n / SpectrumFftSize)));
    }
    return s;
}

// Runs contiguous blocks through one filter state, so that its start-up has died away, and
// returns the last block's entries.
void Settled(const std::vector<std::int16_t>& s, std::uint8_t (&entries)[SpectrumWidth]) {
    DcFilterState dc;
    for (std::size_t at = 0; at + SpectrumFftSize <= s.size(); at += SpectrumFftSize) {
        ComputeSpectrum(s.data() + at, SpectrumFftSize, 1, dc, entries);
    }
}

constexpr std::size_t ThreeBlocks = 3 * SpectrumFftSize;

// Amplitude 2048 keeps a high byte of 8: the Hann window's coherent gain 1/2 and the real sine's
// half share give |X_k| = 8 * 512 / 4 = 1024, /16 = 64. The neighbours k +- 1 get half of it.
constexpr double Moderate = 2048.0;
constexpr int PeakEntry = 64;
constexpr int NeighbourEntry = 32;
constexpr int Tolerance = 4; // the high byte's rounding and the DC filter's slope

class SpectrumBin : public testing::TestWithParam<std::size_t> {};

TEST_P(SpectrumBin, ASineAtABinPeaksAtItsEntry) {
    const std::size_t k = GetParam();
    std::uint8_t e[SpectrumWidth];
    Settled(BinSine(k, Moderate, ThreeBlocks), e);
    const std::size_t peak = std::max_element(e, e + SpectrumWidth) - e;
    EXPECT_EQ(peak, 2 * k + 1);
    EXPECT_NEAR(e[2 * k + 1], PeakEntry, Tolerance);
    EXPECT_NEAR(e[2 * k - 1], NeighbourEntry, Tolerance);                   // m_(k-1)
    EXPECT_NEAR(e[2 * k], (PeakEntry + NeighbourEntry) / 2, Tolerance);     // (m_k + m_(k-1)) / 2
    EXPECT_NEAR(e[2 * k + 2], (PeakEntry + NeighbourEntry) / 2, Tolerance); // (m_(k+1) + m_k) / 2
    // Two bins away the Hann window leaks nothing.
    EXPECT_LE(e[2 * k + 5], 2);
    EXPECT_LE(e[2 * k - 3], 2);
}

// 431 Hz, 3.4 kHz, 8.6 kHz and 17.2 kHz at 44.1 kHz.
INSTANTIATE_TEST_SUITE_P(Bins, SpectrumBin, testing::Values(5, 39, 100, 200));

TEST(Spectrum, SilenceGivesZeros) {
    const std::vector<std::int16_t> silence(ThreeBlocks, 0);
    std::uint8_t e[SpectrumWidth];
    Settled(silence, e);
    EXPECT_TRUE(std::all_of(e, e + SpectrumWidth, [](std::uint8_t v) { return v == 0; }));
}

// A high byte of 127 gives |X_k| / 16 = 127 * 128 / 16 = 1016, far above a byte.
TEST(Spectrum, AFullScaleSineSaturates) {
    const std::size_t k = 39;
    std::uint8_t e[SpectrumWidth];
    Settled(BinSine(k, 32767.0, ThreeBlocks), e);
    EXPECT_EQ(e[2 * k + 1], 255);
    EXPECT_EQ(e[2 * k], 255);     // both of its halves are held at 255
    EXPECT_EQ(e[2 * k - 1], 255); // the neighbour's 508 too
}

// Entries 512..575 are no data: the last real entry halved again and again.
TEST(Spectrum, EntriesPast511HalveTheLastOne) {
    std::uint8_t e[SpectrumWidth];
    Settled(BinSine(255, Moderate, ThreeBlocks), e);
    ASSERT_NEAR(e[511], PeakEntry, Tolerance);
    for (std::size_t i = 512; i < SpectrumWidth; ++i) {
        EXPECT_EQ(e[i], e[i - 1] / 2) << "entry " << i;
    }
    EXPECT_EQ(e[575], 0);
}

// Samples below the high byte's step vanish: 255 and -256 are high bytes 0 and -1, and the DC
// filter removes any constant; only the first block sees the filter's start-up.
TEST(Spectrum, AConstantOffsetIsFilteredOut) {
    const std::vector<std::int16_t> offset(ThreeBlocks, 16 * 256);
    std::uint8_t e[SpectrumWidth];
    Settled(offset, e);
    EXPECT_TRUE(std::all_of(e, e + SpectrumWidth, [](std::uint8_t v) { return v <= 1; }));
}

TEST(SpectrumAnalyzer, KeepsTheChannelsApartAndFeedsMonoToBoth) {
    const std::size_t k = 20;
    const std::vector<std::int16_t> tone = BinSine(k, Moderate, ThreeBlocks);
    std::vector<std::int16_t> stereo(2 * ThreeBlocks, 0); // tone left, silence right
    for (std::size_t n = 0; n < ThreeBlocks; ++n) {
        stereo[2 * n] = tone[n];
    }
    SpectrumAnalyzer a;
    SpectrumFrame f;
    for (std::size_t at = 0; at < ThreeBlocks; at += SpectrumFftSize) {
        a.Frame(stereo.data(), ThreeBlocks, 2, at, f);
    }
    EXPECT_NEAR(f[0][2 * k + 1], PeakEntry, Tolerance);
    EXPECT_TRUE(std::all_of(f[1], f[1] + SpectrumWidth, [](std::uint8_t v) { return v == 0; }));

    SpectrumAnalyzer mono;
    for (std::size_t at = 0; at < ThreeBlocks; at += SpectrumFftSize) {
        mono.Frame(tone.data(), ThreeBlocks, 1, at, f);
    }
    EXPECT_NEAR(f[0][2 * k + 1], PeakEntry, Tolerance);
    EXPECT_TRUE(std::equal(f[0], f[0] + SpectrumWidth, f[1]));
}

TEST(SpectrumAnalyzer, PastTheEndIsSilence) {
    const std::vector<std::int16_t> tone = BinSine(20, 32767.0, SpectrumFftSize);
    SpectrumAnalyzer a;
    SpectrumFrame f;
    a.Frame(tone.data(), SpectrumFftSize, 1, SpectrumFftSize, f);
    for (const auto& channel : f) {
        EXPECT_TRUE(std::all_of(channel, channel + SpectrumWidth, [](auto v) { return v == 0; }));
    }
}

// The built-in signal sweeps every band: each one must at some time rise to half scale or more,
// and the two channels must differ (the hat and bass are panned).
TEST(TestSignal, EveryBandHasSomethingToShow) {
    const WavAudio signal = MakeTestSignal();
    ASSERT_EQ(signal.sampleRate, TestSignalRate);
    ASSERT_EQ(signal.channels, 2);
    ASSERT_EQ(signal.Frames(), static_cast<std::size_t>(TestSignalSeconds * TestSignalRate));

    constexpr std::size_t Step = 1103; // about 25 ms, a player's frame rate
    SpectrumAnalyzer analyzer;
    SpectrumFrame frame;
    BandLevels levels;
    int loudest[BandCount] = {};
    bool channelsDiffer = false;
    for (std::size_t at = 0; at < signal.Frames(); at += Step) {
        analyzer.Frame(signal.samples.data(), signal.Frames(), 2, at, frame);
        channelsDiffer =
            channelsDiffer || !std::equal(frame[0], frame[0] + SpectrumWidth, frame[1]);
        ReduceSpectrum(frame, levels);
        for (std::size_t b = 0; b < BandCount; ++b) {
            loudest[b] = std::max<int>(loudest[b], levels[b]);
        }
    }
    for (std::size_t b = 0; b < BandCount; ++b) {
        EXPECT_GE(loudest[b], 128) << "band " << b;
    }
    EXPECT_TRUE(channelsDiffer);
}

} // namespace
