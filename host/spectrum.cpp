#include "spectrum.h"

#include <cmath>
#include <complex>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double DcFilterPole = 0.99;                // Winamp 5.x's DC filter
constexpr double MagnitudeDivisor = 16.0;            // Winamp 5.x's linear scale
constexpr double MaxEntry = 255.0;                   // a byte; louder bins are held there
constexpr std::size_t FftBins = SpectrumFftSize / 2; // 256 bins, 0 Hz up to below Nyquist
constexpr std::size_t DataEntries = 2 * FftBins;     // 512 entries carry data
constexpr unsigned FftStages = 9;                    // 2^9 = SpectrumFftSize
static_assert(1u << FftStages == SpectrumFftSize);
static_assert(DataEntries <= SpectrumWidth);

struct Tables {
    double window[SpectrumFftSize];
    std::complex<double> twiddle[SpectrumFftSize / 2];
    std::size_t reversed[SpectrumFftSize];

    Tables() {
        for (std::size_t n = 0; n < SpectrumFftSize; ++n) {
            // Periodic Hann: a bin-centred sine leaks exactly half into each neighbour.
            window[n] = 0.5 * (1.0 - std::cos(2.0 * Pi * n / SpectrumFftSize));
            std::size_t r = 0;
            for (unsigned b = 0; b < FftStages; ++b) {
                r |= ((n >> b) & 1u) << (FftStages - 1 - b);
            }
            reversed[n] = r;
        }
        for (std::size_t k = 0; k < SpectrumFftSize / 2; ++k) {
            twiddle[k] = std::polar(1.0, -2.0 * Pi * k / SpectrumFftSize);
        }
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

// In-place iterative radix-2 decimation-in-time FFT of SpectrumFftSize points.
void Fft(std::complex<double>* x, const Tables& t) {
    for (std::size_t n = 0; n < SpectrumFftSize; ++n) {
        if (t.reversed[n] > n) {
            std::swap(x[n], x[t.reversed[n]]);
        }
    }
    for (std::size_t half = 1; half < SpectrumFftSize; half *= 2) {
        const std::size_t step = SpectrumFftSize / (2 * half);
        for (std::size_t start = 0; start < SpectrumFftSize; start += 2 * half) {
            for (std::size_t j = 0; j < half; ++j) {
                const std::complex<double> odd = t.twiddle[j * step] * x[start + j + half];
                x[start + j + half] = x[start + j] - odd;
                x[start + j] += odd;
            }
        }
    }
}

// The sample's high byte as a signed value: what Winamp 5.x keeps of 16-bit audio.
int MostSignificantByte(std::int16_t sample) {
    const int high = static_cast<std::uint16_t>(sample) >> 8;
    return high >= 128 ? high - 256 : high;
}

} // namespace

void ComputeSpectrum(const std::int16_t* samples, std::size_t count, std::size_t stride,
                     DcFilterState& dc, std::uint8_t (&entries)[SpectrumWidth]) {
    const Tables& t = GetTables();
    std::complex<double> x[SpectrumFftSize];
    for (std::size_t n = 0; n < SpectrumFftSize; ++n) {
        const double in = n < count ? MostSignificantByte(samples[n * stride]) : 0.0;
        const double out = in - dc.x1 + DcFilterPole * dc.y1;
        dc.x1 = in;
        dc.y1 = out;
        x[n] = out * t.window[n];
    }
    Fft(x, t);

    int magnitude[FftBins];
    for (std::size_t k = 0; k < FftBins; ++k) {
        const double m = std::abs(x[k]) / MagnitudeDivisor;
        magnitude[k] = static_cast<int>(m > MaxEntry ? MaxEntry : m);
    }
    for (std::size_t k = 0; k < FftBins; ++k) {
        const int previous = k == 0 ? magnitude[0] : magnitude[k - 1];
        entries[2 * k] = static_cast<std::uint8_t>((magnitude[k] + previous) / 2);
        entries[2 * k + 1] = static_cast<std::uint8_t>(magnitude[k]);
    }
    for (std::size_t e = DataEntries; e < SpectrumWidth; ++e) {
        entries[e] = static_cast<std::uint8_t>(entries[e - 1] / 2);
    }
}

void SpectrumAnalyzer::Frame(const std::int16_t* interleaved, std::size_t frames, int channels,
                             std::size_t position, SpectrumFrame& out) {
    const std::size_t stride = channels == 2 ? 2 : 1;
    const std::size_t available = position < frames ? frames - position : 0;
    const std::size_t count = available < SpectrumFftSize ? available : SpectrumFftSize;
    const std::int16_t* start = count > 0 ? interleaved + position * stride : nullptr;
    for (std::size_t c = 0; c < SpectrumChannels; ++c) {
        const std::int16_t* channel = start != nullptr && stride == 2 ? start + c : start;
        ComputeSpectrum(channel, count, stride, dc_[c], out[c]);
    }
}
