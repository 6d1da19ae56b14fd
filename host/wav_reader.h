// A streaming reader of RIFF/WAVE files for the host emulator. Portable: no platform header.
//
// Opening reads the chunk headers up to the data chunk and the fmt chunk's body, nothing of the
// audio; each read then takes what it is asked for through one buffer of BufferBytes.
// Memory and start-up time are the same for a file of ten seconds and one of ten hours.
//
// Played: PCM of 8, 16, 24 and 32 bits, IEEE float of 32 and 64 bits, each also in a
// WAVE_FORMAT_EXTENSIBLE fmt chunk (PCM or float sub-format); any number of channels (all of
// them through Read16; channels 0 and 1, front left and right, through ReadStereo16, where mono
// gives both); 8000 to 192000 Hz. Everything else is refused with a line that names it and how to
// convert it: the sox or ffmpeg command for the user's own file.
//
// What the player gets is 16-bit, converted thus:
//   - 8-bit PCM is unsigned around 128: (byte - 128) * 256, so 0 -> -32768, 255 -> 32512,
//   - 24-bit and 32-bit PCM keep their top 16 bits (the lower bits are dropped, not rounded),
//   - float is scaled by 32767, rounded to nearest and held to -32768..32767 (NaN gives 0).
//
// Sizes that do not match the file:
//   - a data size of 0, 0xFFFFFFFF or 0x7FFFF000 is what writers leave when they cannot seek
//     back (ffmpeg to a pipe writes 0xFFFFFFFF; espeak-ng 0x7FFFF000, and sox that rounded
//     down to whole frames, 0x7FFFEFFC for 6-byte ones): the data runs to the end of the RIFF
//     chunk if the RIFF size is a real one within the file (past the data's start, and not a
//     placeholder itself: 0xFFFFFFFF, or the end the placeholder data size gives), else to the
//     end of the file. No warning.
//   - any other data size that runs past the end of the file is a file cut off: it plays up to
//     where the file ends, with a warning.
//   - the RIFF size is otherwise not relied on (it is often a placeholder too).
//   - a partial last frame is dropped; a byte rate that disagrees with block align * rate is a
//     warning (the rate is what counts).
#pragma once

#include "audio_source.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class SampleEncoding {
    Pcm,   // integer; 8-bit unsigned, wider ones signed
    Float, // IEEE 754
};

struct WavFormat {
    SampleEncoding encoding = SampleEncoding::Pcm;
    int channels = 0;
    int sampleRate = 0;         // frames per second
    int bits = 0;               // bits a sample takes in the file: 8, 16, 24, 32 or (float) 64
    std::size_t blockAlign = 0; // bytes per frame: channels * bits / 8
};

class WavReader final : public AudioSource {
public:
    // Bytes the reader reads at most at once, and all it holds of the audio. A frame of any
    // fmt chunk fits (block align is 16 bits).
    static constexpr std::size_t BufferBytes = 64 * 1024;
    // The sample rates it plays.
    static constexpr int MinSampleRate = 8000;   // telephone speech, the lowest rate players offer
    static constexpr int MaxSampleRate = 192000; // the highest common studio rate

    // Reads the file's header from `bytes`, which the reader keeps. On success returns the
    // reader and appends to `warnings` one line for each thing it plays past (a file cut off,
    // a wrong byte rate). On failure returns null and sets `error` to one line saying why and
    // what to do (without the file's name at its start; `path`, UTF-8 as the user gave it, is
    // the file in the commands that convert it: ffmpeg -i "C:\x\song.mp3" "C:\x\song.wav",
    // sox "C:\x\a.wav" -b 16 "C:\x\a-16bit.wav"). Lines end without a newline.
    static std::unique_ptr<WavReader> Open(std::unique_ptr<ByteSource> bytes,
                                           const std::string& path,
                                           std::vector<std::string>& warnings, std::string& error);

    int SampleRate() const override { return format_.sampleRate; }
    int Channels() const override { return format_.channels; }
    bool EightBit() const override { return format_.bits == 8; }
    std::uint64_t Frames() const override { return frames_; }
    std::size_t ReadStereo16(std::uint64_t first, std::size_t count, std::int16_t* out) override;
    std::size_t Read16(std::uint64_t first, std::size_t count, std::int16_t* out) override;

    const WavFormat& Format() const { return format_; }
    // For the log: "44100 Hz, stereo, 16-bit PCM", "48000 Hz, 6 channels, 32-bit float".
    std::string Description() const;

private:
    using Decode = std::int16_t (*)(const std::uint8_t*);

    WavReader(std::unique_ptr<ByteSource> bytes, const WavFormat& format, std::uint64_t dataOffset,
              std::uint64_t frames);
    // Reads frames from `first` on into the buffer, as many as fit.
    void Fill(std::uint64_t first);
    // Frames [first, first + count) through the buffer: `take(frame bytes, index)` for each;
    // returns how many.
    template <typename Take>
    std::size_t ReadFrames(std::uint64_t first, std::size_t count, Take take);

    std::unique_ptr<ByteSource> bytes_;
    WavFormat format_;
    std::uint64_t dataOffset_; // file offset of frame 0
    std::uint64_t frames_;
    Decode decode_;
    std::size_t secondChannel_;     // byte offset of the sample channel 1 takes (0 for mono)
    std::uint64_t bufferFirst_ = 0; // frame the buffer starts with
    std::size_t bufferFrames_ = 0;  // whole frames it holds
    std::uint8_t buffer_[BufferBytes];
};
