#include "test_signal.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double SweepFrom = 40.0;  // Hz, about band 0's top entry (entry 2, 43 Hz)
constexpr double SweepTo = 20000.0; // Hz, above band 19's centre (18.5 kHz)
constexpr double Beat = 0.5;        // seconds: 120 beats a minute
// Peak shares of full scale; they add up to 0.9, so the mix never clips.
constexpr double SweepLevel = 0.25;
constexpr double KickLevel = 0.30;
constexpr double BassLevel = 0.15;
constexpr double HatLevel = 0.20;
constexpr double HatStep = Beat / 4;                       // sixteenth notes
constexpr double BassNotes[] = {55.0, 65.41, 82.41, 98.0}; // A1 C2 E2 G2
constexpr double FullScale = 32767.0;

} // namespace

TestSignal::TestSignal(double seconds) {
    const std::size_t frames = seconds > 0 ? static_cast<std::size_t>(seconds * TestSignalRate) : 0;
    pairs_.resize(frames * 2);

    const double duration = frames / static_cast<double>(TestSignalRate);
    const double sweepRatio = std::log(SweepTo / SweepFrom);
    double sweepPhase = 0.0;
    double kickPhase = 0.0;
    double bassPhase = 0.0;
    std::uint32_t noise = 0x12345678u; // a fixed seed: the same signal every run
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = i / static_cast<double>(TestSignalRate);
        // Sweep: the frequency rises exponentially, the phase is its running integral.
        const double sweepHz = SweepFrom * std::exp(sweepRatio * t / duration);
        sweepPhase += 2.0 * Pi * sweepHz / TestSignalRate;
        const double sweep = SweepLevel * std::sin(sweepPhase);

        // Kick: a sine falling from 120 to 45 Hz, dying away within a fifth of a second.
        const double sinceBeat = std::fmod(t, Beat);
        if (sinceBeat * TestSignalRate < 1.0) {
            kickPhase = 0.0;
        }
        const double kickHz = 45.0 + 75.0 * std::exp(-sinceBeat / 0.03);
        kickPhase += 2.0 * Pi * kickHz / TestSignalRate;
        const double kick = KickLevel * std::exp(-sinceBeat / 0.12) * std::sin(kickPhase);

        // Bass: one note a beat, three harmonics, starting between the kicks.
        const std::size_t note = static_cast<std::size_t>(t / Beat) % 4;
        bassPhase += 2.0 * Pi * BassNotes[note] / TestSignalRate;
        const double bassEnvelope = std::exp(-std::fmod(t + Beat / 2, Beat) / 0.25);
        const double bass = BassLevel * bassEnvelope *
                            (0.6 * std::sin(bassPhase) + 0.3 * std::sin(2 * bassPhase) +
                             0.1 * std::sin(3 * bassPhase));

        // Hi-hat: short bursts of white noise on every sixteenth note.
        noise = noise * 1664525u + 1013904223u; // Numerical Recipes' LCG
        const double white = static_cast<double>(noise >> 8) / (1u << 23) - 1.0;
        const double hat = HatLevel * std::exp(-std::fmod(t, HatStep) / 0.05) * white;

        // The hat leans right and the bass left, so the two channels differ.
        const double left = sweep + kick + 1.0 * bass + 0.6 * hat;
        const double right = sweep + kick + 0.7 * bass + 1.0 * hat;
        pairs_[2 * i] = static_cast<std::int16_t>(std::lround(left * FullScale));
        pairs_[2 * i + 1] = static_cast<std::int16_t>(std::lround(right * FullScale));
    }
}

std::size_t TestSignal::ReadStereo16(std::uint64_t first, std::size_t count, std::int16_t* out) {
    if (first >= Frames()) {
        return 0;
    }
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, Frames() - first));
    const auto from = pairs_.begin() + static_cast<std::ptrdiff_t>(2 * first);
    std::copy(from, from + static_cast<std::ptrdiff_t>(2 * n), out);
    return n;
}
