#include "band_reduction.h"

#if QUORVANTIS_SSE2_PATH
#include <emmintrin.h>
#endif

namespace {

constexpr std::uint32_t MaxLevel = 255; // a louder band is held at full scale, never wrapped

// Steps 2 and 3 of one band, as multiply-shifts: divide by 3 first, then apply the gain in
// tenths (the order changes results).
constexpr std::uint32_t LevelOf(std::uint32_t loudest, std::uint8_t gain) {
    const std::uint32_t third = (loudest * ThirdMultiplier) >> 16;
    return (third * (GainMultiplier(gain) << GainPreShift)) >> 16; // one multiplication
}

// The hold at full scale without a branch: MaxLevel - level wraps (its top bit set) exactly
// when the level is above MaxLevel, and then every bit of the result is set.
constexpr std::uint8_t Held(std::uint32_t level) {
    const std::uint32_t over = (MaxLevel - level) >> 31;
    return static_cast<std::uint8_t>(level | (0u - over));
}

// The frame (the player's module record) and the levels (the shared region) never overlap:
// __restrict lets the compiler load a bin shared by two windows (bands 0 to 4) once. The
// levels are volatile so that each byte is stored exactly once, in band order, whatever the
// optimizer does: the display program may be reading them meanwhile.
inline void ReduceScalar(const std::uint8_t* __restrict left, const std::uint8_t* __restrict right,
                         volatile std::uint8_t* __restrict dest) {
    // Unrolled, every centre bin and multiplier is a constant of the instruction.
#pragma GCC unroll 20
    for (std::size_t b = 0; b < BandCount; ++b) {
        const std::size_t k = BandCentreBins[b];
        // Step 1: the window sum of each channel, then the larger one (0..765).
        const std::uint32_t leftSum = left[k - 1] + left[k] + left[k + 1];
        const std::uint32_t rightSum = right[k - 1] + right[k] + right[k + 1];
        // The larger one without a branch: the mask is all ones when the right one is.
        const std::uint32_t rightLouder = 0u - static_cast<std::uint32_t>(rightSum > leftSum);
        const std::uint32_t loudest = leftSum ^ ((leftSum ^ rightSum) & rightLouder);
        dest[b] = Held(LevelOf(loudest, BandGains[b]));
    }
}

#if QUORVANTIS_SSE2_PATH

// The attributes of the SSE2 code: the helpers below are always inlined into
// ReduceSpectrumSse2, so that it is the one function of the build that holds SSE2 code.
#define SSE2_STEP [[gnu::target("sse2"), gnu::always_inline]] inline

// One cache line of constants: the divisor by 3 in every lane, and each band's gain
// multiplier in the lane that band takes (bands 0 to 7, 8 to 15, 16 to 19).
struct alignas(64) Sse2Constants {
    std::uint16_t third[8];
    std::uint16_t gains[3][8];
};

constexpr Sse2Constants MakeSse2Constants() {
    Sse2Constants c{};
    for (auto& lane : c.third)
        lane = static_cast<std::uint16_t>(ThirdMultiplier);
    for (std::size_t b = 0; b < BandCount; ++b)
        c.gains[b / 8][b % 8] = static_cast<std::uint16_t>(GainMultiplier(BandGains[b]));
    return c;
}

constexpr Sse2Constants Sse2Steps = MakeSse2Constants();

// The constants as they lie in memory. Left to itself the compiler makes a vector constant of
// each and places them 16-byte aligned, across two cache lines; with the object's address
// hidden from it, it reads them from the object, one line.
[[gnu::always_inline]] inline const Sse2Constants& Sse2StepsInMemory() {
    const Sse2Constants* steps = &Sse2Steps;
    asm("" : "+r"(steps));
    return *steps;
}

SSE2_STEP __m128i Vector(const std::uint16_t (&lanes)[8]) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
}

// The window sums of bands b and b + 1 of one channel, zero-extended to 64 bits each: 8 bytes
// from each window's first bin into the low and the high half (movq, movhps), shifted left by
// five bytes so that only the three bins of each window remain, and summed by psadbw against
// zero.
SSE2_STEP __m128i WindowPair(const std::uint8_t* channel, std::size_t b) {
    const __m128i first =
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(channel + BandCentreBins[b] - 1));
    const __m128i both = _mm_castps_si128(
        _mm_loadh_pi(_mm_castsi128_ps(first),
                     reinterpret_cast<const __m64*>(channel + BandCentreBins[b + 1] - 1)));
    return _mm_sad_epu8(_mm_slli_epi64(both, 64 - 3 * 8), _mm_setzero_si128());
}

// The louder channel's sums of bands b and b + 1.
SSE2_STEP __m128i LouderPair(const SpectrumFrame& frame, std::size_t b) {
    return _mm_max_epi16(WindowPair(frame[0], b), WindowPair(frame[1], b));
}

// Eight window sums in band order from four pairs of consecutive bands, in order: each pair's
// sums are in its 32-bit lanes 0 and 2 (the others zero), so two rounds of packing 32-bit
// lanes into 16-bit ones line them up.
SSE2_STEP __m128i Bands(__m128i p0, __m128i p1, __m128i p2, __m128i p3) {
    return _mm_packs_epi32(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
}

// Steps 2 and 3 for eight bands: S / 3, then the gain in tenths with the division by 10.
SSE2_STEP __m128i Levels(__m128i loudest, const Sse2Constants& steps, std::size_t eighth) {
    const __m128i third = _mm_mulhi_epu16(loudest, Vector(steps.third));
    return _mm_mulhi_epu16(_mm_slli_epi16(third, GainPreShift), Vector(steps.gains[eighth]));
}

#undef SSE2_STEP

#endif // QUORVANTIS_SSE2_PATH

} // namespace

void ReduceSpectrumScalar(const SpectrumFrame& frame, BandLevels& dest) {
    ReduceScalar(frame[0], frame[1], dest);
}

#if QUORVANTIS_SSE2_PATH

[[gnu::target("sse2")]] void ReduceSpectrumSse2(const SpectrumFrame& frame, BandLevels& dest) {
    const __m128i low = Bands(LouderPair(frame, 0), LouderPair(frame, 2), LouderPair(frame, 4),
                              LouderPair(frame, 6));
    const __m128i middle = Bands(LouderPair(frame, 8), LouderPair(frame, 10), LouderPair(frame, 12),
                                 LouderPair(frame, 14));
    const __m128i p16 = LouderPair(frame, 16), p18 = LouderPair(frame, 18);
    const __m128i high = Bands(p16, p18, p16, p18); // bands 16 to 19 in lanes 0 to 3
    const Sse2Constants& steps = Sse2StepsInMemory();
    // Levels are at most 4080: packing with unsigned saturation is the hold at 255.
    const __m128i first16 = _mm_packus_epi16(Levels(low, steps, 0), Levels(middle, steps, 1));
    const __m128i last4 = _mm_packus_epi16(Levels(high, steps, 2), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), first16);
    asm volatile("" ::: "memory"); // bands 0 to 15 are stored before bands 16 to 19
    _mm_storeu_si32(dest + 16, last4);
}

#endif
