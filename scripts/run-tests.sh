#!/usr/bin/env bash
# `make test` once everything is built: the tests of each preset and each fuzz target for a few
# seconds, all side by side, each preset's output shown as it ends, then a short summary
# (scripts/test-summary.py): for each preset the test cases that ran, passed, were skipped and
# failed, with the name of each that failed, every program that the Wine runner ran a second
# time, the fuzz runs, and the free disk space at the start and at its lowest. The Wine sessions
# of the Windows tests are ended afterwards, also when a test fails. The logs stay in
# build/test-logs. Exits non-zero when anything failed.
#
#   scripts/run-tests.sh JOBS FUZZ_SECONDS
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" || exit 1
jobs=${1:?usage: scripts/run-tests.sh JOBS FUZZ_SECONDS}
fuzz_seconds=${2:?usage: scripts/run-tests.sh JOBS FUZZ_SECONDS}
logs=build/test-logs
mkdir -p "$logs"
presets=(native native-asan mingw32)
# scripts/wine-run lists there every program it ran a second time.
export QUORVANTIS_WINE_RERUNS=$root/$logs/wine-reruns.log
: >"$QUORVANTIS_WINE_RERUNS"

# The free space under build/, at the start and at its lowest ("START LOWEST" in bytes, in
# disk.log): a disk that runs full fails tests in ways that do not say so, and cuts the logs.
free_bytes() { df -P -B1 build 2>/dev/null | awk 'NR == 2 { print $4 }'; }
start_free=$(free_bytes)
rm -f "$logs/disk.log"
if [[ $start_free =~ ^[0-9]+$ ]]; then
  (
    lowest=$start_free
    echo "$start_free $lowest" >"$logs/disk.log"
    while kill -0 $$ 2>/dev/null && sleep 1; do # (ends with this script, also on Ctrl+C)
      free=$(free_bytes)
      if [[ $free =~ ^[0-9]+$ ]] && ((free < lowest)); then
        lowest=$free
        echo "$start_free $lowest" >"$logs/disk.log"
      fi
    done
  ) &
  disk_watch=$!
fi

# The Windows tests' Wine sessions start first: on a fresh clone each makes its prefix, which
# takes a while, and not while the tests wait on real time. Those are the shared one and the
# prefixes ctest lends (it lends the lowest free one, so with JOBS at a time no more than JOBS).
lent=$(grep -o '"id"' build/mingw32/wine_prefixes.json | wc -l)
start_sessions() { scripts/wine-run --start-tests $((jobs < lent ? jobs : lent)); }

# Each run in the background, its output in its log; a log is shown whole once its run ends.
declare -A running # process ID: its log
for preset in "${presets[@]}"; do
  if [[ $preset == mingw32 ]]; then
    { start_sessions && ctest --preset "$preset" -j "$jobs"; } >"$logs/$preset.log" 2>&1 &
  else
    ctest --preset "$preset" -j "$jobs" >"$logs/$preset.log" 2>&1 &
  fi
  running[$!]=$logs/$preset.log
done
fuzz/run.sh "$fuzz_seconds" >"$logs/fuzz.log" 2>&1 &
running[$!]=$logs/fuzz.log

rc=0
while ((${#running[@]} > 0)); do
  wait -n -p done "${!running[@]}"
  status=$?
  ((status == 0)) || rc=1
  cat "${running[$done]}"
  unset "running[$done]"
done
scripts/wine-run --stop-tests
[[ -z ${disk_watch:-} ]] || kill "$disk_watch" 2>/dev/null

echo
scripts/test-summary.py "$logs" native=build/native native-asan=build/native-asan \
  mingw32=build/mingw32 || rc=1
exit $rc
