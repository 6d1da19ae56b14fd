// Calls one path of the reduction (scalar, sse2, or the straightforward loop) N times on a
// random frame, for valgrind's instruction count:
//   valgrind --tool=callgrind --toggle-collect='*ReduceSpectrum*' reduction_count N PATH
#include "band_reduction.h"
#include "straightforward_reduction.h"

#include <cstdlib>
#include <cstring>
#include <random>

int main(int argc, char** argv) {
    const long calls = argc > 1 ? std::atol(argv[1]) : 1000;
    const char* path = argc > 2 ? argv[2] : "scalar";
    auto reduce = ReduceSpectrumScalar;
    if (!std::strcmp(path, "straightforward"))
        reduce = StraightforwardReduceSpectrum;
#if QUORVANTIS_SSE2_PATH
    if (!std::strcmp(path, "sse2"))
        reduce = ReduceSpectrumSse2;
#endif
    static SpectrumFrame frame;
    std::mt19937 rng(1);
    for (auto& channel : frame)
        for (auto& bin : channel)
            bin = static_cast<std::uint8_t>(rng());
    static BandLevels out;
    for (long i = 0; i < calls; ++i)
        reduce(frame, out);
    volatile std::uint8_t sink = out[0]; // the levels are read: the calls must stay
    (void)sink;
    return 0;
}
