#!/usr/bin/env bash
# scripts/wine-selftest on the Wine that the Windows tests run under. The Wine that
# scripts/wow64-wine makes must pass it: it runs where the kernel runs no 32-bit programs.
# Debian 12's 32-bit Wine must fail it, which shows that the filter stands in for such a kernel.
#
#   wine_selftest_test.sh SCRIPTS_DIR PROBE.exe
set -uo pipefail
scripts=$1 probe=$2
flavour=$(sed -n '2s/^# wine-flavour: //p' "$(command -v wine)" 2>/dev/null)
"$scripts/wine-selftest" "$probe"
status=$?
if [[ $flavour == wow64 ]]; then
  expected=0
else
  expected=1
fi
if ((status != expected)); then
  echo "FAILED: wine-selftest gave $status for $(wine --version 2>/dev/null) (flavour: ${flavour:-Debian 12});" \
    "expected $expected"
  exit 1
fi
