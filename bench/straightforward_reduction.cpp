/*
 * Sums three bins around each band's centre per channel and scales the louder channel's sum into a
 * byte.
 */
#include "straightforward_reduction.h"

#include "band_reduction.h"

void StraightforwardReduceSpectrum(const SpectrumFrame& frame, BandLevels& dest) {
    constexpr std::int32_t MaxLevel = 255;
    for (std::size_t b = 0; b < BandCount; ++b) {
        const std::size_t k = BandCentreBins[b];
        const std::int32_t left = frame[0][k - 1] + frame[0][k] + frame[0][k + 1];
        const std::int32_t right = frame[1][k - 1] + frame[1][k] + frame[1][k + 1];
        const std::int32_t loudest = right > left ? right : left;
        // The average truncates before the gain applies: a sum of 5 at gain 30 gives 3, not 5.
        const std::int32_t level = loudest / 3 * BandGains[b] / 10;
        dest[b] = static_cast<std::uint8_t>(level > MaxLevel ? MaxLevel : level);
    }
}
