// The player's side of one module: the sound turned into the module record's spectrum and
// waveform, one Render per call, and the figures of the summary. It is fed in one of two ways:
// the block at the playback clock's position (a player that renders at its own pace), or block
// after block as a decoder hands them out (a player that renders from its decoding thread).
#pragma once

#include "audio_source.h"
#include "spectrum.h"
#include "wa2Vis2Unit.h"

#include <cstdint>

class Player {
public:
    // Plays frames [0, endFrame) of `sound` into `module`, with the spectrum as `kind` computes
    // it.
    Player(winampVisModule* module, AudioSource& sound, std::uint64_t endFrame, SpectrumKind kind);

    enum class Step { Rendered, Stopped, Ended };

    // Starts the playback clock.
    void Start();
    // Fills the data at the current playback position and calls Render; Ended (and no Render)
    // once the sound is over, Stopped when Render asks to stop.
    Step RenderAtClock();
    // Fills the data from the block after the last one fed this way (the first at the start)
    // and calls Render; Ended (and no Render) once every block has been fed. A short last block
    // is completed with silence.
    Step RenderNextBlock();
    // The frame a player sends when nothing plays: all zero.
    Step RenderSilence();

    // How far the blocks fed so far run ahead of the playback clock.
    double MsAheadOfClock() const;
    // How long until the playback clock reaches the end of the sound (0 once it has).
    double MsUntilEnd() const;

    int lastResult() const { return lastResult_; }
    double SoundMs() const;
    void PrintSummary() const;

private:
    // The data from the block that starts at `position`, then Render.
    Step RenderBlock(std::uint64_t position);
    int CallRender();
    double PlayedFrames() const;

    winampVisModule* module_;
    AudioSource& sound_;
    std::uint64_t endFrame_;
    SpectrumKind kind_;
    DecoderSpectrum decoder_; // the decoder's overlap; Winamp 5.x's spectrum keeps nothing
    // The block being rendered, as interleaved pairs: channel 0, channel 1.
    std::int16_t block_[SpectrumWidth * SpectrumChannels];
    std::uint64_t fedFrames_ = 0; // the frames RenderNextBlock has fed
    double startMs_ = 0.0;
    long frames_ = 0;
    long burstFrames_ = 0; // renders within BurstWindowMs of the first
    double firstStartMs_ = 0.0;
    double lastStartMs_ = 0.0;
    double worstGapMs_ = 0.0;
    double costMs_ = 0.0;
    int lastResult_ = 0;
};
