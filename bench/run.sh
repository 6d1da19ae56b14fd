#!/usr/bin/env bash
# Prints every performance figure of the render path in one run (`make bench`, after a build):
# the DLL's size; Render through the DLL under Wine as a player calls it, cold and then warm,
# beside the straightforward loop as a plug-in and a frame copy; natively, each path of
# ReduceSpectrum (Google Benchmark) and the instructions per call counted by callgrind; the
# host emulator's spectrum natively and under Wine; the installer's edit of a 50 MB winamp.ini
# through ini_helper.dll under Wine, against reading it.
# Everything runs on one CPU, BENCH_CPU (the last by default): pick a quiet one.
# Figures only: nothing here fails on a slow result.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
bin=build/mingw32/bin
calls=100000 # ReduceSpectrum calls under callgrind

echo "== DLL size"
for dll in "$bin/Quorvantis_vis2.dll" "$bin/scalar/Quorvantis_vis2.dll"; do
  size=$(stat -c %s "$dll")
  printf '  %-46s %6d bytes (%s KiB)\n' "$dll" "$size" "$(awk -v s="$size" 'BEGIN { print s / 1024 }')"
done
echo "  (the second, without the SSE2 path, is for the tests only)"

echo
echo "== Under Wine, one CPU ($cpu)"
scripts/wine-run --start # the session's own processes stay off the measured CPU
taskset -c "$cpu" scripts/wine-run "$bin/render_bench.exe"

echo
echo "== Natively, one CPU ($cpu), Google Benchmark, fastest and median of 20 repetitions"
taskset -c "$cpu" build/native/bin/band_reduction_bench --benchmark_repetitions=20 \
  --benchmark_min_time=0.05 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep -E '_(min|median) '

echo
echo "== Natively, instructions per call (valgrind --tool=callgrind, $calls calls each)"
for path in scalar sse2 straightforward; do
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    --toggle-collect='*ReduceSpectrum*' build/native/bin/reduction_count "$calls" "$path" \
    >/dev/null 2>&1
  instructions=$(awk '/^(summary|totals):/ {print $2; exit}' "$out")
  rm -f "$out"
  [[ $path == straightforward ]] && path="straightforward loop"
  printf '  %-22s %5d instructions per call\n' "$path" $((instructions / calls))
done

echo
echo "== The host emulator's spectrum, one CPU ($cpu): natively, then under Wine"
taskset -c "$cpu" build/native/bin/spectrum_bench
taskset -c "$cpu" scripts/wine-run build/mingw32/bin/spectrum_bench.exe

echo
echo "== The installer's edit of a large winamp.ini under Wine, one CPU ($cpu)"
taskset -c "$cpu" scripts/wine-run "$bin/settings_edit_bench.exe"
