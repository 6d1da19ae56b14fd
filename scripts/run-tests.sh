#!/usr/bin/env bash
# `make test` once everything is built: the tests of each preset, then each fuzz target for a
# few seconds, and a short summary at the end: for each preset the tests that ran, passed,
# were skipped and failed, every program that the Wine runner ran a second time, and the fuzz
# runs. The Wine session that the Windows tests share is ended afterwards, also when a test
# fails. Exits non-zero when anything failed.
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

rc=0
for preset in "${presets[@]}"; do
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$logs/$preset.log"
  [[ ${PIPESTATUS[0]} -eq 0 ]] || rc=1
done
scripts/wine-run --stop
fuzz/run.sh "$fuzz_seconds" 2>&1 | tee "$logs/fuzz.log"
[[ ${PIPESTATUS[0]} -eq 0 ]] || rc=1

# ctest closes with "N% tests passed, F tests failed out of T", where the tests that skipped
# count as passed; it lists them under "The following tests did not run:" as "(Skipped)".
echo
echo "Summary of make test"
all_passed=0 all_failed=0 all_skipped=0
for preset in "${presets[@]}"; do
  log=$logs/$preset.log
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \((Skipped|Disabled)\)$' "$log")
    passed=$((total - failed - skipped))
    printf '  %-12s %4d tests ran, %4d passed, %d skipped%s\n' "$preset" "$total" "$passed" \
      "$skipped" "$([[ $failed -gt 0 ]] && echo ", $failed FAILED")"
    all_passed=$((all_passed + passed)) all_failed=$((all_failed + failed))
    all_skipped=$((all_skipped + skipped))
  else
    printf '  %-12s did not run to the end (log: %s)\n' "$preset" "$log"
    all_failed=$((all_failed + 1))
  fi
done
reruns=$(grep -c . "$QUORVANTIS_WINE_RERUNS")
if ((reruns == 0)); then
  echo "  wine-run     no program run a second time"
else
  echo "  wine-run     $reruns program(s) run a second time:"
  sed 's/^/    /' "$QUORVANTIS_WINE_RERUNS"
fi
grep -E '^fuzz ' "$logs/fuzz.log" | sed 's/^/  /'
echo "tests: $all_passed passed, $all_skipped skipped, $all_failed failed"
exit $rc
