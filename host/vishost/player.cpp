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

Player::Player(winampVisModule* module, AudioSource& sound, std::uint64_t endFrame,
               SpectrumKind kind)
    : module_(module), sound_(sound), endFrame_(endFrame), kind_(kind) {}

void Player::Start() {
    startMs_ = ClockMs();
}

double Player::SoundMs() const {
    return 1000.0 * static_cast<double>(endFrame_) / sound_.SampleRate();
}

double Player::PlayedFrames() const {
    return (ClockMs() - startMs_) * sound_.SampleRate() / 1000.0;
}

double Player::MsAheadOfClock() const {
    return 1000.0 * (static_cast<double>(fedFrames_) - PlayedFrames()) / sound_.SampleRate();
}

double Player::MsUntilEnd() const {
    const double left = static_cast<double>(endFrame_) - PlayedFrames();
    return left > 0 ? 1000.0 * left / sound_.SampleRate() : 0.0;
}

Player::Step Player::RenderAtClock() {
    const auto position = static_cast<std::uint64_t>(PlayedFrames());
    return position < endFrame_ ? RenderBlock(position) : Step::Ended;
}

Player::Step Player::RenderNextBlock() {
    if (fedFrames_ >= endFrame_) {
        return Step::Ended;
    }
    const std::uint64_t position = fedFrames_;
    fedFrames_ = std::min<std::uint64_t>(endFrame_, position + DecoderSpectrum::BlockFrames);
    return RenderBlock(position);
}

Player::Step Player::RenderBlock(std::uint64_t position) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(SpectrumWidth, endFrame_ - position));
    const std::size_t got = sound_.ReadStereo16(position, wanted, block_);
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
    return CallRender() == 0 ? Step::Rendered : Step::Stopped;
}

Player::Step Player::RenderSilence() {
    std::memset(module_->spectrumData, 0, sizeof module_->spectrumData);
    std::memset(module_->waveformData, 0, sizeof module_->waveformData);
    return CallRender() == 0 ? Step::Rendered : Step::Stopped;
}

int Player::CallRender() {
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
    return lastResult_;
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
