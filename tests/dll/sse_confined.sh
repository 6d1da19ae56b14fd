#!/usr/bin/env bash
# Checks that a plug-in DLL holds instructions that a Pentium lacks (SSE of any level, MMX, and
# the Pentium Pro's cmov, fcmov and fcomi) only inside one function, so that it loads and runs
# on every processor the player ran on: the function's address range comes from the DLL's link
# map, the instructions from objdump of the (stripped) DLL itself. Without a function name,
# the DLL may hold none at all.
#
#   sse_confined.sh OBJDUMP DLL MAP [FUNCTION]
set -euo pipefail

objdump=$1 dll=$2 map=$3 function=${4:-}

# What only SSE or MMX code uses: their registers, and the instructions that name none
# (fences, prefetches, non-temporal stores, the SSE control register); and the Pentium Pro's
# conditional moves and compares into flags.
pattern='%x?mm[0-9]|fence|prefetch|movnt|maskmov|mxcsr|clflush|emms|^f?cmov|^fu?comip?\b'

start=0 end=0
if [[ -n $function ]]; then
  # The map gives each function section's name, then (on the same line or the next) its
  # address and size.
  read -r start size < <(awk -v fn="$function" '
    found && $1 ~ /^0x/ { print $1, $2; exit }
    $1 ~ /^\.text\$/ && index($1, fn) { found = 1; if ($2 ~ /^0x/) { print $2, $3; exit } }
  ' "$map") || true
  if [[ -z ${start:-} || $start == 0 ]]; then
    echo "sse_confined: no section of $function in $map" >&2
    exit 1
  fi
  start=$((start)) end=$((start + size))
  printf 'sse_confined: %s at 0x%x..0x%x\n' "$function" "$start" "$end"
fi

instructions=0 inside=0 outside=0
while IFS=$'\t' read -r address text; do
  address=$((0x${address%:}))
  instructions=$((instructions + 1))
  [[ $text =~ $pattern ]] || continue
  if ((address >= start && address < end)); then
    inside=$((inside + 1))
  else
    outside=$((outside + 1))
    printf 'sse_confined: outside %s: 0x%x %s\n' "${function:-any function}" "$address" "$text" >&2
  fi
done < <("$objdump" -d --no-show-raw-insn "$dll" | grep -P '^\s*[0-9a-f]+:\t' | sed 's/^ *//')

echo "sse_confined: $instructions instructions, $inside beyond the Pentium inside, $outside outside"
((instructions > 100)) || { echo "sse_confined: no code found in $dll" >&2; exit 1; }
# The function must hold SSE code, or the range found is not the function meant.
[[ -z $function ]] || ((inside > 0)) || { echo "sse_confined: no SSE inside $function" >&2; exit 1; }
((outside == 0))
