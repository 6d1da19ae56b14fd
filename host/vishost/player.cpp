#include "player.h"

#include "clock.h"
#include "text.h"

#include <algorithm>
#include <cstring>

namespace {

// The summary tells how many renders came this soon after the first: a host that renders from
// its decoding thread sends a burst while its output buffer fills.
constexpr double BurstWindowMs = 60.0;

} // namespace

void Player::Load(AudioSource& sound, std::uint64_t endFrame) {
    sound_ = &sound;
    endFrame_ = endFrame;
    fedFrames_ = 0;
    keptBlock_ = NoBlock;
    decoder_ = DecoderSpectrum();
    startMs_ = ClockMs();
    pausedAtMs_ = startMs_; // standing at 0
}

void Player::Start() {
    startMs_ = ClockMs();
    pausedAtMs_ = -1.0;
}

void Player::Pause() {
    if (pausedAtMs_ < 0) {
        pausedAtMs_ = ClockMs();
    }
}

void Player::Resume() {
    if (pausedAtMs_ >= 0) {
        startMs_ += ClockMs() - pausedAtMs_;
        pausedAtMs_ = -1.0;
    }
}

double Player::SoundMs() const {
    return 1000.0 * static_cast<double>(endFrame_) / sound_->SampleRate();
}

double Player::PlayedFrames() const {
    const double now = pausedAtMs_ >= 0 ? pausedAtMs_ : ClockMs();
    return (now - startMs_) * sound_->SampleRate() / 1000.0;
}

double Player::PositionMs() const {
    return 1000.0 * PlayedFrames() / sound_->SampleRate();
}

double Player::MsAheadOfClock() const {
    return 1000.0 * (static_cast<double>(fedFrames_) - PlayedFrames()) / sound_->SampleRate();
}

double Player::MsUntilEnd() const {
    const double left = static_cast<double>(endFrame_) - PlayedFrames();
    return left > 0 ? 1000.0 * left / sound_->SampleRate() : 0.0;
}

Player::Step Player::RenderAtClock() {
    const auto position = static_cast<std::uint64_t>(PlayedFrames());
    if (position >= endFrame_) {
        return Step::Ended;
    }
    FillBlock(position);
    return CallRender();
}

Player::Step Player::RenderAhead(double aheadMs) {
    const double played = PlayedFrames();
    if (played >= static_cast<double>(endFrame_)) {
        return Step::Ended;
    }
    const double ahead = played + aheadMs * sound_->SampleRate() / 1000.0;
    const auto wanted = ahead > 0 ? static_cast<std::uint64_t>(ahead) : 0;
    const std::uint64_t block = std::min(wanted, endFrame_ - 1) / DecoderSpectrum::BlockFrames;
    if (block != keptBlock_) {
        FillBlock(block * DecoderSpectrum::BlockFrames);
        std::memcpy(keptSpectrum_, module_->spectrumData, sizeof keptSpectrum_);
        std::memcpy(keptWaveform_, module_->waveformData, sizeof keptWaveform_);
        keptBlock_ = block;
    } else {
        // The same frame again: the plug-in may have written into the record meanwhile.
        std::memcpy(module_->spectrumData, keptSpectrum_, sizeof keptSpectrum_);
        std::memcpy(module_->waveformData, keptWaveform_, sizeof keptWaveform_);
    }
    return CallRender();
}

Player::Step Player::RenderNextBlock() {
    if (fedFrames_ >= endFrame_) {
        return Step::Ended;
    }
    const std::uint64_t position = fedFrames_;
    fedFrames_ = std::min<std::uint64_t>(endFrame_, position + DecoderSpectrum::BlockFrames);
    FillBlock(position);
    return CallRender();
}

void Player::FillBlock(std::uint64_t position) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(SpectrumWidth, endFrame_ - position));
    const std::size_t got = sound_->ReadStereo16(position, wanted, block_);
    std::fill(block_ + got * SpectrumChannels, std::end(block_), 0); // past the end: silence
    if (kind_ == SpectrumKind::Decoder) {
        decoder_.Frame(block_, got, module_->spectrumData);
    } else {
        Winamp5Spectrum::Frame(block_, got, module_->spectrumData);
    }
    // The waveform is the samples' high byte, as the player gives it.
    for (std::size_t c = 0; c < SpectrumChannels; ++c) {
        for (std::size_t n = 0; n < SpectrumWidth; ++n) {
            module_->waveformData[c][n] =
                static_cast<unsigned char>(block_[n * SpectrumChannels + c] >> 8 & 0xFF);
        }
    }
}

Player::Step Player::RenderSilence() {
    std::memset(module_->spectrumData, 0, sizeof module_->spectrumData);
    std::memset(module_->waveformData, 0, sizeof module_->waveformData);
    return CallRender();
}

Player::Step Player::CallRender() {
    const double before = ClockMs();
    lastResult_ = module_->Render(module_);
    const double after = ClockMs();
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
    return lastResult_ == 0 ? Step::Rendered : Step::Stopped;
}

void Player::PrintSummary() const {
    PrintOut("Frames rendered: %ld\n", frames_);
    if (frames_ > 0) {
        PrintOut("Renders in the first %.0f ms: %ld\n", BurstWindowMs, burstFrames_);
    }
    if (frames_ > 1) {
        PrintOut("Interval between renders: mean %.1f ms, worst %.1f ms\n",
                 (lastStartMs_ - firstStartMs_) / (frames_ - 1), worstGapMs_);
    }
    if (frames_ > 0) {
        PrintOut("Mean cost of one Render: %.1f us\n", 1000.0 * costMs_ / frames_);
    }
}
