// The WAV reader on file images chosen by libFuzzer: no read outside the image, no crash,
// and a successful parse describes audio the reader promises to deliver.
#include "wav_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Limits the reader documents for what it accepts.
constexpr int MinSampleRate = 4000;
constexpr int MaxSampleRate = 192000;

[[noreturn]] void Fail(const char* what, const WavAudio& a, std::size_t size) {
    std::fprintf(stderr, "%s: %zu input bytes gave %d channels, %d Hz, %d bits, %zu samples\n",
                 what, size, a.channels, a.sampleRate, a.sourceBits, a.samples.size());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A heap block of exactly `size` bytes: one byte too far is an AddressSanitizer report.
    const std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[size]);
    if (size != 0)
        std::memcpy(image.get(), data, size);

    WavAudio audio;
    std::string error;
    if (!ParseWav(image.get(), size, audio, error)) {
        if (error.empty())
            Fail("refused without a message", audio, size);
        return 0;
    }
    if (audio.channels != 1 && audio.channels != 2)
        Fail("channel count", audio, size);
    if (audio.sampleRate < MinSampleRate || audio.sampleRate > MaxSampleRate)
        Fail("sample rate", audio, size);
    if (audio.sourceBits != 8 && audio.sourceBits != 16)
        Fail("sample size", audio, size);
    if (audio.samples.size() % static_cast<std::size_t>(audio.channels) != 0)
        Fail("partial frame", audio, size);
    // Every decoded sample came from its own byte or two of the image.
    if (audio.samples.size() * static_cast<std::size_t>(audio.sourceBits / 8) > size)
        Fail("more samples than the image holds", audio, size);
    return 0;
}
