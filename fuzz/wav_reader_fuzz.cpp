// The streaming WAV reader on file images chosen by libFuzzer: no read outside the image, no
// crash, and a file that opens describes audio the reader then delivers, every frame of it.
#include "memory_byte_source.h"
#include "wav_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Frames asked for at once: odd, so that reads straddle the reader's buffer in every way.
constexpr std::size_t ReadFrames = 577;

[[noreturn]] void Fail(const char* what, std::size_t size, const std::string& detail = "") {
    std::fprintf(stderr, "%s: %zu input bytes %s\n", what, size, detail.c_str());
    std::abort();
}

bool OneLine(const std::string& s) {
    return !s.empty() && s.find('\n') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A heap block of exactly `size` bytes: one byte too far is an AddressSanitizer report.
    const std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[size]);
    if (size != 0)
        std::memcpy(image.get(), data, size);

    std::vector<std::string> warnings;
    std::string error;
    const std::unique_ptr<WavReader> reader = WavReader::Open(
        std::make_unique<MemoryByteSource>(image.get(), size), "C:\\fuzz.wav", warnings, error);
    if (!reader) {
        if (!OneLine(error))
            Fail("refused without one line", size, error);
        return 0;
    }
    for (const std::string& w : warnings)
        if (!OneLine(w))
            Fail("a warning of more than one line", size, w);
    const WavFormat& f = reader->Format();
    if (f.channels < 1 || f.blockAlign != static_cast<std::size_t>(f.channels * f.bits / 8))
        Fail("frame layout", size, reader->Description());
    if (f.sampleRate < WavReader::MinSampleRate || f.sampleRate > WavReader::MaxSampleRate)
        Fail("sample rate", size, reader->Description());
    // Every frame comes from its own bytes of the image.
    if (reader->Frames() == 0 || reader->Frames() > size / f.blockAlign)
        Fail("more frames than the image holds", size, std::to_string(reader->Frames()));

    std::vector<std::int16_t> pairs(2 * ReadFrames);
    std::uint64_t read = 0;
    while (read < reader->Frames()) {
        const std::size_t got = reader->ReadStereo16(read, ReadFrames, pairs.data());
        const std::uint64_t left = reader->Frames() - read;
        if (got != (left < ReadFrames ? left : ReadFrames))
            Fail("a short read from memory", size, std::to_string(read));
        read += got;
    }
    if (reader->ReadStereo16(read, ReadFrames, pairs.data()) != 0)
        Fail("frames past the end", size);
    // Back to the start: the buffer is refilled, not trusted.
    if (reader->ReadStereo16(0, 1, pairs.data()) != 1)
        Fail("the first frame again", size);
    return 0;
}
