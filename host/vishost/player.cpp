/*
 * Feeds a module's spectrum and waveform from a track and calls its Render, timed by a clock that
 * can be paused. Load sets the track and holds the clock, Start lets it run, and the render
 * methods fill the module's data under the lock, then release it and meet in CallRender, which
 * makes the call and keeps the figures for PrintSummary. SetModule and Load must come before a
 * render of sound. The clock and the playing state are kept apart: after Load the state is Playing
 * while the clock still stands.
 */
#include "player.h"

#include "clock.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The summary tells how many renders came this soon after the first: a host that renders from
// its decoding thread sends a burst while its output buffer fills.
constexpr double BurstWindowMs = 60.0;

} // namespace

// Holds the player's lock for a scope.
class Player::Locked {
public:
    // An SRW lock cannot be taken twice by one thread, so a method that holds it must not call
    // another that locks. That is why PlayedFrames, FillStereo and KeepBlock leave the locking to
    // their callers.
    explicit Locked(const Player& p) : lock_(p.lock_) { AcquireSRWLockExclusive(&lock_); }
    ~Locked() { ReleaseSRWLockExclusive(&lock_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    SRWLOCK& lock_;
};

void Player::SetModule(winampVisModule* module, bool guarded) {
    Locked hold(*this);
    module_ = module;
    guarded_ = guarded;
    // Forgets the last module's crash, which CallRender would otherwise report for the new one.
    crash_ = Crash();
}

bool Player::ZeroFrameSent() const {
    Locked hold(*this);
    return zeroSent_;
}

void Player::Load(AudioSource& sound, std::uint64_t endFrame) {
    Locked hold(*this);
    sound_ = &sound;
    endFrame_ = endFrame;
    fedFrames_ = 0;
    // Block numbers start again with each track, so a kept frame would pass for the new track's
    // block of the same number.
    keptBlock_ = NoBlock;
    samples_.assign(PlayerBlockFrames * static_cast<std::size_t>(sound.Channels()), 0);
    decoder_ = DecoderSpectrum();
    state_ = State::Playing;
    zeroSent_ = false;
    startMs_ = ClockMs();
    pausedAtMs_ = startMs_; // standing at 0
}

void Player::Start() {
    Locked hold(*this);
    startMs_ = ClockMs();
    pausedAtMs_ = -1.0;
}

void Player::Pause() {
    Locked hold(*this);
    // A second pause, or one before Start, keeps the time at which the clock first stood still.
    if (pausedAtMs_ < 0) {
        pausedAtMs_ = ClockMs();
    }
    state_ = State::Paused;
}

void Player::Resume() {
    Locked hold(*this);
    if (pausedAtMs_ >= 0) {
        // Moves the start on by the length of the pause. Started at 1000, paused at 3000 and
        // resumed at 4500, the start becomes 2500, and the clock goes on from 2000 ms.
        startMs_ += ClockMs() - pausedAtMs_;
        pausedAtMs_ = -1.0;
    }
    state_ = State::Playing;
}

void Player::Stop() {
    Locked hold(*this);
    state_ = State::Stopped;
}

Player::State Player::state() const {
    Locked hold(*this);
    return state_;
}

double Player::SoundMs() const {
    Locked hold(*this);
    return sound_ != nullptr ? 1000.0 * static_cast<double>(endFrame_) / sound_->SampleRate() : 0;
}

double Player::PlayedFrames() const {
    // A negative pausedAtMs_ means the clock runs. At 44100 Hz, 500 ms make 22050 frames. The
    // sound must be loaded, as the pointer is not tested here.
    const double now = pausedAtMs_ >= 0 ? pausedAtMs_ : ClockMs();
    return (now - startMs_) * sound_->SampleRate() / 1000.0;
}

double Player::PositionMs() const {
    Locked hold(*this);
    return sound_ != nullptr ? 1000.0 * PlayedFrames() / sound_->SampleRate() : 0;
}

double Player::MsAheadOfClock() const {
    Locked hold(*this);
    return 1000.0 * (static_cast<double>(fedFrames_) - PlayedFrames()) / sound_->SampleRate();
}

double Player::MsUntilEnd() const {
    Locked hold(*this);
    const double left = static_cast<double>(endFrame_) - PlayedFrames();
    return left > 0 ? 1000.0 * left / sound_->SampleRate() : 0.0;
}

Player::Step Player::RenderAtClock() {
    {
        // The inner scope gives the lock back before Render, during which the module may ask for
        // the state or position from another thread.
        Locked hold(*this);
        const auto position = static_cast<std::uint64_t>(PlayedFrames());
        if (position >= endFrame_) {
            return Step::Ended;
        }
        FillStereo(position);
    }
    return CallRender();
}

void Player::KeepBlock(std::uint64_t block, int spectrumNch) {
    const std::uint64_t first = block * PlayerBlockFrames;
    const std::size_t got = sound_->Read16(first, PlayerBlockFrames, samples_.data());
    // Only where the file's bytes could not be read: the rest is silence.
    std::fill(samples_.begin() + static_cast<std::ptrdiff_t>(got * sound_->Channels()),
              samples_.end(), 0);
    const PlayerBlock b = {samples_.data(), sound_->Channels(), sound_->EightBit()};
    Winamp5Spectrum::Frame(b, spectrumNch, keptSpectrum_);
    Winamp5Spectrum::Waveform(b, static_cast<int>(SpectrumChannels), keptWaveform_);
    keptBlock_ = block;
    // Any spectrumNch but 1 is kept as 2, the same rule as in RenderAsWinamp's comparison; the two
    // must stay alike, or frames are computed again needlessly or wrongly kept.
    keptFor_ = spectrumNch == 1 ? 1 : 2;
}

Player::Step Player::RenderAsWinamp(double aheadMs) {
    {
        Locked hold(*this);
        if (state_ == State::Paused) {
            return Step::Ended;
        }
        if (state_ == State::Stopped) {
            // The zero frame goes out once per stop; Load clears the flag for the next track.
            if (zeroSent_ || sound_ == nullptr) {
                return Step::Ended;
            }
            zeroSent_ = true;
            std::memset(module_->spectrumData, 0, sizeof module_->spectrumData);
            std::memset(module_->waveformData, 0, sizeof module_->waveformData);
        } else {
            const double played = PlayedFrames();
            if (played >= static_cast<double>(endFrame_)) {
                return Step::Ended;
            }
            module_->sRate = sound_->SampleRate();
            module_->nCh = sound_->Channels();
            // Read on every turn, as the player reads them.
            const int spectrumNch = module_->spectrumNch;
            const int waveformNch = module_->waveformNch;
            const std::uint64_t whole = endFrame_ / PlayerBlockFrames;
            // Without this case, `whole - 1` below would wrap round to a huge block number.
            if (whole == 0) {
                std::memset(module_->spectrumData, 0, sizeof module_->spectrumData);
                std::memset(module_->waveformData, 0, sizeof module_->waveformData);
            } else {
                // The blocks' times are their first samples'; the nearest to the time wanted
                // and the slot after it.
                const double wanted = played + aheadMs * sound_->SampleRate() / 1000.0;
                // For a time 2.4 blocks in, the nearest start is block 2 and the one after it 3;
                // with three whole blocks the limit makes that 2, the last. The test for above 0
                // keeps a negative number from being cast to unsigned.
                const double after = std::nearbyint(wanted / PlayerBlockFrames) + 1;
                const std::uint64_t block =
                    std::min(after > 0 ? static_cast<std::uint64_t>(after) : 0, whole - 1);
                if (block != keptBlock_ || keptFor_ != (spectrumNch == 1 ? 1 : 2)) {
                    KeepBlock(block, spectrumNch);
                }
                const int spectrumChannels = std::clamp(spectrumNch, 0, 2);
                const int waveformChannels = std::clamp(waveformNch, 0, 2);
                // Channels the module did not ask for keep what they held before.
                for (int c = 0; c < spectrumChannels; ++c) {
                    std::memcpy(module_->spectrumData[c], keptSpectrum_[c], SpectrumWidth);
                }
                for (int c = 0; c < waveformChannels; ++c) {
                    std::memcpy(module_->waveformData[c], keptWaveform_[c], SpectrumWidth);
                }
            }
        }
    }
    return CallRender();
}

Player::Step Player::RenderNextBlock() {
    {
        Locked hold(*this);
        if (fedFrames_ >= endFrame_) {
            return Step::Ended;
        }
        const std::uint64_t position = fedFrames_;
        // Moves on by a whole block but stops at the end, so a short last block is fed once and
        // the next call returns Ended.
        fedFrames_ = std::min<std::uint64_t>(endFrame_, position + PlayerBlockFrames);
        FillStereo(position);
    }
    return CallRender();
}

void Player::FillStereo(std::uint64_t position) {
    // `position` must lie before endFrame_, or the subtraction wraps; both callers check this
    // first.
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(PlayerBlockFrames, endFrame_ - position));
    const std::size_t got = sound_->ReadStereo16(position, wanted, pairs_);
    std::fill(pairs_ + got * SpectrumChannels, std::end(pairs_), 0); // past the end: silence
    if (kind_ == SpectrumKind::Decoder) {
        decoder_.Frame(pairs_, got, module_->spectrumData);
    } else {
        Winamp5Spectrum::StereoFrame(pairs_, got, module_->spectrumData);
    }
    constexpr int Stereo = static_cast<int>(SpectrumChannels);
    // Takes the whole of pairs_, whatever was read, so the silence filled in above has to be there
    // already.
    Winamp5Spectrum::Waveform({pairs_, Stereo, false}, Stereo, module_->waveformData);
}

Player::Step Player::RenderSilence() {
    {
        Locked hold(*this);
        std::memset(module_->spectrumData, 0, sizeof module_->spectrumData);
        std::memset(module_->waveformData, 0, sizeof module_->waveformData);
    }
    return CallRender();
}

namespace {

// Has the plain function and void pointer form that GuardedCall is given, and serves the unguarded
// call too.
int CallModuleRender(void* module) {
    auto* m = static_cast<winampVisModule*>(module);
    return m->Render(m);
}

} // namespace

// Runs without the lock. The time is taken right around the call, so the cost leaves out the
// filling of the data.
Player::Step Player::CallRender() {
    const double before = ClockMs();
    lastResult_ =
        guarded_ ? GuardedCall(CallModuleRender, module_, crash_) : CallModuleRender(module_);
    const double after = ClockMs();
    // The first render has no gap before it. Gaps run from start to start, so they include the
    // time Render itself took.
    if (frames_ == 0) {
        firstStartMs_ = before;
    } else if (before - lastStartMs_ > worstGapMs_) {
        worstGapMs_ = before - lastStartMs_;
    }
    if (before - firstStartMs_ < BurstWindowMs) {
        ++burstFrames_;
    }
    lastStartMs_ = before;
    costMs_ += after - before;
    ++frames_;
    // A crash is reported ahead of whatever result the call left.
    if (crash_.happened) {
        return Step::Crashed;
    }
    return lastResult_ == 0 ? Step::Rendered : Step::Stopped;
}

void Player::PrintSummary() const {
    PrintOut("Frames rendered: %ld\n", frames_);
    if (frames_ > 0) {
        PrintOut("Renders in the first %.0f ms: %ld\n", BurstWindowMs, burstFrames_);
    }
    if (frames_ > 1) {
        // There is one interval fewer than renders: starts at 0, 10 and 30 ms give a mean of 15
        // and a worst of 20.
        PrintOut("Interval between renders: mean %.1f ms, worst %.1f ms\n",
                 (lastStartMs_ - firstStartMs_) / (frames_ - 1), worstGapMs_);
    }
    if (frames_ > 0) {
        PrintOut("Mean cost of one Render: %.1f us\n", 1000.0 * costMs_ / frames_);
    }
}
