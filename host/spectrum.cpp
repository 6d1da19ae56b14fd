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

// Periodic Hann (N, not N - 1, under the cosine): a bin-centred sine leaks exactly half into
// each neighbour and nothing further. The player's source leaves the form open; for Winamp 5.x
// this one gives a -12 dBFS sine exactly 256 at its bin, as "-12 dBFS or louder reaches 255"
// says, and a constant offset's entries 0..7 as 30 59 47 35 22 9 6 3 (the symmetric form: 36
// for entry 3).
template <std::size_t N> struct HannWindow {
    double w[N];
    HannWindow() {
        for (std::size_t n = 0; n < N; ++n) {
            w[n] = 0.5 * (1.0 - std::cos(2.0 * Pi * n / N));
        }
    }
};

int HeldAtMax(double magnitude) {
    return magnitude >= MaxEntry ? MaxEntry : static_cast<int>(magnitude);
}

// Winamp 5.x rounds its entries to nearest. Its source says nothing of ties; halves go up, as
// (int)(v + 0.5) does for these values of 0 to 255. Only exact magnitudes tie (a held 255
// beside a whole even neighbour), so the choice hardly ever shows.
std::uint8_t RoundedEntry(double value) {
    return static_cast<std::uint8_t>(value + 0.5);
}

// The sample's high byte as a signed value: what Winamp 5.x keeps of 16-bit audio.
int MostSignificantByte(std::int16_t sample) {
    const int high = static_cast<std::uint16_t>(sample) >> 8;
    return high >= 128 ? high - 256 : high;
}

struct Winamp5Tables {
    HannWindow<Winamp5Spectrum::FftSize> window;
    fft::Radix2<Winamp5Spectrum::FftSize> fft;
};

struct DecoderTables {
    HannWindow<DecoderSpectrum::FftSize> window;
    fft::MixedReal<DecoderPowerOfTwo, DecoderOddFactor> fft;
};

template <typename Tables> const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

} // namespace

void Winamp5Spectrum::Frame(const std::int16_t* pairs, std::size_t available, SpectrumFrame& out) {
    const Winamp5Tables& t = GetTables<Winamp5Tables>();
    const std::size_t count = available < FftSize ? available : FftSize;
    for (std::size_t c = 0; c < SpectrumChannels; ++c) {
        // On a cache line: 32-bit Windows keeps the stack only 4-byte aligned, and with doubles
        // split across lines the frame took twice as long.
        alignas(64) Complex x[FftSize];
        double x1 = 0.0; // the DC filter's last input and output: at rest in every block
        double y1 = 0.0;
        for (std::size_t n = 0; n < FftSize; ++n) {
            const double in = n < count ? MostSignificantByte(pairs[2 * n + c]) : 0.0;
            const double filtered = in - x1 + DcFilterPole * y1;
            x1 = in;
            y1 = filtered;
            x[n] = filtered * t.window.w[n];
        }
        // Unscaled: that is what holds a -12 dBFS sine at 255 (32 * 512 / 4 / 16 = 256) and gives
        // a constant offset's 30 59 47 ...; the 15, 30, 24, 18 sometimes quoted would be 1/2.
        t.fft(x);

        double magnitude[Winamp5Bins];
        for (std::size_t k = 0; k < Winamp5Bins; ++k) {
            magnitude[k] = std::min(std::abs(x[k]) / Winamp5Divisor, double{MaxEntry});
        }
        std::uint8_t* entries = out[c];
        double below = 0.0; // m_(k-1); bin 0 has none below it
        for (std::size_t k = 0; k < Winamp5Bins; ++k) {
            entries[2 * k] = RoundedEntry((magnitude[k] + below) / 2);
            entries[2 * k + 1] = RoundedEntry(magnitude[k]);
            below = magnitude[k];
        }
        for (std::size_t e = Winamp5DataEntries; e < SpectrumWidth; ++e) {
            entries[e] = static_cast<std::uint8_t>(entries[e - 1] / 2); // a byte halved, truncated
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
