#include "sound.h"

#include "file_byte_source.h"
#include "test_signal.h"
#include "text.h"
#include "wav_reader.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// TEMPORARY, until the streaming WAV reader replaces it: the whole-file decoder's result
// behind the AudioSource interface.
class WavAudioSource : public AudioSource {
public:
    explicit WavAudioSource(WavAudio audio) : audio_(std::move(audio)) {}
    int SampleRate() const override { return audio_.sampleRate; }
    std::uint64_t Frames() const override { return audio_.Frames(); }
    std::size_t ReadStereo16(std::uint64_t first, std::size_t count, std::int16_t* out) override {
        const std::uint64_t frames = audio_.Frames();
        const std::size_t n =
            first >= frames
                ? 0
                : static_cast<std::size_t>(std::min<std::uint64_t>(count, frames - first));
        const std::size_t channels = static_cast<std::size_t>(audio_.channels);
        for (std::size_t i = 0; i < n; ++i) {
            const std::int16_t* frame = &audio_.samples[(first + i) * channels];
            out[2 * i] = frame[0];
            out[2 * i + 1] = frame[channels > 1 ? 1 : 0]; // mono feeds both
        }
        return n;
    }

private:
    WavAudio audio_;
};

} // namespace

bool OpenSound(const std::wstring& path, Sound& out, std::string& error) {
    if (path.empty()) {
        WavAudio audio = MakeTestSignal();
        out.channels = audio.channels;
        out.source = std::make_unique<WavAudioSource>(std::move(audio));
        char text[96];
        std::snprintf(text, sizeof text, "the built-in signal (%.0f s sweep over drums and bass)",
                      TestSignalSeconds);
        out.description = text;
        return true;
    }
    // TEMPORARY: the whole file read through the wide-path file source and decoded at once.
    std::unique_ptr<FileByteSource> file = FileByteSource::Open(path, error);
    if (!file) {
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->Size()));
    if (file->ReadAt(0, bytes.data(), bytes.size()) != bytes.size()) {
        error = "cannot read: " + WindowsErrorText(GetLastError());
        return false;
    }
    WavAudio audio;
    if (!ParseWav(bytes.data(), bytes.size(), audio, error)) {
        return false;
    }
    char format[64];
    std::snprintf(format, sizeof format, " (%d Hz, %s, %d-bit)", audio.sampleRate,
                  audio.channels == 2 ? "stereo" : "mono", audio.sourceBits);
    out.channels = audio.channels;
    out.description = Utf8FromWide(path) + format;
    out.source = std::make_unique<WavAudioSource>(std::move(audio));
    return true;
}
