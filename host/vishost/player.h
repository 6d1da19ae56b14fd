// The player's side of one module: the sound at the playback clock turned into the module
// record's spectrum and waveform, one Render per call, and the figures of the summary.
#pragma once

#include "audio_source.h"
#include "spectrum.h"
#include "wa2Vis2Unit.h"

#include <cstdint>

class Player {
public:
    // Plays frames [0, endFrame) of `sound` into `module`.
    Player(winampVisModule* module, AudioSource& sound, std::uint64_t endFrame);

    enum class Step { Rendered, Stopped, Ended };

    // Starts the playback clock.
    void Start();
    // Fills the data at the current playback position and calls Render; Ended (and no Render)
    // once the sound is over, Stopped when Render asks to stop.
    Step RenderAtClock();
    // The frame a player sends when nothing plays: all zero.
    Step RenderSilence();

    int lastResult() const { return lastResult_; }
    double SoundMs() const;
    void PrintSummary() const;

private:
    int CallRender();

    winampVisModule* module_;
    AudioSource& sound_;
    std::uint64_t endFrame_;
    Winamp5Spectrum analyzer_;
    // The block at the playback position, as interleaved pairs: channel 0, channel 1.
    std::int16_t block_[SpectrumWidth * SpectrumChannels];
    double startMs_ = 0.0;
    long frames_ = 0;
    double firstStartMs_ = 0.0;
    double lastStartMs_ = 0.0;
    double worstGapMs_ = 0.0;
    double costMs_ = 0.0;
    int lastResult_ = 0;
};
