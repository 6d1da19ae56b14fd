// The player's spectrum as Winamp 5.x and the decoder compute it, checked on signals whose
// entries can be worked out by hand and, entry for entry, against an independent model of
// Winamp 5.x's computation; the FFTs against a plain DFT; and the built-in signal checked to
// give every band something to show.
#include "band_reduction.h"
#include "fft.h"
#include "spectrum.h"
#include "test_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <ostream>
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
constexpr std::size_t BlockOf576 = PlayerBlockFrames;
constexpr std::uint8_t Untouched = 0xA5; // what a channel not asked for must keep

// Interleaved samples of `channels` a frame.
using Samples = std::vector<std::int16_t>;

Samples ConstantPairs(std::int16_t value, std::size_t frames) {
    return Samples(2 * frames, value);
}

// Any 16-bit values, the channels apart: white noise over the whole range; the same every run.
Samples RandomSamples(std::uint32_t seed, std::size_t frames, std::size_t channels = 2) {
    std::mt19937 rng(seed);
    Samples s(channels * frames);
    for (std::int16_t& v : s) {
        v = static_cast<std::int16_t>(static_cast<std::uint16_t>(rng()));
    }
    return s;
}

Samples RandomPairs(std::uint32_t seed, std::size_t frames) {
    return RandomSamples(seed, frames);
}

// An 8-bit source's byte b as the player's 16 bits carry it: (b - 128) * 256.
std::int16_t FromByte(int b) {
    return static_cast<std::int16_t>((b - 128) * 256);
}

// The hosts that fill both channels, each of its own, from stereo pairs.
void Winamp5(const Samples& pairs, SpectrumFrame& f) {
    Winamp5Spectrum::StereoFrame(pairs.data(), pairs.size() / 2, f);
}

// Winamp 5.x's spectrum as the player computes it, written from its description alone, with a
// plain DFT and nothing of host/spectrum.cpp. What is transformed, 512 values: the high bytes
// floor(s / 256) of the first 512 samples; the 16-bit routine filters each channel with
// y = x - x1 + 0.99 * y1 from x1 = y1 = 0, or for spectrumNch = 1 the sum of every channel's
// bytes, then divides that by the channel count; the 8-bit routine takes channel 0's bytes
// unfiltered for each channel, and nothing (zeros) for spectrumNch = 1. Then the window
// 0.5 (1 - cos(2 pi n / 511)); X_k = sum_n v_n w_n e^(-2 pi i k n / 512); m_0 = sqrt(Re X_0^2 +
// Re X_256^2) / 16 and m_k = |X_k| / 16, each held at 255; entry 2k the mean of m_k and m_(k-1)
// (m_(-1) = 0), entry 2k+1 m_k; entries 512..575 m_255 halved 1, 2, ... times; all rounded to
// nearest with ties to even. Channels asked for: none for spectrumNch 0, channel 0 for 1, both
// for 2, channel 1 a copy of channel 0 for a mono source; the others keep what they held (-1).
using ModelEntries = std::array<std::array<int, SpectrumWidth>, SpectrumChannels>;

int TiesToEven(double v) {
    const double below = std::floor(v);
    const double rest = v - below;
    const bool odd = std::fmod(below, 2.0) != 0.0;
    return static_cast<int>(rest > 0.5 || (rest == 0.5 && odd) ? below + 1 : below);
}

std::array<int, SpectrumWidth> ModelChannel(const std::vector<double>& values) {
    constexpr std::size_t N = 512;
    static const std::vector<std::complex<double>> turns = [] {
        std::vector<std::complex<double>> t(N);
        for (std::size_t j = 0; j < N; ++j) {
            t[j] = std::polar(1.0, -2.0 * Pi * static_cast<double>(j) / N);
        }
        return t;
    }();
    std::vector<double> y(N);
    for (std::size_t n = 0; n < N; ++n) {
        y[n] = values[n] * 0.5 * (1.0 - std::cos(2.0 * Pi * static_cast<double>(n) / (N - 1)));
    }
    std::vector<std::complex<double>> x(N / 2 + 1);
    for (std::size_t k = 0; k <= N / 2; ++k) {
        for (std::size_t n = 0; n < N; ++n) {
            x[k] += y[n] * turns[k * n % N];
        }
    }
    std::vector<double> m(N / 2);
    m[0] = std::sqrt(x[0].real() * x[0].real() + x[N / 2].real() * x[N / 2].real()) / 16.0;
    for (std::size_t k = 1; k < N / 2; ++k) {
        m[k] = std::abs(x[k]) / 16.0;
    }
    std::array<int, SpectrumWidth> out{};
    for (std::size_t k = 0; k < N / 2; ++k) {
        m[k] = std::min(m[k], 255.0);
        out[2 * k] = TiesToEven((m[k] + (k == 0 ? 0.0 : m[k - 1])) / 2.0);
        out[2 * k + 1] = TiesToEven(m[k]);
    }
    double tail = m[N / 2 - 1];
    for (std::size_t e = N; e < SpectrumWidth; ++e) {
        tail /= 2;
        out[e] = TiesToEven(tail);
    }
    return out;
}

ModelEntries PlayerSpectrum(const Samples& samples, std::size_t channels, bool eightBit,
                            int spectrumNch) {
    constexpr std::size_t N = 512;
    const auto byte = [&](std::size_t n, std::size_t c) {
        return std::floor(samples[n * channels + c] / 256.0);
    };
    const auto filtered = [](std::vector<double> x) {
        double x1 = 0.0, y1 = 0.0;
        for (double& v : x) {
            y1 = v - x1 + 0.99 * y1;
            x1 = v;
            v = y1;
        }
        return x;
    };
    ModelEntries out;
    for (auto& channel : out) {
        channel.fill(-1);
    }
    if (spectrumNch == 1) {
        std::vector<double> mix(N, 0.0);
        if (!eightBit) {
            for (std::size_t n = 0; n < N; ++n) {
                for (std::size_t c = 0; c < channels; ++c) {
                    mix[n] += byte(n, c);
                }
            }
            mix = filtered(mix);
            for (double& v : mix) {
                v /= static_cast<double>(channels);
            }
        }
        out[0] = ModelChannel(mix);
    } else if (spectrumNch >= 2) {
        for (std::size_t c = 0; c < SpectrumChannels; ++c) {
            const std::size_t from = eightBit || channels == 1 ? 0 : c;
            std::vector<double> x(N);
            for (std::size_t n = 0; n < N; ++n) {
                x[n] = byte(n, from);
            }
            out[c] = ModelChannel(eightBit ? x : filtered(x));
        }
    }
    return out;
}

// The frame Winamp5Spectrum::Frame gives, its channels set beforehand to Untouched.
void PlayerFrame(const Samples& samples, std::size_t channels, bool eightBit, int spectrumNch,
                 SpectrumFrame& f) {
    std::memset(f, Untouched, sizeof f);
    Winamp5Spectrum::Frame({samples.data(), static_cast<int>(channels), eightBit}, spectrumNch, f);
}

void ExpectModel(const SpectrumFrame& f, const ModelEntries& expected) {
    for (std::size_t c = 0; c < SpectrumChannels; ++c) {
        for (std::size_t e = 0; e < SpectrumWidth; ++e) {
            const int want = expected[c][e] < 0 ? Untouched : expected[c][e];
            ASSERT_EQ(f[c][e], want) << "channel " << c << ", entry " << e;
        }
    }
}

struct SignalCase {
    const char* name;
    Samples (*pairs)();
};

// Failures name the case, not its bytes.
void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

class Winamp5AgainstModel : public testing::TestWithParam<SignalCase> {};

// The stereo hosts' frame: both channels of their own, a short block completed with silence.
TEST_P(Winamp5AgainstModel, EveryEntryAsThePlayerComputesIt) {
    Samples pairs = GetParam().pairs();
    SpectrumFrame f;
    Winamp5(pairs, f);
    pairs.resize(2 * BlockOf576, 0);
    ExpectModel(f, PlayerSpectrum(pairs, 2, false, 2));
}

// Amplitudes: 2048 is a high byte of 8 (-24 dBFS), 8192 one of 32 (-12 dBFS, held at 255 at
// its bin), 32767 full scale.
const SignalCase SignalCases[] = {
    {"Silence", [] { return ConstantPairs(0, W5); }},
    {"ConstantOffset8192", [] { return ConstantPairs(8192, W5); }},
    {"OffsetOfMinus1IsAHighByteOfMinus1", [] { return ConstantPairs(-1, W5); }},
    {"ToneAtBin1", [] { return SinePairs(1, W5, 8192, W5); }},
    {"ToneAtBin39", [] { return SinePairs(39, W5, 2048, W5); }},
    {"ToneBetweenBins39And40", [] { return SinePairs(39.5, W5, 2048, W5); }},
    {"ToneAtBin39AtMinus12dBFS", [] { return SinePairs(39, W5, 8192, W5); }},
    {"ToneAtBin255", [] { return SinePairs(255, W5, 2048, W5); }},
    {"ToneAtHalfTheRateAtMinus6dBFS", [] { return SinePairs(21995, 44100, 16384, W5); }},
    {"Tone3000HzAt48kHz", [] { return SinePairs(3000, 48000, 8192, SpectrumWidth); }},
    {"FullScaleToneAtABinCentre", [] { return SinePairs(39, W5, 32767, W5); }},
    {"ToneOnTheLeftOnly", [] { return SinePairs(20, W5, 8192, W5, true); }},
    {"WhiteNoise", [] { return RandomPairs(1, SpectrumWidth); }},
    {"ShortBlockOf100", [] { return RandomPairs(2, 100); }},
    {"NoSamples", [] { return Samples(); }},
};

INSTANTIATE_TEST_SUITE_P(Signals, Winamp5AgainstModel, testing::ValuesIn(SignalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A source as the player's input hands it over: its channels, whether it stores 8-bit samples,
// and the module's spectrumNch.
struct SourceCase {
    const char* name;
    Samples (*samples)(); // BlockOf576 frames of `channels` samples
    std::size_t channels;
    bool eightBit;
    int spectrumNch;
};

void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.name;
}

class Winamp5SourceAgainstModel : public testing::TestWithParam<SourceCase> {};

TEST_P(Winamp5SourceAgainstModel, FillsTheChannelsAskedForAsThePlayerDoes) {
    const SourceCase& c = GetParam();
    const Samples samples = c.samples();
    ASSERT_EQ(samples.size(), c.channels * BlockOf576);
    SpectrumFrame f;
    PlayerFrame(samples, c.channels, c.eightBit, c.spectrumNch, f);
    ExpectModel(f, PlayerSpectrum(samples, c.channels, c.eightBit, c.spectrumNch));
}

// A tone on the left and other sound on the right, of `channels` channels: the left a sine at
// bin 20, the right one at bin 90, further channels noise.
Samples Apart(std::size_t channels, double amplitude) {
    const Samples left = SinePairs(20, W5, amplitude, BlockOf576, true);
    const Samples right = SinePairs(90, W5, amplitude, BlockOf576, true);
    const Samples noise = RandomSamples(7, BlockOf576, channels);
    Samples s(channels * BlockOf576);
    for (std::size_t n = 0; n < BlockOf576; ++n) {
        for (std::size_t c = 0; c < channels; ++c) {
            s[n * channels + c] = c == 0   ? left[2 * n]
                                  : c == 1 ? right[2 * n]
                                           : noise[n * channels + c];
        }
    }
    return s;
}

// 8-bit bytes: a constant 160 (32 above the middle) on the left, a ramp on the right.
Samples EightBitStereo() {
    Samples s(2 * BlockOf576);
    for (std::size_t n = 0; n < BlockOf576; ++n) {
        s[2 * n] = FromByte(160);
        s[2 * n + 1] = FromByte(static_cast<int>(n % 256));
    }
    return s;
}

Samples MonoTone() {
    Samples s(BlockOf576);
    const Samples pairs = SinePairs(39, W5, 8192, BlockOf576);
    for (std::size_t n = 0; n < BlockOf576; ++n) {
        s[n] = pairs[2 * n];
    }
    return s;
}

const SourceCase SourceCases[] = {
    {"StereoBothChannels", [] { return Apart(2, 8192); }, 2, false, 2},
    {"StereoMonoMix", [] { return Apart(2, 8192); }, 2, false, 1},
    {"StereoNoChannelAskedFor", [] { return Apart(2, 8192); }, 2, false, 0},
    {"StereoMoreThanTwoAskedFor", [] { return Apart(2, 8192); }, 2, false, 4},
    {"MonoSourceBothChannels", MonoTone, 1, false, 2},
    {"MonoSourceMonoMix", MonoTone, 1, false, 1},
    {"SixChannelsBothChannels", [] { return Apart(6, 4096); }, 6, false, 2},
    {"SixChannelsMonoMix", [] { return Apart(6, 4096); }, 6, false, 1},
    {"EightBitStereo", EightBitStereo, 2, true, 2},
    {"EightBitStereoMonoMix", EightBitStereo, 2, true, 1},
    {"EightBitMono",
     [] {
         Samples s(BlockOf576);
         for (std::size_t n = 0; n < BlockOf576; ++n) {
             s[n] = FromByte(static_cast<int>(128 + 40 * std::sin(2 * Pi * 30 * n / 512.0)));
         }
         return s;
     },
     1, true, 2},
    {"WhiteNoiseStereo", [] { return RandomSamples(11, BlockOf576); }, 2, false, 2},
};

INSTANTIATE_TEST_SUITE_P(Sources, Winamp5SourceAgainstModel, testing::ValuesIn(SourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Amplitude 2048 keeps a high byte of 8: the Hann window's coherent gain 1/2 and the real sine's
// half share give |X_k| = 8 * 512 / 4 = 1024, /16 = 64. The neighbours k +- 1 get half of it.
constexpr double Moderate = 2048.0;
constexpr int PeakEntry = 64;
constexpr int NeighbourEntry = 32;
constexpr int Tolerance = 2; // the high byte's rounding down and the DC filter's slope

struct BinCase {
    const char* name;
    std::size_t bin; // FFT bin k of 512
    double rate;
    double hz; // by hand: k * rate / 512
};

class Winamp5Bin : public testing::TestWithParam<BinCase> {};

// A sine at bin k peaks at entry 2k+1 (|X_k|), and that is the entry EntryHz names for its
// frequency.
TEST_P(Winamp5Bin, ASineAtABinPeaksAtItsEntry) {
    const BinCase& c = GetParam();
    const std::size_t k = c.bin;
    SpectrumFrame f;
    Winamp5(SinePairs(c.hz, static_cast<std::size_t>(c.rate), Moderate, W5), f);
    const std::uint8_t* e = f[0];
    const std::size_t peak = std::max_element(e, e + SpectrumWidth) - e;
    EXPECT_EQ(peak, 2 * k + 1);
    EXPECT_DOUBLE_EQ(EntryHz(SpectrumKind::Winamp5, peak, c.rate), c.hz);
    EXPECT_NEAR(e[2 * k + 1], PeakEntry, Tolerance);
    EXPECT_NEAR(e[2 * k - 1], NeighbourEntry, Tolerance);                   // m_(k-1)
    EXPECT_NEAR(e[2 * k], (PeakEntry + NeighbourEntry) / 2, Tolerance);     // (m_k + m_(k-1)) / 2
    EXPECT_NEAR(e[2 * k + 2], (PeakEntry + NeighbourEntry) / 2, Tolerance); // (m_(k+1) + m_k) / 2
    // Two bins away the Hann window leaks next to nothing.
    EXPECT_LE(e[2 * k + 5], 2);
    EXPECT_LE(e[2 * k - 3], 2);
    EXPECT_TRUE(std::equal(f[0], f[0] + SpectrumWidth, f[1]));
}

// A 3 kHz tone at 48 kHz is bin 3000 * 512 / 48000 = 32, entry 65.
const BinCase BinCases[] = {
    {"Bin5At431Hz", 5, 44100, 430.6640625},     {"Bin39At3359Hz", 39, 44100, 3359.1796875},
    {"Bin100At8613Hz", 100, 44100, 8613.28125}, {"Bin200At17227Hz", 200, 44100, 17226.5625},
    {"Bin32At3000HzAt48kHz", 32, 48000, 3000},
};

INSTANTIATE_TEST_SUITE_P(Bins, Winamp5Bin, testing::ValuesIn(BinCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What Winamp 5.x's spectrum gives, worked out by hand, for the signals it is known by.
struct HandCase {
    const char* name;
    Samples (*samples)(); // stereo pairs
    bool eightBit;
    int spectrumNch;
    std::size_t from;                    // the first entry given
    std::vector<int> channel0, channel1; // entries from `from` on; channel1 empty: Untouched
};

void PrintTo(const HandCase& c, std::ostream* os) {
    *os << c.name;
}

class Winamp5ByHand : public testing::TestWithParam<HandCase> {};

TEST_P(Winamp5ByHand, GivesTheEntriesWorkedOut) {
    const HandCase& c = GetParam();
    SpectrumFrame f;
    PlayerFrame(c.samples(), 2, c.eightBit, c.spectrumNch, f);
    for (std::size_t i = 0; i < c.channel0.size(); ++i) {
        EXPECT_EQ(f[0][c.from + i], c.channel0[i]) << "channel 0, entry " << c.from + i;
    }
    for (std::size_t i = 0; i < SpectrumWidth - c.from; ++i) {
        const int want = c.channel1.empty()      ? Untouched
                         : i < c.channel1.size() ? c.channel1[i]
                                                 : -1;
        if (want >= 0) {
            EXPECT_EQ(f[1][c.from + i], want) << "channel 1, entry " << c.from + i;
        }
    }
}

const HandCase HandCases[] = {
    // -6 dBFS (a high byte of 64) at 21,995 Hz, 0.36 of a bin below half the rate: R_Nyquist
    // is far above 255 * 16, so m_0 is held at 255, and bin 1 has almost nothing: entry 0 is
    // 255 / 2 = 127.5, to even 128; entry 1 255; entry 2 (255 + m_1) / 2, 128.
    {"AMinus6dBFSToneAtHalfTheRateShowsInEntries0To2",
     [] { return SinePairs(21995, 44100, 16384, BlockOf576); },
     false,
     2,
     0,
     {128, 255, 128},
     {128, 255, 128}},
    // The DC filter from rest turns 8192 (a high byte of 32) into y_n = 32 * 0.99^n; with the
    // symmetric window m_0..m_3 = 59.2, 35.6, 9.3, 3.0, and entry 0 is m_0 / 2.
    {"AConstantOffsetOf8192",
     [] { return ConstantPairs(8192, BlockOf576); },
     false,
     2,
     0,
     {30, 59, 47, 36, 22, 9, 6, 3},
     {30, 59, 47, 36, 22, 9, 6, 3}},
    // Bin 255 at -12 dBFS: m_255 = 32 * 512 / 4 / 16 = 256, held at 255; entries 512 on are
    // 255 / 2^j rounded: 127.5 -> 128 (to even), 63.75 -> 64, ..., 0.996 -> 1, 0.498 -> 0.
    {"AHeldBinsTailHalvesTheUnroundedMagnitude",
     [] { return SinePairs(255, W5, 8192, BlockOf576); },
     false,
     2,
     511,
     {255, 128, 64, 32, 16, 8, 4, 2, 1, 0, 0, 0},
     {255, 128, 64, 32, 16, 8, 4, 2, 1, 0}},
    // Full scale (a high byte of 127) at bin 39: m_39 = 127 * 512 / 4 / 16 = 1016 and its
    // neighbours 508, all held at 255; two bins away next to nothing.
    {"AFullScaleSineAtABinCentreHoldsItsEntriesAt255",
     [] { return SinePairs(39, W5, 32767, BlockOf576); },
     false,
     2,
     75,
     {0, 128, 255, 255, 255, 255, 255, 128, 0},
     {0, 128, 255, 255, 255, 255, 255, 128, 0}},
    // The mono mix of a -12 dBFS tone on the left and silence on the right: the bytes summed
    // and halved, a high byte of 16, m_39 = 16 * 512 / 4 / 16 = 128 (less the high byte's
    // rounding down), its neighbours 64; channel 1 is left as it was.
    {"AMonoMixHalvesAToneOnOneChannel",
     [] { return SinePairs(39, W5, 8192, BlockOf576, true); },
     false,
     1,
     77,
     {64, 96, 128, 96, 64},
     {}},
    // 8-bit, a constant 160 on the left (32 above the middle) and 128 on the right: no DC
    // filter, so R_0 = 32 * 255.5 (the symmetric window's sum) = 8176, m_0 = 511 -> 255 and
    // m_1 = 32 * 127.75 / 16 -> 255; m_2 next to nothing. Channel 1 reads channel 0 too.
    {"AnEightBitOffsetIsNotFilteredAndChannel1ReadsChannel0",
     [] {
         Samples s(2 * BlockOf576, FromByte(128));
         for (std::size_t n = 0; n < BlockOf576; ++n) {
             s[2 * n] = FromByte(160);
         }
         return s;
     },
     true,
     2,
     0,
     {128, 255, 255, 255, 128, 0},
     {128, 255, 255, 255, 128, 0}},
};

INSTANTIATE_TEST_SUITE_P(Signals, Winamp5ByHand, testing::ValuesIn(HandCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Winamp5Spectrum, SilenceGivesZeros) {
    SpectrumFrame f;
    Winamp5(ConstantPairs(0, W5), f);
    EXPECT_TRUE(AllZero(f[0]) && AllZero(f[1]));
}

// The DC filter starts from rest in every block, so a constant offset shows in every block,
// also after a loud one.
TEST(Winamp5Spectrum, AConstantOffsetShowsInEveryBlock) {
    static const int Low[] = {30, 59, 47, 36, 22, 9, 6, 3};
    const Samples offset = ConstantPairs(8192, 3 * BlockOf576);
    const Samples loud = SinePairs(3, W5, 32767.0, BlockOf576);
    SpectrumFrame f;
    for (std::size_t block = 0; block < 4; ++block) {
        if (block == 2) {
            Winamp5Spectrum::Frame({loud.data(), 2, false}, 2, f);
        }
        Winamp5Spectrum::Frame({offset.data() + 2 * BlockOf576 * (block % 3), 2, false}, 2, f);
        for (const auto& channel : f) {
            EXPECT_TRUE(std::equal(std::begin(Low), std::end(Low), channel)) << "block " << block;
        }
    }
}

// Nothing is carried from one call to the next: a block gives the same frame after a loud
// block as on its own.
TEST(Winamp5Spectrum, EachBlockStandsAlone) {
    const Samples block = RandomPairs(3, SpectrumWidth);
    SpectrumFrame alone;
    Winamp5(block, alone);
    SpectrumFrame loud;
    Winamp5(SinePairs(1, W5, 32767.0, W5), loud);
    SpectrumFrame after;
    Winamp5(block, after);
    EXPECT_TRUE(std::equal(&alone[0][0], &alone[0][0] + sizeof alone, &after[0][0]));
}

TEST(Winamp5Spectrum, KeepsTheChannelsApart) {
    const std::size_t k = 20;
    SpectrumFrame f;
    Winamp5(SinePairs(k, W5, Moderate, W5, true), f);
    EXPECT_NEAR(f[0][2 * k + 1], PeakEntry, Tolerance);
    EXPECT_TRUE(AllZero(f[1]));
}

// The stereo hosts' missing samples are silence: none at all gives zeros, and a short block is
// a block of that many samples followed by zeros.
TEST(Winamp5Spectrum, MissingSamplesAreSilence) {
    const Samples tone = SinePairs(20, W5, 32767.0, W5);
    SpectrumFrame f;
    Winamp5Spectrum::StereoFrame(nullptr, 0, f);
    EXPECT_TRUE(AllZero(f[0]) && AllZero(f[1]));

    Samples padded(tone.begin(), tone.begin() + 2 * 100);
    padded.resize(2 * W5, 0);
    SpectrumFrame a, b;
    Winamp5Spectrum::StereoFrame(tone.data(), 100, a);
    Winamp5Spectrum::StereoFrame(padded.data(), W5, b);
    EXPECT_TRUE(std::equal(&a[0][0], &a[0][0] + sizeof a, &b[0][0]));
}

// The waveform: each channel's high bytes, all 576 of them, as signed bytes; channels as asked,
// a mono source's copied, the others as they were.
TEST(Winamp5Waveform, HighBytesOfTheChannelsAskedFor) {
    Samples stereo(2 * BlockOf576);
    for (std::size_t n = 0; n < BlockOf576; ++n) {
        stereo[2 * n] = static_cast<std::int16_t>(256 * (static_cast<int>(n % 256) - 128) + 255);
        stereo[2 * n + 1] = static_cast<std::int16_t>(-256 * static_cast<int>(n % 100));
    }
    SpectrumFrame f;
    for (int nch : {0, 1, 2}) {
        std::memset(f, Untouched, sizeof f);
        Winamp5Spectrum::Waveform({stereo.data(), 2, false}, nch, f);
        for (std::size_t n = 0; n < BlockOf576; ++n) {
            ASSERT_EQ(f[0][n], nch >= 1 ? (n % 256 + 128) % 256 : Untouched) << nch << " " << n;
            ASSERT_EQ(f[1][n], nch >= 2 ? (256 - n % 100) % 256 : Untouched) << nch << " " << n;
        }
    }
    const Samples mono(BlockOf576, -512); // a high byte of -2
    Winamp5Spectrum::Waveform({mono.data(), 1, false}, 2, f);
    EXPECT_TRUE(
        std::all_of(&f[0][0], &f[0][0] + sizeof f, [](std::uint8_t v) { return v == 254; }));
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
// halfway between bins k-1 and k, entry 0 half of bin 0. So entries 0 and 1 stand at 0 Hz,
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
    SpectrumFrame frame;
    BandLevels levels;
    int loudest[BandCount] = {};
    bool channelsDiffer = false;
    std::int16_t pairs[2 * W5];
    for (std::uint64_t at = 0; at < signal.Frames(); at += Step) {
        Winamp5Spectrum::StereoFrame(pairs, signal.ReadStereo16(at, W5, pairs), frame);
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
