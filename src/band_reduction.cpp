#include "band_reduction.h"

// clang-format off
const std::uint16_t BandCentreBins[BandCount] = {
//  0  1  2  3  4   5   6   7   8   9  10   11   12   13   14   15   16   17   18   19
    1, 3, 5, 7, 9, 13, 19, 25, 38, 58, 78, 116, 156, 195, 235, 274, 313, 352, 391, 430,
};
const std::uint8_t BandGains[BandCount] = {
//  0   1   2   3   4   5   6   7   8   9  10  11   12   13   14   15   16   17   18   19
    9, 11, 12, 13, 20, 23, 28, 36, 52, 60, 70, 90, 110, 140, 140, 150, 150, 150, 150, 160,
};
// clang-format on

namespace {
constexpr std::int32_t MaxLevel = 255; // a louder band is held at full scale, never wrapped
}

void ReduceSpectrum(const SpectrumFrame& frame, BandLevels& dest) {
    for (std::size_t b = 0; b < BandCount; ++b) {
        const std::size_t k = BandCentreBins[b];
        // Step 1: the window sum of each channel, then the larger one.
        const std::int32_t left = frame[0][k - 1] + frame[0][k] + frame[0][k + 1];
        const std::int32_t right = frame[1][k - 1] + frame[1][k] + frame[1][k + 1];
        const std::int32_t loudest = right > left ? right : left;
        // Step 2: divide by 3 first, then apply the gain in tenths; the order changes results.
        const std::int32_t level = loudest / 3 * BandGains[b] / 10;
        // Step 3: store, held at full scale.
        dest[b] = static_cast<std::uint8_t>(level > MaxLevel ? MaxLevel : level);
    }
}
