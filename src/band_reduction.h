// Reduction of one spectrum frame to twenty band levels. Portable: no platform header. It keeps
// no state: any thread may run it, on frames and destinations of its own.
#pragma once

#include "UTypes.h"

#include <cstdint>

// clang-format off
// Centre bin of each band's three-bin window (centre - 1 .. centre + 1), rising.
inline constexpr std::uint16_t BandCentreBins[BandCount] = {
//  0  1  2  3  4   5   6   7   8   9  10   11   12   13   14   15   16   17   18   19
    1, 3, 5, 7, 9, 13, 19, 25, 38, 58, 78, 116, 156, 195, 235, 274, 313, 352, 391, 430,
};
// Gain of each band in tenths: 9 is x0.9, 160 is x16.
inline constexpr std::uint8_t BandGains[BandCount] = {
//  0   1   2   3   4   5   6   7   8   9  10  11   12   13   14   15   16   17   18   19
    9, 11, 12, 13, 20, 23, 28, 36, 52, 60, 70, 90, 110, 140, 140, 150, 150, 150, 150, 160,
};
// clang-format on

// ---- the integer steps --------------------------------------------------------------------
// For each band: S = the larger of the two channels' window sums (0..765), then
// level = ((S / 3) * gain) / 10 in truncating steps, held at 255 when above it (it reaches
// 4080). Both paths divide by multiplying and keeping the high 16 bits of the product, with
// these constants (tests/portable checks each over its whole range):

// S / 3 == (S * ThirdMultiplier) >> 16 for every S from 0 to 765 (in fact up to 32767).
inline constexpr std::uint32_t ThirdMultiplier = 21846; // ceil(65536 / 3)

// (q * gain) / 10 == ((q << GainPreShift) * GainMultiplier(gain)) >> 16 for every q = S / 3
// from 0 to 255 and every gain from 0 to 255. The shift puts q in the high bits of a 16-bit
// word (at most 8160) so that the multiplier, about 204.8 * gain, keeps enough precision.
inline constexpr unsigned GainPreShift = 5;
constexpr std::uint32_t GainMultiplier(std::uint8_t gain) {
    constexpr std::uint32_t Divisor = 10u << GainPreShift; // 320
    return (65536u * gain + Divisor - 1) / Divisor;        // ceil(65536 * gain / 320)
}
static_assert(GainMultiplier(255) <= 0xFFFF, "every multiplier fits a 16-bit lane");

// ---- the paths ----------------------------------------------------------------------------
// Every path writes each of the twenty destination bytes exactly once per call, bands 0 to 15
// first and then bands 16 to 19 (in the plug-in the destination is the band area that the
// display program reads meanwhile); it writes nothing outside those twenty bytes and never
// reads the destination.

// Any processor: unrolled multiply-shift steps, no table and no branch; one byte store per
// band, in band order.
void ReduceSpectrumScalar(const SpectrumFrame& frame, BandLevels& dest);

// The SSE2 path exists on x86 compilers, unless the build switches it off (QUORVANTIS_NO_SSE2).
#if (defined(__i386__) || defined(__x86_64__)) && !defined(QUORVANTIS_NO_SSE2)
#define QUORVANTIS_SSE2_PATH 1
// SSE2: the only function compiled for SSE2, so the rest runs on any x86. Call it only where
// the processor has SSE2 and the system saves its registers. Bands 0 to 15 are one 16-byte
// store, bands 16 to 19 then one 4-byte store.
void ReduceSpectrumSse2(const SpectrumFrame& frame, BandLevels& dest);
#else
#define QUORVANTIS_SSE2_PATH 0
#endif

// ---- the choice between them --------------------------------------------------------------

enum class ReductionPath : std::uint8_t {
    Scalar, // any processor
    Sse2,   // ReduceSpectrumSse2
};

// The one choice of path: SSE2 where this build has that path and SSE2 is usable (the processor
// has it and the system saves its registers: the caller asks the system), the scalar path
// otherwise.
constexpr ReductionPath ChooseReductionPath(bool sse2Usable) {
    return QUORVANTIS_SSE2_PATH && sse2Usable ? ReductionPath::Sse2 : ReductionPath::Scalar;
}

// The dispatcher: reduces the frame on `path` (the scalar path by default, which every
// processor runs). A branch and two direct calls, the SSE2 call on the straight way: a processor
// follows that by itself while the branch is not in its predictor, as on a player's cold call.
inline void ReduceSpectrum(const SpectrumFrame& frame, BandLevels& dest,
                           ReductionPath path = ReductionPath::Scalar) {
#if QUORVANTIS_SSE2_PATH
    if (__builtin_expect(path == ReductionPath::Sse2, 1)) // [[likely]], before C++20
        return ReduceSpectrumSse2(frame, dest);
#else
    (void)path;
#endif
    ReduceSpectrumScalar(frame, dest);
}
