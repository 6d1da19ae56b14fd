// The player's side of one module: a track's sound turned into the module record's spectrum and
// waveform, one Render per call, and the figures of the summary (of all tracks). It is fed in
// one of three ways: the block at the playback clock's position (a player that renders at its
// own pace), the decoded block that holds a time ahead of the clock (Winamp 5.x, which keeps a
// frame per block with its time), or block after block as a decoder hands them out (a player
// that renders from its decoding thread).
#pragma once

#include "audio_source.h"
#include "spectrum.h"
#include "wa2Vis2Unit.h"

#include <cstdint>

class Player {
public:
    explicit Player(SpectrumKind kind) : kind_(kind) {}

    enum class Step { Rendered, Stopped, Ended };

    // The module that Render is called on.
    void SetModule(winampVisModule* module) { module_ = module; }
    // From now on plays frames [0, endFrame) of `sound`, from its start; the clock stands at 0
    // until Start.
    void Load(AudioSource& sound, std::uint64_t endFrame);

    // Starts the playback clock.
    void Start();
    // Stops the clock where it is, and lets it go on from there.
    void Pause();
    void Resume();

    // Fills the data at the current playback position and calls Render; Ended (and no Render)
    // once the sound is over, Stopped when Render asks to stop.
    Step RenderAtClock();
    // As Winamp 5.x renders: the frame of the decoded block of DecoderSpectrum::BlockFrames
    // samples (counted from the track's start) that holds the clock's position + `aheadMs`,
    // or the last block where that is past the end. Each block's frame is computed once, however
    // many renders it gets. Ended (and no Render) once the clock has reached the end.
    Step RenderAhead(double aheadMs);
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
    // Where the playback clock is in the track.
    double PositionMs() const;

    int lastResult() const { return lastResult_; }
    // The track's length as played.
    double SoundMs() const;
    void PrintSummary() const;

private:
    // The data from the block that starts at `position`, without a Render.
    void FillBlock(std::uint64_t position);
    Step CallRender();
    double PlayedFrames() const;

    winampVisModule* module_ = nullptr;
    AudioSource* sound_ = nullptr;
    std::uint64_t endFrame_ = 0;
    SpectrumKind kind_;
    DecoderSpectrum decoder_; // the decoder's overlap; Winamp 5.x's spectrum keeps nothing
    // The block being rendered, as interleaved pairs: channel 0, channel 1.
    std::int16_t block_[SpectrumWidth * SpectrumChannels];
    std::uint64_t fedFrames_ = 0; // the frames RenderNextBlock has fed
    // RenderAhead's block whose frame is kept (none: no block yet), and that frame.
    static constexpr std::uint64_t NoBlock = ~std::uint64_t{0};
    std::uint64_t keptBlock_ = NoBlock;
    unsigned char keptSpectrum_[SpectrumChannels][SpectrumWidth];
    unsigned char keptWaveform_[SpectrumChannels][SpectrumWidth];
    double startMs_ = 0.0;
    double pausedAtMs_ = -1.0; // the clock's time of the pause, while paused
    long frames_ = 0;
    long burstFrames_ = 0; // renders within BurstWindowMs of the first
    double firstStartMs_ = 0.0;
    double lastStartMs_ = 0.0;
    double worstGapMs_ = 0.0;
    double costMs_ = 0.0;
    int lastResult_ = 0;
};
