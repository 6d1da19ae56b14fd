#!/usr/bin/env bash
# The summary of `make test` (scripts/test-summary.py) over a scratch build of its own, whose one
# program has a case that fails and one that skips on purpose, registered both ways the project
# registers its programs (scratch/CMakeLists.txt): the failing case is named for each way, every
# case is counted, and the summary fails the run.
#
#   summary_test.sh SUMMARY SCRATCH_SOURCE WORK_DIR
set -uo pipefail

summary=$1 source=$2 work=$3
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/logs"
if ! { cmake -S "$source" -B "$work/build" -G Ninja && cmake --build "$work/build"; } \
  >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "FAILED: the scratch build did not build"
  exit 1
fi
(cd "$work/build" && ctest -j 4) >"$work/logs/scratch.log" 2>&1
out=$("$summary" "$work/logs" scratch="$work/build")
code=$?
echo "$out"

((code != 0)) || fail "the summary of a run with a failing case exited 0"
grep -qx '  scratch         8 cases ran,    4 passed, 2 skipped, 2 FAILED' <<<"$out" ||
  fail "the scratch preset's line does not count 8 cases: 4 passed, 2 skipped, 2 failed"
grep -qx '    FAILED scratch_test: Scratch.FailsOnPurpose' <<<"$out" ||
  fail "the failing case of the entry that runs the whole program is not named"
grep -qx '    FAILED Scratch.FailsOnPurpose' <<<"$out" ||
  fail "the failing case of its own entry is not named"
grep -qx 'tests: 4 passed, 2 skipped, 2 failed' <<<"$out" || fail "the closing line is not so"

# The free disk space under build/ ("START LOWEST" in bytes, as run-tests.sh records it), and the
# line it gives: a disk that ran full (under 256 MiB free at the lowest) is said to have.
disk_cases=(
  "50000000000 42500000000"
  "  disk         50.0 GB free under build/ at the start, 42.5 GB at the lowest"
  "9000000000 100000000"
  "  disk         9.0 GB free under build/ at the start, 0.1 GB at the lowest; the disk ran full, which fails tests and cuts their logs: free some space"
)
for ((i = 0; i < ${#disk_cases[@]}; i += 2)); do
  echo "${disk_cases[i]}" >"$work/logs/disk.log"
  out=$("$summary" "$work/logs" scratch="$work/build")
  grep -qxF -- "${disk_cases[i + 1]}" <<<"$out" ||
    fail "for free space ${disk_cases[i]} the summary does not say: ${disk_cases[i + 1]}"
done

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all passed"
