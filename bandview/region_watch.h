// What bandview follows from reading to reading: the region's state, whether its levels change,
// and each band's peak marker. Portable: no platform header; times are milliseconds from any
// start.
#pragma once

#include "UTypes.h"
#include "region_state.h"

#include <array>

// Levels that hold still this long are news: playback has stopped, or the plug-in has.
constexpr double UnchangedLimitMs = 2000;

class RegionWatch {
public:
    // One reading at `nowMs`: the state, and the levels when the region is open.
    void Update(RegionState state, const BandLevels& levels, double nowMs);

    RegionState state() const { return state_; }
    const BandLevels& levels() const { return levels_; }
    // The levels changed within the last UnchangedLimitMs (not before a first change since the
    // region appeared).
    bool Changing(double nowMs) const;
    // Since the levels last changed, or since the region appeared.
    double UnchangedMs(double nowMs) const { return nowMs - lastChangeMs_; }
    // The region is not open, or its levels have held still for UnchangedLimitMs.
    bool NeedsDiagnosis(double nowMs) const;

private:
    RegionState state_ = RegionState::Missing;
    BandLevels levels_ = {};
    bool changed_ = false;
    double lastChangeMs_ = 0;
};

// A peak marker per band: it jumps up with its level, holds, then falls back slowly.
class PeakMarkers {
public:
    static constexpr double HoldMs = 500;
    static constexpr double FallPerSecond = 64; // levels: from full scale to 0 in four seconds

    void Update(const BandLevels& levels, double nowMs);
    // The marker's level at `nowMs`, never below the band's last level.
    double At(std::size_t band, double nowMs) const;
    // Whether any marker is above its level: the view still moves while the levels hold still.
    bool AnyFalling(double nowMs) const;

private:
    double Fallen(std::size_t band, double nowMs) const;

    std::array<double, BandCount> peak_ = {};   // the level it last jumped to
    std::array<double, BandCount> peakMs_ = {}; // when
    BandLevels levels_ = {};
};
