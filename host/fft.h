// The FFTs behind the host emulator's spectrums: a radix-2 one for Winamp 5.x's 512 points and
// a mixed-radix one for the decoder's 1152. Both are unscaled: X_k = sum_n x_n e^(-2 pi i k n / N).
// Portable: no platform header.
#pragma once

#include <complex>
#include <cstddef>
#include <utility>

namespace fft {

using Complex = std::complex<double>;

constexpr double Pi = 3.14159265358979323846;

// In-place iterative radix-2 decimation-in-time FFT of N points, N a power of two.
template <std::size_t N> class Radix2 {
    static_assert(N >= 2 && (N & (N - 1)) == 0, "a power of two");

public:
    Radix2() {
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
template <std::size_t P, std::size_t Q> class MixedReal {
public:
    static constexpr std::size_t N = P * Q;

    MixedReal() {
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
    Radix2<P> fft_;
    Complex dft_[Q][Q];     // W_Q^(a b)
    Complex twiddle_[Q][P]; // W_N^(k1 n2)
};

} // namespace fft
