// Reduction of one spectrum frame to twenty band levels. Portable: no platform header.
#pragma once

#include "UTypes.h"

#include <cstdint>

// Centre bin of each band's three-bin window (centre - 1 .. centre + 1), rising.
extern const std::uint16_t BandCentreBins[BandCount];
// Gain of each band in tenths: 9 is x0.9, 160 is x16.
extern const std::uint8_t BandGains[BandCount];

// Writes the level of band b to dest[b], each byte once, in band order, and never reads dest.
// For each band: S = the larger of the two channels' window sums (0..765), then
// level = ((S / 3) * gain) / 10 in truncating integer steps, held at 255 when above it.
void ReduceSpectrum(const SpectrumFrame& frame, BandLevels& dest);
