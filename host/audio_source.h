// What the host emulator plays from, and where a WAV file's bytes come from. Portable: no
// platform header. A WAV file and the built-in signal are both an AudioSource; the platform
// supplies a ByteSource that reads a file by its (wide) path.
#pragma once

#include <cstddef>
#include <cstdint>

// The samples a player hands to its visualization: 16-bit samples, whatever the source stored,
// of every channel or of the first two.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual int SampleRate() const = 0;       // frames per second
    virtual int Channels() const = 0;         // as the source stores them: the module's nCh
    virtual bool EightBit() const = 0;        // it stores 8-bit samples
    virtual std::uint64_t Frames() const = 0; // frames from start to end
    // Frames [first, first + count) as interleaved pairs: channel 0, channel 1 (a mono source
    // feeds both). Returns the frames written to `out`; fewer than `count` only at the end of
    // the sound (or where its data could not be read), and the caller takes the rest as silence.
    virtual std::size_t ReadStereo16(std::uint64_t first, std::size_t count, std::int16_t* out) = 0;
    // The same with every channel: Channels() samples a frame, interleaved.
    virtual std::size_t Read16(std::uint64_t first, std::size_t count, std::int16_t* out) = 0;
};

// Random-access bytes of a whole file.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads up to `count` bytes at `offset` into `into`; returns how many were read, fewer only
    // at the end of the file or on a read error.
    virtual std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t count) = 0;
};
