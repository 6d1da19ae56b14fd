// The player's side of one module: a track's sound turned into the module record's spectrum and
// waveform, one Render per call, and the figures of the summary (of all tracks). It is fed in
// one of three ways: the block at the playback clock's position (a player that renders at its
// own pace), the decoded block that Winamp 5.x hands over for a time ahead of the clock (it
// keeps a frame per block with its time), or block after block as a decoder hands them out (a
// player that renders from its decoding thread).
//
// One thread plays (Load, Start, Pause, Resume, Stop) while another renders and a third reads
// the clock (the player's main window answering a plug-in): every call but Render itself is
// under one lock, so a Render may ask the main window anything.
#pragma once

#include "audio_source.h"
#include "guarded_call.h"
#include "spectrum.h"
#include "wa2Vis2Unit.h"

#include <windows.h>

#include <cstdint>
#include <vector>

class Player {
public:
    explicit Player(SpectrumKind kind) : kind_(kind) {}
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    enum class Step {
        Rendered,
        Stopped, // Render returned non-zero: the module asks to stop
        Ended,   // no Render: nothing plays (the sound is over, paused, stopped)
        Crashed, // Render crashed (guarded renders only): lastCrash() says how
    };
    // What the player's main window says of its playback.
    enum class State { Stopped, Playing, Paused };

    // The module that Render is called on; `guarded`: under structured exception handling,
    // as Winamp 5.x calls it.
    void SetModule(winampVisModule* module, bool guarded = false);
    // From now on plays frames [0, endFrame) of `sound`, from its start; the clock stands at 0
    // until Start.
    void Load(AudioSource& sound, std::uint64_t endFrame);

    // Starts the playback clock.
    void Start();
    // Stops the clock where it is, and lets it go on from there.
    void Pause();
    void Resume();
    // The playlist is over: nothing plays any more.
    void Stop();
    State state() const;

    // Fills the data at the current playback position and calls Render; Ended (and no Render)
    // once the sound is over, Stopped when Render asks to stop. Both channels are filled, each
    // of its own; a block cut short by the end is completed with silence.
    Step RenderAtClock();
    // One turn of Winamp 5.x's vis thread. Playing: sRate and nCh of the track, and the frame
    // of the block Winamp hands over for the clock's position + `aheadMs`: of the decoded
    // blocks of PlayerBlockFrames samples (counted from the track's start; a short last one
    // has no frame), the one after the block whose start is nearest to that time (the last
    // where that is past the end; silence for a track without a whole block). Each block's
    // frame is computed once, however many renders it gets, and only the channels the module
    // asks for (spectrumNch, waveformNch) are handed over. Ended, and no Render, while paused,
    // once the clock has reached the end of the track, and once stopped, after one all-zero
    // frame.
    Step RenderAsWinamp(double aheadMs);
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
    // The track's length as played.
    double SoundMs() const;

    int lastResult() const { return lastResult_; }
    const Crash& lastCrash() const { return crash_; }
    // Whether RenderAsWinamp has sent the stop's all-zero frame.
    bool ZeroFrameSent() const;
    void PrintSummary() const;

private:
    class Locked;
    // With the lock held: the frames played, the clock's reading.
    double PlayedFrames() const;
    // The two channels from the block that starts at `position`, into the module, without a
    // Render.
    void FillStereo(std::uint64_t position);
    // Winamp's frame of block `block` into kept_, its channels as `spectrumNch` asks.
    void KeepBlock(std::uint64_t block, int spectrumNch);
    Step CallRender();

    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    winampVisModule* module_ = nullptr;
    bool guarded_ = false;
    AudioSource* sound_ = nullptr;
    std::uint64_t endFrame_ = 0;
    SpectrumKind kind_;
    State state_ = State::Stopped;
    bool zeroSent_ = false;   // the stop's all-zero frame
    DecoderSpectrum decoder_; // the decoder's overlap; Winamp 5.x's spectrum keeps nothing
    // The stereo paths' block, as interleaved pairs: channel 0, channel 1.
    std::int16_t pairs_[PlayerBlockFrames * SpectrumChannels];
    // Winamp's block: every channel of the track.
    std::vector<std::int16_t> samples_;
    std::uint64_t fedFrames_ = 0; // the frames RenderNextBlock has fed
    // The block whose frame RenderAsWinamp keeps (none: no block yet), the spectrumNch it was
    // computed for, and that frame.
    static constexpr std::uint64_t NoBlock = ~std::uint64_t{0};
    std::uint64_t keptBlock_ = NoBlock;
    int keptFor_ = 0;
    SpectrumFrame keptSpectrum_ = {};
    SpectrumFrame keptWaveform_ = {};
    double startMs_ = 0.0;
    double pausedAtMs_ = -1.0; // the clock's time of the pause, while paused
    // The render thread's own, read once it is done.
    long frames_ = 0;
    long burstFrames_ = 0; // renders within BurstWindowMs of the first
    double firstStartMs_ = 0.0;
    double lastStartMs_ = 0.0;
    double worstGapMs_ = 0.0;
    double costMs_ = 0.0;
    int lastResult_ = 0;
    Crash crash_;
};
