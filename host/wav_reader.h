// Reading of RIFF/WAVE PCM audio for the host emulator. Portable: no platform header.
#pragma once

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
