#!/usr/bin/env bash
# Prints every performance figure of the render path in one run (`make bench`, after a build):
# the DLL's size, ReduceSpectrum natively (Google Benchmark) beside the straightforward loop
# and a frame copy, the instructions per call counted by callgrind, Render through the DLL
# under Wine beside a frame copy, and the host emulator's spectrum natively and under Wine.
# Everything runs on one CPU, BENCH_CPU (the last by default).
# Figures only: nothing here fails on a slow result.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
dll=build/mingw32/bin/Quorvantis_vis2.dll
calls=100000 # ReduceSpectrum calls under callgrind

echo "== DLL size"
size=$(stat -c %s "$dll")
echo "  $dll: $size bytes ($((size / 1024)) KiB)"

echo
echo "== Natively, one CPU ($cpu), Google Benchmark, fastest and median of 20 repetitions"
taskset -c "$cpu" build/native/bin/band_reduction_bench --benchmark_repetitions=20 \
  --benchmark_min_time=0.05 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep -E '_(min|median) '

echo
echo "== Natively, instructions per call (valgrind --tool=callgrind, $calls calls each)"
for which in ReduceSpectrum straightforward; do
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    --toggle-collect='*ReduceSpectrum*' build/native/bin/reduction_count "$calls" "$which" \
    >/dev/null 2>&1
  instructions=$(awk '/^(summary|totals):/ {print $2; exit}' "$out")
  rm -f "$out"
  [[ $which == straightforward ]] && which="straightforward loop"
  printf '  %-22s %5d instructions per call\n' "$which" $((instructions / calls))
done

echo
echo "== Under Wine, one CPU ($cpu)"
scripts/wine-run --start # the session's own processes stay off the measured CPU
taskset -c "$cpu" scripts/wine-run build/mingw32/bin/render_bench.exe

echo
echo "== The host emulator's spectrum, one CPU ($cpu): natively, then under Wine"
taskset -c "$cpu" build/native/bin/spectrum_bench
taskset -c "$cpu" scripts/wine-run build/mingw32/bin/spectrum_bench.exe
