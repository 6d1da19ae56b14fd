/*
 * Turns a path into a playable source and works out how long a list of sounds lasts. OpenSound
 * picks the built-in signal or a WAV reader and sets endFrame to the whole length; CutTo may then
 * lower endFrame, while Ms and WholeMs add up the cut and the whole lengths. Both sums and the cut
 * read the source, so a Sound must be opened before it joins a playlist.
 */
#include "sound.h"

#include "file_byte_source.h"
#include "program_folder.h"
#include "test_signal.h"
#include "text.h"
#include "wav_reader.h"

#include <cstdio>

bool OpenSound(const std::wstring& path, Sound& out, std::string& error) {
    if (path.empty()) {
        out.source = std::make_unique<TestSignal>();
        char text[96];
        std::snprintf(text, sizeof text, "the built-in signal (%.0f s sweep over drums and bass)",
                      TestSignalSeconds);
        out.description = text;
        out.endFrame = out.source->Frames();
        return true;
    }
    // Windows refuses to open a folder with "access denied", which says nothing of what it is.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // The failure value has every bit set, the directory bit too, so it is ruled out first; such a
    // path goes on to Open, which reports the error.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "a folder, not a sound file; give --wav a WAV file";
        return false;
    }
    std::unique_ptr<FileByteSource> file = FileByteSource::Open(path, error);
    if (!file) {
        return false;
    }
    std::unique_ptr<WavReader> wav =
        WavReader::Open(std::move(file), Utf8FromWide(FullPathOf(path)), out.warnings, error);
    if (!wav) {
        return false;
    }
    out.path = Utf8FromWide(path);
    out.description = out.path + " (" + wav->Description() + ")";
    out.endFrame = wav->Frames();
    // Moved last, since the lines above still use `wav`.
    out.source = std::move(wav);
    return true;
}

namespace {

double MsOf(const Sound& s, std::uint64_t frames) {
    return 1000.0 * static_cast<double>(frames) / s.source->SampleRate();
}

} // namespace

double Playlist::Ms() const {
    double ms = 0;
    for (const Sound& s : sounds) {
        ms += MsOf(s, s.endFrame);
    }
    return ms;
}

double Playlist::WholeMs() const {
    double ms = 0;
    for (const Sound& s : sounds) {
        ms += MsOf(s, s.source->Frames());
    }
    return ms;
}

void Playlist::CutTo(double seconds) {
    if (seconds < 0) {
        return;
    }
    double left = seconds;
    for (Sound& s : sounds) {
        const double frames = left * s.source->SampleRate();
        // Sounds of 3 s and 4 s at 44100 Hz cut to 5 s: the first stays whole, 2 s are left, and
        // the second ends at frame 88200.
        s.endFrame = frames < static_cast<double>(s.source->Frames())
                         ? static_cast<std::uint64_t>(frames)
                         : s.source->Frames();
        left -= static_cast<double>(s.endFrame) / s.source->SampleRate();
        if (left < 0) {
            left = 0;
        }
    }
}
