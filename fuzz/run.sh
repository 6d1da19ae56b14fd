#!/usr/bin/env bash
# Runs every fuzz target of build/fuzz for SECONDS each, side by side. Each grows its corpus in
# build/fuzz/corpus/<target> from the committed seeds in fuzz/seeds/<target>; an input that
# fails lands in build/fuzz/artifacts/<target>/ and makes this script fail.
#
#   fuzz/run.sh SECONDS [TARGET...]   (default: every target)
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=(band_reduction wav_reader profile_text player_settings)

# The reduction reads exactly one frame: two channels of 576 bins.
declare -A max_len=([band_reduction]=1152 [wav_reader]=4096 [profile_text]=4096
                    [player_settings]=4096)

build=$root/build/fuzz
pids=()
for t in "${targets[@]}"; do
  exe=$build/bin/${t}_fuzz
  [[ -x $exe ]] || { echo "fuzz: $exe is not built (cmake --build --preset fuzz)" >&2; exit 1; }
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t" "$build/logs"
  # The first folder receives new inputs; the seeds are only read.
  "$exe" -max_total_time="$seconds" -max_len="${max_len[$t]}" -timeout=10 \
    -artifact_prefix="$build/artifacts/$t/" \
    "$build/corpus/$t" "$root/fuzz/seeds/$t" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

rc=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz $t: $(grep -h '^Done' "$build/logs/$t.log" | tail -1)," \
         "corpus $(find "$build/corpus/$t" -type f | wc -l) inputs"
  else
    rc=1
    echo "fuzz $t: FAILED (log: $build/logs/$t.log)" >&2
    tail -n 40 "$build/logs/$t.log" >&2
    echo "fuzz $t: reproduce with $build/bin/${t}_fuzz $build/artifacts/$t/<file>" >&2
  fi
done
exit $rc
