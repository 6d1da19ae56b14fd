#include "spectrum.h"

#include "fft.h"

#include <algorithm>
#include <cmath>

namespace {

using fft::Complex;
using fft::Pi;

constexpr int MaxEntry = 255; // a byte; louder bins are held there

// Winamp 5.x.
constexpr double DcFilterPole = 0.99;                             // its DC filter
constexpr double Winamp5Divisor = 16.0;                           // its linear scale
constexpr std::size_t Winamp5Bins = Winamp5Spectrum::FftSize / 2; // 0 Hz up to below Nyquist
constexpr std::size_t Winamp5DataEntries = 2 * Winamp5Bins;       // 512 entries carry data
static_assert(Winamp5DataEntries <= SpectrumWidth);

// The decoder: |X| * 5 * 255 / (288 * 32767), its own scale.
constexpr double DecoderScale = 5.0 * 255.0 / (288.0 * 32767.0);
constexpr std::size_t DecoderPowerOfTwo = 128; // 1152 = 128 * 9
constexpr std::size_t DecoderOddFactor = 9;
static_assert(DecoderPowerOfTwo * DecoderOddFactor == DecoderSpectrum::FftSize);
static_assert(SpectrumWidth <= DecoderSpectrum::FftSize / 2,
              "entry i is bin i+1: the last entry is at most the Nyquist bin");

enum class HannForm {
    Periodic,  // 0.5 (1 - cos(2 pi n / N)): a bin-centred sine leaks exactly half into each
               // neighbour and nothing further
    Symmetric, // 0.5 (1 - cos(2 pi n / (N - 1))): zero at both ends
};

// Winamp 5.x's window is its vector library's Hann window, which that library's reference
// defines over N - 1. Against the periodic form it changes a constant offset of 8192's entry 3
// from 35 to 36, and a few entries elsewhere by 1.
constexpr HannForm Winamp5Window = HannForm::Symmetric;
// The decoder host's, as its source computes it.
constexpr HannForm DecoderWindow = HannForm::Periodic;

template <std::size_t N, HannForm Form> struct HannWindow {
    double w[N];
    HannWindow() {
        const double span = Form == HannForm::Periodic ? N : N - 1;
        for (std::size_t n = 0; n < N; ++n) {
            w[n] = 0.5 * (1.0 - std::cos(2.0 * Pi * static_cast<double>(n) / span));
        }
    }
};

int HeldAtMax(double magnitude) {
    return magnitude >= MaxEntry ? MaxEntry : static_cast<int>(magnitude);
}

// Winamp 5.x rounds its entries to nearest with the x87 default: ties go to the even value
// (127.5 -> 128, 0.5 -> 0), as rint does in the default rounding mode (nearbyint, which
// also keeps the inexact flag, made the frame take twice as long under Wine).
std::uint8_t RoundedEntry(double value) {
    return static_cast<std::uint8_t>(std::rint(value));
}

// The sample's high byte as a signed value: what Winamp 5.x keeps of its samples.
int MostSignificantByte(std::int16_t sample) {
    const int high = static_cast<std::uint16_t>(sample) >> 8;
    return high >= 128 ? high - 256 : high;
}

struct Winamp5Tables {
    HannWindow<Winamp5Spectrum::FftSize, Winamp5Window> window;
    fft::Radix2<Winamp5Spectrum::FftSize> fft;
};

struct DecoderTables {
    HannWindow<DecoderSpectrum::FftSize, DecoderWindow> window;
    fft::MixedReal<DecoderPowerOfTwo, DecoderOddFactor> fft;
};

template <typename Tables> const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

using Winamp5Input = double[Winamp5Spectrum::FftSize];

// One channel's entries from what the player transforms.
void Winamp5Entries(const Winamp5Input& in, std::uint8_t* entries) {
    const Winamp5Tables& t = GetTables<Winamp5Tables>();
    // On a cache line: 32-bit Windows keeps the stack only 4-byte aligned, and with doubles
    // split across lines the frame took twice as long.
    alignas(64) Complex x[Winamp5Spectrum::FftSize];
    for (std::size_t n = 0; n < Winamp5Spectrum::FftSize; ++n) {
        x[n] = in[n] * t.window.w[n];
    }
    // Unscaled: that is what holds a -12 dBFS sine at 255 (32 * 512 / 4 / 16 = 256) and gives
    // a constant offset's 30 59 47 ...; the 15, 30, 24, 18 sometimes quoted would be 1/2.
    t.fft(x);

    double magnitude[Winamp5Bins];
    // The packed first pair: the real parts at 0 Hz and at half the rate, read as one value.
    magnitude[0] = std::hypot(x[0].real(), x[Winamp5Bins].real()) / Winamp5Divisor;
    for (std::size_t k = 1; k < Winamp5Bins; ++k) {
        magnitude[k] = std::abs(x[k]) / Winamp5Divisor;
    }
    double below = 0.0; // m_(k-1); bin 0 has none below it
    for (std::size_t k = 0; k < Winamp5Bins; ++k) {
        const double m = std::min(magnitude[k], double{MaxEntry});
        entries[2 * k] = RoundedEntry((m + below) / 2);
        entries[2 * k + 1] = RoundedEntry(m);
        below = m;
    }
    // No data: the last bin's magnitude, unrounded, halved again and again.
    double tail = below;
    for (std::size_t e = Winamp5DataEntries; e < SpectrumWidth; ++e) {
        tail /= 2;
        entries[e] = RoundedEntry(tail);
    }
}

// The 16-bit routine's input for source channel `channel`: its bytes through the DC filter.
void FilteredChannel(const PlayerBlock& block, int channel, Winamp5Input& in) {
    double x1 = 0.0; // the DC filter's last input and output: at rest in every block
    double y1 = 0.0;
    for (std::size_t n = 0; n < Winamp5Spectrum::FftSize; ++n) {
        const double x = MostSignificantByte(block.samples[n * block.channels + channel]);
        y1 = x - x1 + DcFilterPole * y1;
        x1 = x;
        in[n] = y1;
    }
}

// The 16-bit routine's mono mix: the bytes of every channel summed, filtered, then divided.
void FilteredMix(const PlayerBlock& block, Winamp5Input& in) {
    double x1 = 0.0;
    double y1 = 0.0;
    for (std::size_t n = 0; n < Winamp5Spectrum::FftSize; ++n) {
        int sum = 0;
        for (int c = 0; c < block.channels; ++c) {
            sum += MostSignificantByte(block.samples[n * block.channels + c]);
        }
        const double x = sum;
        y1 = x - x1 + DcFilterPole * y1;
        x1 = x;
        in[n] = y1 / block.channels;
    }
}

// The 8-bit routine's input: channel 0's bytes as they are, for whichever channel.
void EightBitChannel(const PlayerBlock& block, Winamp5Input& in) {
    for (std::size_t n = 0; n < Winamp5Spectrum::FftSize; ++n) {
        in[n] = MostSignificantByte(block.samples[n * block.channels]);
    }
}

// How many of the two channels a module's spectrumNch or waveformNch asks for.
int ChannelsAskedFor(int nch) {
    return nch <= 0 ? 0 : nch == 1 ? 1 : static_cast<int>(SpectrumChannels);
}

} // namespace

void Winamp5Spectrum::Frame(const PlayerBlock& block, int spectrumNch, SpectrumFrame& out) {
    const int asked = ChannelsAskedFor(spectrumNch);
    alignas(64) Winamp5Input in; // on a cache line, as the transform's own buffer
    if (asked == 1) {
        if (block.eightBit) {
            // The player's 8-bit routine computes no mono mix: the buffer it transforms for
            // spectrumNch = 1 is one it never fills for the block, so what it shows there is
            // undefined. Zeros stand in for it here, a frame of silence.
            std::fill(std::begin(in), std::end(in), 0.0);
        } else {
            FilteredMix(block, in);
        }
        Winamp5Entries(in, out[0]);
        return;
    }
    for (int c = 0; c < asked; ++c) {
        if (c > 0 && (block.channels == 1 || block.eightBit)) {
            // A mono source fills channel 0 and copies it; the 8-bit routine reads channel 0
            // for both, which comes to the same.
            std::copy(out[0], out[0] + SpectrumWidth, out[c]);
            continue;
        }
        if (block.eightBit) {
            EightBitChannel(block, in);
        } else {
            FilteredChannel(block, c, in);
        }
        Winamp5Entries(in, out[c]);
    }
}

void Winamp5Spectrum::StereoFrame(const std::int16_t* pairs, std::size_t available,
                                  SpectrumFrame& out) {
    std::int16_t whole[PlayerBlockFrames * SpectrumChannels] = {};
    const std::size_t count = std::min(available, FftSize);
    std::copy(pairs, pairs + SpectrumChannels * count, whole);
    constexpr int Stereo = static_cast<int>(SpectrumChannels);
    Frame({whole, Stereo, false}, Stereo, out);
}

void Winamp5Spectrum::Waveform(const PlayerBlock& block, int waveformNch, SpectrumFrame& out) {
    const int asked = ChannelsAskedFor(waveformNch);
    for (int c = 0; c < asked; ++c) {
        const int from = c < block.channels ? c : 0;
        for (std::size_t n = 0; n < PlayerBlockFrames; ++n) {
            out[c][n] = static_cast<std::uint8_t>(
                MostSignificantByte(block.samples[n * block.channels + from]) & 0xFF);
        }
    }
}

void DecoderSpectrum::Frame(const std::int16_t* pairs, std::size_t available, SpectrumFrame& out) {
    const DecoderTables& t = GetTables<DecoderTables>();
    const std::size_t count = available < BlockFrames ? available : BlockFrames;
    for (std::size_t c = 0; c < SpectrumChannels; ++c) {
        double x[FftSize];
        double* previous = previous_[c];
        for (std::size_t n = 0; n < BlockFrames; ++n) {
            const double current = n < count ? pairs[2 * n + c] : 0.0;
            x[n] = previous[n] * t.window.w[n];
            x[BlockFrames + n] = current * t.window.w[BlockFrames + n];
            previous[n] = current;
        }
        Complex rows[DecoderOddFactor][DecoderPowerOfTwo];
        t.fft(x, rows);
        for (std::size_t i = 0; i < SpectrumWidth; ++i) {
            const std::size_t bin = i + 1;
            const Complex& v = rows[bin % DecoderOddFactor][bin / DecoderOddFactor];
            out[c][i] = static_cast<std::uint8_t>(HeldAtMax(std::abs(v) * DecoderScale));
        }
    }
}
