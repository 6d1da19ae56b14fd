// What vishost plays: a WAV file by its wide path, or the built-in signal.
#pragma once

#include "audio_source.h"

#include <memory>
#include <string>
#include <vector>

struct Sound {
    std::unique_ptr<AudioSource> source;
    int channels = 0;        // as the file stores them: what the player tells the module (nCh)
    std::string description; // one line for the log, paths in UTF-8
    std::vector<std::string> warnings; // what the file's header got wrong, played past
};

// The WAV file at `path`, read as it plays, or the built-in signal when `path` is empty. On
// failure returns false and sets `error` to one line saying what is wrong (without the path).
bool OpenSound(const std::wstring& path, Sound& out, std::string& error);
