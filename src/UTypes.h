// Types and constants shared by the band reduction and the plug-in unit. No platform header:
// everything here builds on any compiler.
#pragma once

#include <cstddef>
#include <cstdint>

// Bins per spectrum channel: the player's visualization interface fixes it.
constexpr std::size_t SpectrumWidth = 576;
// Channel 0 first, then channel 1, as the player lays them out in the module record.
constexpr std::size_t SpectrumChannels = 2;
// Band levels published per frame; band 0 is the lowest.
constexpr std::size_t BandCount = 20;

// The named region the display program opens. Its size and the place of the band area are
// what the display program expects; bytes before the band area are the display program's own.
constexpr std::size_t SharedRegionSize = 312;
constexpr std::size_t BandAreaOffset = 292;
constexpr char SharedRegionName[] = "QuorvantisMP3Data"; // ANSI, no namespace prefix

// One frame of the player's spectrum data: read only, bin 0 the lowest frequency.
using SpectrumFrame = std::uint8_t[SpectrumChannels][SpectrumWidth];
// One frame's output: level of band b at index b.
using BandLevels = std::uint8_t[BandCount];

// The region as this plug-in sees it. It only ever writes `bands`.
struct SharedRegionLayout {
    std::uint8_t displayProgramArea[BandAreaOffset];
    BandLevels bands;
};

static_assert(sizeof(SpectrumFrame) == SpectrumChannels * SpectrumWidth);
static_assert(sizeof(BandLevels) == BandCount);
static_assert(sizeof(SharedRegionLayout) == SharedRegionSize);
static_assert(offsetof(SharedRegionLayout, bands) == BandAreaOffset);
static_assert(BandAreaOffset + BandCount == SharedRegionSize);
static_assert(sizeof(SharedRegionName) == 18, "17 characters and the NUL");
