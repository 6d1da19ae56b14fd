/*
 * Each Update folds one reading into the kept state. The queries derive their answers from that
 * state and the time passed in, so answers age between readings without a timer. All times must
 * therefore come from one clock.
 */
#include "region_watch.h"

#include <algorithm>
#include <cstring>

void RegionWatch::Update(RegionState state, const BandLevels& levels, double nowMs) {
    if (state != RegionState::Open) {
        state_ = state;
        return;
    }
    // state_ still holds the previous reading's state here, so levels kept from before a gap are
    // never compared.
    if (state_ != RegionState::Open) {
        changed_ = false; // a region that has just appeared has not changed yet
        lastChangeMs_ = nowMs;
    } else if (std::memcmp(levels_, levels, BandCount) != 0) {
        changed_ = true;
        lastChangeMs_ = nowMs;
    }
    state_ = state;
    std::memcpy(levels_, levels, BandCount);
}

bool RegionWatch::Changing(double nowMs) const {
    return state_ == RegionState::Open && changed_ && UnchangedMs(nowMs) < UnchangedLimitMs;
}

bool RegionWatch::NeedsDiagnosis(double nowMs) const {
    return state_ != RegionState::Open || UnchangedMs(nowMs) >= UnchangedLimitMs;
}

double PeakMarkers::Fallen(std::size_t band, double nowMs) const {
    // A peak of 200 set at 0 ms holds until 500; at 1500 it has fallen 64, to 136.
    const double falling = std::max(0.0, nowMs - peakMs_[band] - HoldMs);
    return std::max(0.0, peak_[band] - falling * FallPerSecond / 1000);
}

void PeakMarkers::Update(const BandLevels& levels, double nowMs) {
    for (std::size_t b = 0; b < BandCount; ++b) {
        // An equal level also restarts the hold.
        if (levels[b] >= Fallen(b, nowMs)) {
            peak_[b] = levels[b];
            peakMs_[b] = nowMs;
        }
    }
    std::memcpy(levels_, levels, BandCount);
}

double PeakMarkers::At(std::size_t band, double nowMs) const {
    return std::max<double>(Fallen(band, nowMs), levels_[band]);
}

bool PeakMarkers::AnyFalling(double nowMs) const {
    for (std::size_t b = 0; b < BandCount; ++b) {
        if (Fallen(b, nowMs) > levels_[b]) {
            return true;
        }
    }
    return false;
}
