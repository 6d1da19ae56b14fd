// Cost of one frame's reduction on the host CPU.
#include "band_reduction.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

void BM_ReduceSpectrum(benchmark::State& state) {
    SpectrumFrame frame;
    std::mt19937 rng(1);
    for (auto& channel : frame)
        for (auto& bin : channel)
            bin = static_cast<std::uint8_t>(rng());
    BandLevels out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame);
        ReduceSpectrum(frame, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ReduceSpectrum);

} // namespace

BENCHMARK_MAIN();
