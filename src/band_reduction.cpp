#include "band_reduction.h"

// The band table. Defined constexpr (the header declares it extern const) so that the level
// table below is built from it by the compiler.
// clang-format off
constexpr std::uint16_t BandCentreBins[BandCount] = {
//  0  1  2  3  4   5   6   7   8   9  10   11   12   13   14   15   16   17   18   19
    1, 3, 5, 7, 9, 13, 19, 25, 38, 58, 78, 116, 156, 195, 235, 274, 313, 352, 391, 430,
};
constexpr std::uint8_t BandGains[BandCount] = {
//  0   1   2   3   4   5   6   7   8   9  10  11   12   13   14   15   16   17   18   19
    9, 11, 12, 13, 20, 23, 28, 36, 52, 60, 70, 90, 110, 140, 140, 150, 150, 150, 150, 160,
};
// clang-format on

namespace {

constexpr std::int32_t MaxLevel = 255;         // a louder band is held at full scale, never wrapped
constexpr std::int32_t MaxWindowSum = 3 * 255; // three bins of at most 255 each

// Steps 2 and 3 for one band: divide by 3 first, then apply the gain in tenths (the order
// changes results), then hold at full scale.
constexpr std::uint8_t LevelOf(std::int32_t loudest, std::int32_t gain) {
    const std::int32_t level = loudest / 3 * gain / 10;
    return static_cast<std::uint8_t>(level > MaxLevel ? MaxLevel : level);
}

// Steps 2 and 3 worked out by the compiler for every window sum a band can have. The render
// path then spends one load per band where the arithmetic took two multiply-shifts and a
// clamp, which on 32-bit x86 was most of its cost. Exact by construction: each entry is
// LevelOf itself.
struct LevelTable {
    std::uint8_t bySum[BandCount][MaxWindowSum + 1];
};

constexpr LevelTable MakeLevelTable() {
    LevelTable table{};
    for (std::size_t b = 0; b < BandCount; ++b)
        for (std::int32_t sum = 0; sum <= MaxWindowSum; ++sum)
            table.bySum[b][sum] = LevelOf(sum, BandGains[b]);
    return table;
}

constexpr LevelTable Levels = MakeLevelTable();

// The frame (the player's module record) and the levels (the shared region) never overlap:
// __restrict lets the compiler load a bin shared by two windows (bands 0 to 4) once, and
// keep loads of later bands ahead of earlier stores. The levels are volatile so that each byte
// is stored exactly once, in band order, whatever the optimizer does: the display program
// may be reading them meanwhile.
inline void Reduce(const std::uint8_t* __restrict left, const std::uint8_t* __restrict right,
                   volatile std::uint8_t* __restrict dest) {
    // Unrolled, every centre bin and table row is a constant of the instruction.
#pragma GCC unroll 20
    for (std::size_t b = 0; b < BandCount; ++b) {
        const std::size_t k = BandCentreBins[b];
        // Step 1: the window sum of each channel, then the larger one (0..765).
        const std::int32_t leftSum = left[k - 1] + left[k] + left[k + 1];
        const std::int32_t rightSum = right[k - 1] + right[k] + right[k + 1];
        const std::int32_t loudest = rightSum > leftSum ? rightSum : leftSum;
        // Steps 2 and 3, looked up.
        dest[b] = Levels.bySum[b][loudest];
    }
}

} // namespace

void ReduceSpectrum(const SpectrumFrame& frame, BandLevels& dest) {
    Reduce(frame[0], frame[1], dest);
}
