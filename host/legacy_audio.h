// TRANSITIONAL: the whole-file audio API that host/vishost.cpp still uses. It goes, with
// legacy_audio.cpp and tests/portable/legacy_audio_test.cpp, once vishost plays from an
// AudioSource (WavReader, TestSignal) and feeds Winamp5Spectrum and DecoderSpectrum itself.
// Nothing new uses it. The old reader is kept as it was (not rebuilt over WavReader) so that
// vishost's behaviour and messages do not change before it switches.
#pragma once

#include "spectrum.h"
#include "test_signal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decoded audio, whatever the file's sample size was.
struct WavAudio {
    int sampleRate = 0; // frames per second
    int channels = 0;   // 1 or 2
    int sourceBits = 0; // 8 or 16: what the file stored, before conversion
    // Interleaved 16-bit samples (left, right, left, ... for stereo); 8-bit input scaled up.
    std::vector<std::int16_t> samples;

    std::size_t Frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

// Decodes a whole file image. Accepts PCM only (format tag 1, or the extensible tag with the PCM
// sub-format), 8 or 16 bits, mono or stereo, 4000..192000 Hz. Every chunk is bounded by the bytes
// that remain, so no input makes it read outside [data, data + size). On failure returns false,
// leaves `out` unspecified and sets `error` to one line saying what is wrong (no file name).
bool ParseWav(const std::uint8_t* data, std::size_t size, WavAudio& out, std::string& error);

// Reads the file at `path` and decodes it as ParseWav does; `error` also covers I/O failures.
bool ReadWavFile(const std::string& path, WavAudio& out, std::string& error);

// The built-in signal as whole-file audio: TestSignal's samples.
WavAudio MakeTestSignal(double seconds = TestSignalSeconds);

// Winamp5Spectrum over whole-file audio of `channels` (1 or 2) channels, from frame `position`
// of `frames`; mono feeds both channels, past the end is silence.
class SpectrumAnalyzer {
public:
    void Frame(const std::int16_t* interleaved, std::size_t frames, int channels,
               std::size_t position, SpectrumFrame& out);

private:
    Winamp5Spectrum spectrum_;
};
