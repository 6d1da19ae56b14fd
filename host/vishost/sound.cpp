#include "sound.h"

#include "file_byte_source.h"
#include "test_signal.h"
#include "text.h"
#include "wav_reader.h"

#include <cstdio>

bool OpenSound(const std::wstring& path, Sound& out, std::string& error) {
    if (path.empty()) {
        out.source = std::make_unique<TestSignal>();
        out.channels = 2;
        char text[96];
        std::snprintf(text, sizeof text, "the built-in signal (%.0f s sweep over drums and bass)",
                      TestSignalSeconds);
        out.description = text;
        return true;
    }
    std::unique_ptr<FileByteSource> file = FileByteSource::Open(path, error);
    if (!file) {
        return false;
    }
    std::unique_ptr<WavReader> wav = WavReader::Open(std::move(file), out.warnings, error);
    if (!wav) {
        return false;
    }
    out.channels = wav->Format().channels;
    out.description = Utf8FromWide(path) + " (" + wav->Description() + ")";
    out.source = std::move(wav);
    return true;
}
