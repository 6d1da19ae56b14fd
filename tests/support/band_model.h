// An independent model of the band reduction, written from the band table as published for
// the display program (first and last bin read, gain) rather than from the plug-in's tables.
// The differential tests and the fuzzer compare the reduction against it.
#pragma once

#include "UTypes.h"

#include <algorithm>
#include <array>

namespace band_model {

using Levels = std::array<int, BandCount>;

struct BandRow {
    int first, last, gain; // bins first..last of each channel, gain in tenths
};

inline constexpr BandRow PublishedBands[BandCount] = {
    {0, 2, 9},       {2, 4, 11},      {4, 6, 12},      {6, 8, 13},      {8, 10, 20},
    {12, 14, 23},    {18, 20, 28},    {24, 26, 36},    {37, 39, 52},    {57, 59, 60},
    {77, 79, 70},    {115, 117, 90},  {155, 157, 110}, {194, 196, 140}, {234, 236, 140},
    {273, 275, 150}, {312, 314, 150}, {351, 353, 150}, {390, 392, 150}, {429, 431, 160},
};

// Plain arithmetic in int: the louder channel's window sum, a third of it, times the gain in
// tenths, held at full scale.
inline Levels Model(const SpectrumFrame& bins) {
    Levels out{};
    for (std::size_t b = 0; b < BandCount; ++b) {
        int sums[2] = {0, 0};
        for (int c = 0; c < 2; ++c)
            for (int i = PublishedBands[b].first; i <= PublishedBands[b].last; ++i)
                sums[c] += bins[c][i];
        const int s = std::max(sums[0], sums[1]);
        out[b] = std::min(255, (s / 3) * PublishedBands[b].gain / 10);
    }
    return out;
}

} // namespace band_model
