#include "spectrum.h"

#include <cmath>
#include <complex>

namespace {

using Complex = std::complex<double>;

constexpr double Pi = 3.14159265358979323846;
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

// Periodic Hann: a bin-centred sine leaks exactly half into each neighbour and nothing further.
template <std::size_t N> struct HannWindow {
    double w[N];
    HannWindow() {
        for (std::size_t n = 0; n < N; ++n) {
            w[n] = 0.5 * (1.0 - std::cos(2.0 * Pi * n / N));
        }
    }
};

// In-place iterative radix-2 decimation-in-time FFT of N points, N a power of two.
template <std::size_t N> class Radix2Fft {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "a power of two");

public:
    Radix2Fft() {
        unsigned stages = 0;
        while ((std::size_t{1} << stages) < N) {
            ++stages;
        }
        for (std::size_t n = 0; n < N; ++n) {
            std::size_t r = 0;
            for (unsigned b = 0; b < stages; ++b) {
                r |= ((n >> b) & 1u) << (stages - 1 - b);
            }
            reversed_[n] = r;
        }
        for (std::size_t k = 0; k < N / 2; ++k) {
            twiddle_[k] = std::polar(1.0, -2.0 * Pi * k / N);
        }
    }

    void operator()(Complex* x) const {
        for (std::size_t n = 0; n < N; ++n) {
            if (reversed_[n] > n) {
                std::swap(x[n], x[reversed_[n]]);
            }
        }
        for (std::size_t half = 1; half < N; half *= 2) {
            const std::size_t step = N / (2 * half);
            for (std::size_t start = 0; start < N; start += 2 * half) {
                for (std::size_t j = 0; j < half; ++j) {
                    const Complex odd = twiddle_[j * step] * x[start + j + half];
                    x[start + j + half] = x[start + j] - odd;
                    x[start + j] += odd;
                }
            }
        }
    }

private:
    Complex twiddle_[N / 2];
    std::size_t reversed_[N];
};

// FFT of N = P * Q real points, P a power of two and Q small, by one Cooley-Tukey step: with
// n = P * n1 + n2 and k = k1 + Q * k2,
//   X[k1 + Q k2] = sum_n2 W_P^(n2 k2) * [ W_N^(n2 k1) * sum_n1 x[P n1 + n2] W_Q^(n1 k1) ],
// that is Q-point DFTs over n1, a twiddle, then Q FFTs of P points over n2.
template <std::size_t P, std::size_t Q> class MixedRealFft {
public:
    static constexpr std::size_t N = P * Q;

    MixedRealFft() {
        for (std::size_t a = 0; a < Q; ++a) {
            for (std::size_t b = 0; b < Q; ++b) {
                dft_[a][b] = std::polar(1.0, -2.0 * Pi * ((a * b) % Q) / Q);
            }
        }
        for (std::size_t k1 = 0; k1 < Q; ++k1) {
            for (std::size_t n2 = 0; n2 < P; ++n2) {
                twiddle_[k1][n2] = std::polar(1.0, -2.0 * Pi * ((k1 * n2) % N) / N);
            }
        }
    }

    // `rows` receives X: rows[k1][k2] = X[k1 + Q * k2].
    void operator()(const double (&x)[N], Complex (&rows)[Q][P]) const {
        for (std::size_t n2 = 0; n2 < P; ++n2) {
            for (std::size_t k1 = 0; k1 < Q; ++k1) {
                Complex sum = 0.0;
                for (std::size_t n1 = 0; n1 < Q; ++n1) {
                    sum += x[P * n1 + n2] * dft_[n1][k1];
                }
                rows[k1][n2] = sum * twiddle_[k1][n2];
            }
        }
        for (std::size_t k1 = 0; k1 < Q; ++k1) {
            fft_(rows[k1]);
        }
    }

private:
    Radix2Fft<P> fft_;
    Complex dft_[Q][Q];     // W_Q^(a b)
    Complex twiddle_[Q][P]; // W_N^(k1 n2)
};

int HeldAtMax(double magnitude) {
    return magnitude >= MaxEntry ? MaxEntry : static_cast<int>(magnitude);
}

// The sample's high byte as a signed value: what Winamp 5.x keeps of 16-bit audio.
int MostSignificantByte(std::int16_t sample) {
    const int high = static_cast<std::uint16_t>(sample) >> 8;
    return high >= 128 ? high - 256 : high;
}

struct Winamp5Tables {
    HannWindow<Winamp5Spectrum::FftSize> window;
    Radix2Fft<Winamp5Spectrum::FftSize> fft;
};

struct DecoderTables {
    HannWindow<DecoderSpectrum::FftSize> window;
    MixedRealFft<DecoderPowerOfTwo, DecoderOddFactor> fft;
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
        Complex x[FftSize];
        DcFilter& dc = dc_[c];
        for (std::size_t n = 0; n < FftSize; ++n) {
            const double in = n < count ? MostSignificantByte(pairs[2 * n + c]) : 0.0;
            const double filtered = in - dc.x1 + DcFilterPole * dc.y1;
            dc.x1 = in;
            dc.y1 = filtered;
            x[n] = filtered * t.window.w[n];
        }
        t.fft(x);

        int magnitude[Winamp5Bins];
        for (std::size_t k = 0; k < Winamp5Bins; ++k) {
            magnitude[k] = HeldAtMax(std::abs(x[k]) / Winamp5Divisor);
        }
        std::uint8_t* entries = out[c];
        for (std::size_t k = 0; k < Winamp5Bins; ++k) {
            const int previous = k == 0 ? magnitude[0] : magnitude[k - 1];
            entries[2 * k] = static_cast<std::uint8_t>((magnitude[k] + previous) / 2);
            entries[2 * k + 1] = static_cast<std::uint8_t>(magnitude[k]);
        }
        for (std::size_t e = Winamp5DataEntries; e < SpectrumWidth; ++e) {
            entries[e] = static_cast<std::uint8_t>(entries[e - 1] / 2);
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
