// What vishost plays: WAV files by their wide paths, one after the other, or the built-in
// signal.
#pragma once

#include "audio_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Sound {
    std::unique_ptr<AudioSource> source;
    std::string path;                  // the file's, in UTF-8; empty for the built-in signal
    std::string description;           // one line for the log, paths in UTF-8
    std::vector<std::string> warnings; // what the file's header got wrong, played past
    std::uint64_t endFrame = 0;        // the frames to play of it: all, or up to --seconds
};

// The WAV file at `path`, read as it plays, or the built-in signal when `path` is empty. On
// failure returns false and sets `error` to one line saying what is wrong and what to do
// (without the path at its start; the commands that convert it name the file by its full path).
bool OpenSound(const std::wstring& path, Sound& out, std::string& error);

// The sounds in the order they play.
struct Playlist {
    std::vector<Sound> sounds;

    // The length of all of them as they play, and of all of them whole.
    double Ms() const;
    double WholeMs() const;
    // Cuts the playlist to its first `seconds` (each sound's endFrame; a sound after the cut
    // keeps 0 frames). Does nothing for a negative number.
    void CutTo(double seconds);
};
