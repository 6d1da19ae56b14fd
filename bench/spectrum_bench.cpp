// Cost of one frame of the host emulator's spectrum, both channels, for each kind it computes:
// Winamp 5.x's 512-point FFT and the decoder's 1152-point one (radix 2 and a 9-point DFT). The
// decoder profile needs one frame per block of 576 samples, 76 a second at 44.1 kHz (13 ms each).
// Built natively and for Windows (run under Wine); the machines are shared, so the figure is the
// fastest of many short rounds, beside the median.
//
//   spectrum_bench [--rounds N] [--frames N]
#include "spectrum.h"
#include "test_signal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr double BlockMs = 1000.0 * DecoderSpectrum::BlockFrames / TestSignalRate;

// Winamp 5.x's frame of a stereo block, both channels.
struct Winamp5Stereo {
    void Frame(const std::int16_t* pairs, std::size_t available, SpectrumFrame& out) {
        Winamp5Spectrum::StereoFrame(pairs, available, out);
    }
};

struct Figures {
    double fastestUs;
    double medianUs;
};

// Runs `rounds` rounds of `frames` frames each over the built-in signal; microseconds a frame.
template <typename Spectrum, std::size_t Step>
Figures Measure(const std::vector<std::int16_t>& pairs, int rounds, int frames) {
    Spectrum spectrum;
    SpectrumFrame out;
    const std::size_t total = pairs.size() / 2;
    std::size_t at = 0;
    unsigned sink = 0;
    std::vector<double> perFrame;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < frames; ++f) {
            spectrum.Frame(pairs.data() + 2 * at, std::min(Step, total - at), out);
            sink += out[0][f % SpectrumWidth];
            at = at + Step < total ? at + Step : 0;
        }
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        perFrame.push_back(took.count() / frames);
    }
    if (sink == 0xFFFFFFFFu) {
        std::puts(""); // keeps the work from being optimised away
    }
    std::sort(perFrame.begin(), perFrame.end());
    return {perFrame.front(), perFrame[perFrame.size() / 2]};
}

void Print(const char* name, const Figures& f) {
    std::printf("  %-36s fastest %7.1f us, median %7.1f us a frame (%.2f %% of a %.1f ms block)\n",
                name, f.fastestUs, f.medianUs, 100.0 * f.fastestUs / (1000.0 * BlockMs), BlockMs);
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 50;
    int frames = 200;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--frames") == 0) {
            frames = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    TestSignal signal;
    std::vector<std::int16_t> pairs(2 * signal.Frames());
    signal.ReadStereo16(0, static_cast<std::size_t>(signal.Frames()), pairs.data());

    std::printf("Spectrum of one frame, both channels (%d rounds of %d frames)\n", rounds, frames);
    Print("Winamp 5.x, 512-point FFT",
          Measure<Winamp5Stereo, Winamp5Spectrum::FftSize>(pairs, rounds, frames));
    Print("decoder, 1152-point mixed-radix FFT",
          Measure<DecoderSpectrum, DecoderSpectrum::BlockFrames>(pairs, rounds, frames));
    return 0;
}
