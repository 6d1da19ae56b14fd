// Every path of the band reduction against the independent model, on frames chosen by
// libFuzzer.
#include "band_model.h"
#include "band_reduction.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Heap objects of exactly the record's size, so that AddressSanitizer sees any access past
// the frame or past the twentieth level.
struct FrameBox {
    SpectrumFrame bins;
};
struct LevelsBox {
    BandLevels levels;
};
static_assert(sizeof(FrameBox) == sizeof(SpectrumFrame));
static_assert(sizeof(LevelsBox) == sizeof(BandLevels));

// Prior contents of the destination: the levels must come out the same over each.
constexpr std::uint8_t Poisons[] = {0x00, 0xFF, 0xA5};

struct Path {
    const char* name;
    ReductionPath path;
};

// Through the dispatcher. The fuzzer is built for x86-64, where SSE2 is always there.
constexpr Path Paths[] = {
    {"scalar", ReductionPath::Scalar},
#if QUORVANTIS_SSE2_PATH
    {"SSE2", ReductionPath::Sse2},
#endif
};

[[noreturn]] void Fail(const Path& path, const char* what, std::size_t band, int got, int want) {
    std::fprintf(stderr, "%s, %s: band %zu is %d, expected %d\n", path.name, what, band, got, want);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One frame is the first sizeof(SpectrumFrame) bytes; a shorter input ends in silence.
    auto frame = std::make_unique<FrameBox>();
    std::memset(frame->bins, 0, sizeof frame->bins);
    std::memcpy(frame->bins, data, std::min(size, sizeof frame->bins));

    const band_model::Levels expected = band_model::Model(frame->bins);
    for (const Path& path : Paths) {
        for (const std::uint8_t poison : Poisons) {
            auto out = std::make_unique<LevelsBox>();
            std::memset(out->levels, poison, sizeof out->levels);
            ReduceSpectrum(frame->bins, out->levels, path.path);
            for (std::size_t b = 0; b < BandCount; ++b)
                if (out->levels[b] != expected[b])
                    Fail(path, poison == Poisons[0] ? "model mismatch" : "depends on prior content",
                         b, out->levels[b], expected[b]);
        }
    }
    return 0;
}
