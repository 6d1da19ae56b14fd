// The player's spectrum as Winamp 5.x and the decoder compute it, checked on signals whose
// entries can be worked out by hand, and the built-in signal checked to give every band
// something to show.
#include "band_reduction.h"
#include "fft.h"
#include "spectrum.h"
#include "test_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

// A sine of `cycles` periods in every `period` samples, as interleaved stereo pairs: on both
// channels, or on channel 0 only with channel 1 silent.
std::vector<std::int16_t> SinePairs(double cycles, std::size_t period, double amplitude,
                                    std::size_t frames, bool leftOnly = false) {
    std::vector<std::int16_t> s(2 * frames);
    for (std::size_t n = 0; n < frames; ++n) {
        const auto v = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2.0 * Pi * cycles * n / period)));
        s[2 * n] = v;
        s[2 * n + 1] = leftOnly ? 0 : v;
    }
    return s;
}

bool AllZero(const std::uint8_t* entries) {
    return std::all_of(entries, entries + SpectrumWidth, [](std::uint8_t v) { return v == 0; });
}

// ---- Winamp 5.x

constexpr std::size_t W5 = Winamp5Spectrum::FftSize;
constexpr std::size_t ThreeBlocks = 3 * W5;

// Runs contiguous blocks of 512 frames through one analyzer, so that its DC filter's start-up
// has died away, and leaves the last block's entries in `f`.
void Settled(const std::vector<std::int16_t>& pairs, SpectrumFrame& f) {
    Winamp5Spectrum a;
    for (std::size_t at = 0; at + W5 <= pairs.size() / 2; at += W5) {
        a.Frame(pairs.data() + 2 * at, W5, f);
    }
}

// Amplitude 2048 keeps a high byte of 8: the Hann window's coherent gain 1/2 and the real sine's
// half share give |X_k| = 8 * 512 / 4 = 1024, /16 = 64. The neighbours k +- 1 get half of it.
constexpr double Moderate = 2048.0;
constexpr int PeakEntry = 64;
constexpr int NeighbourEntry = 32;
constexpr int Tolerance = 4; // the high byte's rounding and the DC filter's slope

struct BinCase {
    const char* name;
    std::size_t bin; // FFT bin k of 512
    double hz;       // by hand: k * 44100 / 512
};

class Winamp5Bin : public testing::TestWithParam<BinCase> {};

// A sine at bin k peaks at entry 2k+1 (|X_k|), and that is the entry EntryHz names for its
// frequency.
TEST_P(Winamp5Bin, ASineAtABinPeaksAtItsEntry) {
    const std::size_t k = GetParam().bin;
    SpectrumFrame f;
    Settled(SinePairs(static_cast<double>(k), W5, Moderate, ThreeBlocks), f);
    const std::uint8_t* e = f[0];
    const std::size_t peak = std::max_element(e, e + SpectrumWidth) - e;
    EXPECT_EQ(peak, 2 * k + 1);
    EXPECT_DOUBLE_EQ(EntryHz(SpectrumKind::Winamp5, peak, 44100), GetParam().hz);
    EXPECT_NEAR(e[2 * k + 1], PeakEntry, Tolerance);
    EXPECT_NEAR(e[2 * k - 1], NeighbourEntry, Tolerance);                   // m_(k-1)
    EXPECT_NEAR(e[2 * k], (PeakEntry + NeighbourEntry) / 2, Tolerance);     // (m_k + m_(k-1)) / 2
    EXPECT_NEAR(e[2 * k + 2], (PeakEntry + NeighbourEntry) / 2, Tolerance); // (m_(k+1) + m_k) / 2
    // Two bins away the Hann window leaks nothing.
    EXPECT_LE(e[2 * k + 5], 2);
    EXPECT_LE(e[2 * k - 3], 2);
    EXPECT_TRUE(std::equal(f[0], f[0] + SpectrumWidth, f[1]));
}

const BinCase BinCases[] = {
    {"Bin5At431Hz", 5, 430.6640625},
    {"Bin39At3359Hz", 39, 3359.1796875},
    {"Bin100At8613Hz", 100, 8613.28125},
    {"Bin200At17227Hz", 200, 17226.5625},
};

INSTANTIATE_TEST_SUITE_P(Bins, Winamp5Bin, testing::ValuesIn(BinCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Winamp5Spectrum, SilenceGivesZeros) {
    SpectrumFrame f;
    Settled(std::vector<std::int16_t>(2 * ThreeBlocks, 0), f);
    EXPECT_TRUE(AllZero(f[0]) && AllZero(f[1]));
}

// A high byte of 127 gives |X_k| / 16 = 127 * 128 / 16 = 1016, far above a byte.
TEST(Winamp5Spectrum, AFullScaleSineSaturates) {
    const std::size_t k = 39;
    SpectrumFrame f;
    Settled(SinePairs(k, W5, 32767.0, ThreeBlocks), f);
    EXPECT_EQ(f[0][2 * k + 1], 255);
    EXPECT_EQ(f[0][2 * k], 255);     // both of its halves are held at 255
    EXPECT_EQ(f[0][2 * k - 1], 255); // the neighbour's 508 too
}

// Entries 512..575 are no data: the last real entry halved again and again.
TEST(Winamp5Spectrum, EntriesPast511HalveTheLastOne) {
    SpectrumFrame f;
    Settled(SinePairs(255, W5, Moderate, ThreeBlocks), f);
    const std::uint8_t* e = f[0];
    ASSERT_NEAR(e[511], PeakEntry, Tolerance);
    for (std::size_t i = 512; i < SpectrumWidth; ++i) {
        EXPECT_EQ(e[i], e[i - 1] / 2) << "entry " << i;
    }
    EXPECT_EQ(e[575], 0);
}

// Samples below the high byte's step vanish: 255 and -256 are high bytes 0 and -1, and the DC
// filter removes any constant; only the first block sees the filter's start-up.
TEST(Winamp5Spectrum, AConstantOffsetIsFilteredOut) {
    SpectrumFrame f;
    Settled(std::vector<std::int16_t>(2 * ThreeBlocks, 16 * 256), f);
    for (const auto& channel : f) {
        EXPECT_TRUE(std::all_of(channel, channel + SpectrumWidth, [](auto v) { return v <= 1; }));
    }
}

TEST(Winamp5Spectrum, KeepsTheChannelsApart) {
    const std::size_t k = 20;
    SpectrumFrame f;
    Settled(SinePairs(k, W5, Moderate, ThreeBlocks, true), f);
    EXPECT_NEAR(f[0][2 * k + 1], PeakEntry, Tolerance);
    EXPECT_TRUE(AllZero(f[1]));
}

// Missing samples are silence: none at all gives zeros (after silence), and a short block is
// a block of that many samples followed by zeros.
TEST(Winamp5Spectrum, MissingSamplesAreSilence) {
    const std::vector<std::int16_t> tone = SinePairs(20, W5, 32767.0, W5);
    Winamp5Spectrum none;
    SpectrumFrame f;
    none.Frame(nullptr, 0, f);
    EXPECT_TRUE(AllZero(f[0]) && AllZero(f[1]));

    std::vector<std::int16_t> padded(tone.begin(), tone.begin() + 2 * 100);
    padded.resize(2 * W5, 0);
    Winamp5Spectrum shortBlock, paddedBlock;
    SpectrumFrame a, b;
    shortBlock.Frame(tone.data(), 100, a);
    paddedBlock.Frame(padded.data(), W5, b);
    EXPECT_TRUE(std::equal(&a[0][0], &a[0][0] + sizeof a, &b[0][0]));
}

// ---- The decoder

constexpr std::size_t Block = DecoderSpectrum::BlockFrames; // 576
constexpr std::size_t D = DecoderSpectrum::FftSize;         // 1152
constexpr double Rate = 44100.0;

// Two blocks through a fresh analyzer: the second frame's window is all tone.
void TwoBlocks(const std::vector<std::int16_t>& pairs, SpectrumFrame& f) {
    DecoderSpectrum a;
    a.Frame(pairs.data(), Block, f);
    a.Frame(pairs.data() + 2 * Block, Block, f);
}

// Amplitude 3276.7 (a tenth of full scale): |X| = A * 1152 / 4 at the sine's bin, so the entry
// is A * 1275 / 32767 = 127.5 -> 127; its neighbours get half, 63.75 -> 63; the Hann window
// leaks nothing further.
constexpr double Tenth = 3276.7;
constexpr int DecoderPeak = 127;
constexpr int DecoderNeighbour = 63;

struct EntryCase {
    const char* name;
    std::size_t entry;
};

class DecoderEntry : public testing::TestWithParam<EntryCase> {};

// A sine at the centre of entry i, (i + 1) * rate / 1152 Hz, lights entry i.
TEST_P(DecoderEntry, ASineAtItsCentreLightsIt) {
    const std::size_t i = GetParam().entry;
    const double hz = (i + 1) * Rate / 1152.0; // by hand: entry i is FFT bin i + 1
    EXPECT_DOUBLE_EQ(EntryHz(SpectrumKind::Decoder, i, Rate), hz);
    SpectrumFrame f;
    TwoBlocks(SinePairs(hz * D / Rate, D, Tenth, 2 * Block), f);
    for (const auto& e : f) {
        for (std::size_t j = 0; j < SpectrumWidth; ++j) {
            const int expected = j == i                     ? DecoderPeak
                                 : j + 1 == i || j == i + 1 ? DecoderNeighbour
                                                            : 0;
            ASSERT_NEAR(e[j], expected, 1) << "entry " << j << " for a sine at entry " << i;
        }
    }
}

// Entry 0 is bin 1 (bin 0, the DC, is not shown). A sine at entry 574 would leave the Nyquist
// entry 575 empty: a sine has no share there.
const EntryCase EntryCases[] = {
    {"Entry0At38Hz", 0},     {"Entry1At77Hz", 1},        {"Entry10At421Hz", 10},
    {"Entry88At3407Hz", 88}, {"Entry287At11025Hz", 287}, {"Entry573At21973Hz", 573},
};

INSTANTIATE_TEST_SUITE_P(Entries, DecoderEntry, testing::ValuesIn(EntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// At full scale the peak is 1275 and its neighbours 637: all held at 255.
TEST(DecoderSpectrum, FullScaleHoldsAt255) {
    const std::size_t i = 40;
    SpectrumFrame f;
    TwoBlocks(SinePairs(static_cast<double>(i + 1), D, 32767.0, 2 * Block), f);
    EXPECT_EQ(f[0][i], 255);
    EXPECT_EQ(f[0][i - 1], 255);
    EXPECT_EQ(f[0][i + 1], 255);
    EXPECT_EQ(f[0][i + 3], 0);
}

TEST(DecoderSpectrum, SilenceGivesZeros) {
    DecoderSpectrum a;
    SpectrumFrame f;
    const std::vector<std::int16_t> silence(2 * Block, 0);
    a.Frame(silence.data(), Block, f);
    a.Frame(silence.data(), Block, f);
    EXPECT_TRUE(AllZero(f[0]) && AllZero(f[1]));
    a.Frame(nullptr, 0, f); // no samples at all: silence too
    EXPECT_TRUE(AllZero(f[0]) && AllZero(f[1]));
}

// Each frame transforms the previous block and this one: a tone in one block shows in the next
// frame too, and is gone in the one after; channel 1 stays silent throughout.
TEST(DecoderSpectrum, OverlapsThePreviousBlockAndKeepsTheChannelsApart) {
    const std::size_t i = 100;
    const std::vector<std::int16_t> tone = SinePairs(i + 1, D, 32767.0, Block, true);
    DecoderSpectrum a;
    SpectrumFrame f;
    a.Frame(tone.data(), Block, f);
    EXPECT_GT(f[0][i], 100);
    a.Frame(nullptr, 0, f);
    EXPECT_GT(f[0][i], 100);
    EXPECT_TRUE(AllZero(f[1]));
    a.Frame(nullptr, 0, f);
    EXPECT_TRUE(AllZero(f[0]));
}

// ---- The FFTs, against a plain DFT on random input

std::vector<fft::Complex> PlainDft(const std::vector<fft::Complex>& x) {
    const std::size_t n = x.size();
    std::vector<fft::Complex> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t j = 0; j < n; ++j) {
            out[k] += x[j] * std::polar(1.0, -2.0 * Pi * static_cast<double>(k * j % n) / n);
        }
    }
    return out;
}

std::vector<double> RandomValues(std::uint32_t seed, std::size_t count) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> v(count);
    for (double& x : v) {
        x = value(rng);
    }
    return v;
}

// Values of up to 1 summed over at most 1152 points: the transform's rounding stays far below.
constexpr double FftTolerance = 1e-9;

TEST(Fft, Radix2MatchesAPlainDft) {
    constexpr std::size_t N = Winamp5Spectrum::FftSize;
    const std::vector<double> re = RandomValues(4, N), im = RandomValues(5, N);
    std::vector<fft::Complex> x(N);
    for (std::size_t n = 0; n < N; ++n) {
        x[n] = {re[n], im[n]};
    }
    const std::vector<fft::Complex> expected = PlainDft(x);
    const fft::Radix2<N> transform;
    transform(x.data());
    for (std::size_t k = 0; k < N; ++k) {
        ASSERT_NEAR(std::abs(x[k] - expected[k]), 0.0, FftTolerance) << "bin " << k;
    }
}

TEST(Fft, MixedRadixMatchesAPlainDft) {
    constexpr std::size_t P = 128, Q = 9; // the decoder's 1152 points
    const std::vector<double> x = RandomValues(6, P * Q);
    const std::vector<fft::Complex> expected = PlainDft({x.begin(), x.end()});
    const fft::MixedReal<P, Q> transform;
    double in[P * Q];
    fft::Complex rows[Q][P];
    std::copy(x.begin(), x.end(), in);
    transform(in, rows);
    for (std::size_t k = 0; k < P * Q; ++k) {
        ASSERT_NEAR(std::abs(rows[k % Q][k / Q] - expected[k]), 0.0, FftTolerance) << "bin " << k;
    }
}

// ---- Entry frequencies

// Winamp 5.x: entry 2k+1 is bin k of 512 (k * 44100 / 512 Hz, 86.1328125 Hz a bin), entry 2k
// halfway between bins k-1 and k, entry 0 is bin 0 again. So entries 0 and 1 stand at 0 Hz,
// entry 2 halfway to bin 1 (43.06640625 Hz), entry 3 at bin 1 (86.1328125 Hz), entry 430
// halfway between bins 214 and 215 (214.5 * 86.1328125 = 18475.48828125 Hz); at 48 kHz entry 3
// is bin 1 at 48000 / 512 = 93.75 Hz. The decoder: entry i is bin i + 1 of 1152 (entry 0 at
// 44100 / 1152 = 38.28125 Hz, entry 575 at the Nyquist 22050 Hz).
TEST(EntryHz, ForBothKinds) {
    EXPECT_DOUBLE_EQ(EntryHz(SpectrumKind::Winamp5, 0, 44100), 0);
    EXPECT_DOUBLE_EQ(EntryHz(SpectrumKind::Winamp5, 1, 44100), 0);
    EXPECT_DOUBLE_EQ(EntryHz(SpectrumKind::Winamp5, 2, 44100), 43.06640625);
    EXPECT_DOUBLE_EQ(EntryHz(SpectrumKind::Winamp5, 3, 44100), 86.1328125);
    EXPECT_DOUBLE_EQ(EntryHz(SpectrumKind::Winamp5, 430, 44100), 18475.48828125);
    EXPECT_DOUBLE_EQ(EntryHz(SpectrumKind::Winamp5, 3, 48000), 93.75);
    EXPECT_DOUBLE_EQ(EntryHz(SpectrumKind::Decoder, 0, 44100), 38.28125);
    EXPECT_DOUBLE_EQ(EntryHz(SpectrumKind::Decoder, 575, 44100), 22050);
    EXPECT_DOUBLE_EQ(EntryHz(SpectrumKind::Decoder, 0, 48000), 41.666666666666664);
}

// ---- The built-in signal

// It sweeps every band: each one must at some time rise to half scale or more, and the two
// channels must differ (the hat and bass are panned).
TEST(TestSignal, EveryBandHasSomethingToShow) {
    TestSignal signal;
    ASSERT_EQ(signal.SampleRate(), TestSignalRate);
    ASSERT_EQ(signal.Frames(), static_cast<std::uint64_t>(TestSignalSeconds * TestSignalRate));

    constexpr std::size_t Step = 1103; // about 25 ms, a player's frame rate
    Winamp5Spectrum analyzer;
    SpectrumFrame frame;
    BandLevels levels;
    int loudest[BandCount] = {};
    bool channelsDiffer = false;
    std::int16_t pairs[2 * W5];
    for (std::uint64_t at = 0; at < signal.Frames(); at += Step) {
        analyzer.Frame(pairs, signal.ReadStereo16(at, W5, pairs), frame);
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

TEST(TestSignal, ReadsUpToItsEnd) {
    TestSignal signal(0.01); // 441 frames
    ASSERT_EQ(signal.Frames(), 441u);
    std::int16_t pairs[2 * 10];
    EXPECT_EQ(signal.ReadStereo16(436, 10, pairs), 5u);
    EXPECT_EQ(signal.ReadStereo16(441, 10, pairs), 0u);
}

} // namespace
