// The host emulator's built-in signal: something for every band without an audio file.
// Portable: no platform header.
#pragma once

#include "audio_source.h"
#include "spectrum.h"

#include <vector>

constexpr int TestSignalRate = CdSampleRate;
constexpr double TestSignalSeconds = 10.0;

// Stereo, 16-bit: a logarithmic sweep from 40 Hz to 20 kHz over the whole length (so each of the
// twenty bands, centred from 0 Hz to 18.5 kHz, has its moment), over a kick-drum pulse twice a
// second, a four-note bass line and a hi-hat of noise on every sixteenth note. Deterministic: the
// same every run. Computed once, at construction (10 s: 1.7 MB).
class TestSignal final : public AudioSource {
public:
    explicit TestSignal(double seconds = TestSignalSeconds);

    int SampleRate() const override { return TestSignalRate; }
    int Channels() const override { return 2; }
    bool EightBit() const override { return false; }
    std::uint64_t Frames() const override { return pairs_.size() / 2; }
    std::size_t ReadStereo16(std::uint64_t first, std::size_t count, std::int16_t* out) override;
    std::size_t Read16(std::uint64_t first, std::size_t count, std::int16_t* out) override {
        return ReadStereo16(first, count, out);
    }

private:
    std::vector<std::int16_t> pairs_; // left, right, left, ...
};
