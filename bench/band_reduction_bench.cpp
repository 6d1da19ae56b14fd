// Cost of one frame's reduction on the host CPU, each path beside the straightforward loop and a
// copy of the frame. Each runs in repetitions; the `_min` rows are the fastest, the figure to
// compare on a shared machine.
#include "band_reduction.h"
#include "straightforward_reduction.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Random bins, as the Windows benchmark uses: every band somewhere in its range, many held.
struct RandomFrame {
    SpectrumFrame bins;
    RandomFrame() {
        std::mt19937 rng(1);
        for (auto& channel : bins)
            for (auto& bin : channel)
                bin = static_cast<std::uint8_t>(rng());
    }
};

double Fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void BM_Reduce(benchmark::State& state, void (*reduce)(const SpectrumFrame&, BandLevels&)) {
    RandomFrame frame;
    BandLevels out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame.bins);
        reduce(frame.bins, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK_CAPTURE(BM_Reduce, Scalar, ReduceSpectrumScalar)->ComputeStatistics("min", Fastest);
#if QUORVANTIS_SSE2_PATH
BENCHMARK_CAPTURE(BM_Reduce, Sse2, ReduceSpectrumSse2)->ComputeStatistics("min", Fastest);
#endif
BENCHMARK_CAPTURE(BM_Reduce, StraightforwardLoop, StraightforwardReduceSpectrum)
    ->ComputeStatistics("min", Fastest);

void BM_FrameCopy(benchmark::State& state) {
    RandomFrame frame;
    SpectrumFrame copy;
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame.bins);
        std::memcpy(copy, frame.bins, sizeof copy);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameCopy)->ComputeStatistics("min", Fastest);

} // namespace

BENCHMARK_MAIN();
