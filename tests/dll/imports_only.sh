#!/usr/bin/env bash
# Checks that a DLL imports from the named DLLs only (any case), so that it runs with nothing
# beside it: no C runtime, no DLL a system may lack.
#
#   imports_only.sh OBJDUMP DLL ALLOWED.dll...
set -euo pipefail

objdump=$1 dll=$2
shift 2
allowed=$(printf '%s\n' "$@" | tr '[:lower:]' '[:upper:]')

imports=$("$objdump" -p "$dll" | sed -n 's/^\s*DLL Name: //p' | tr '[:lower:]' '[:upper:]')
[[ -n $imports ]] || { echo "imports_only: no import table in $dll" >&2; exit 1; }
echo "imports_only: $(basename "$dll") imports from" $imports
rc=0
for name in $imports; do
  if ! grep -qxF "$name" <<<"$allowed"; then
    echo "imports_only: $name is not allowed (only: $*)" >&2
    rc=1
  fi
done
exit $rc
