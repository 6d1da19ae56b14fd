#!/usr/bin/env bash
# `make demo`: vishost plays the built-in signal (or the WAV file given) into the plug-in, while
# bandmon shows the twenty band levels live in this terminal. It ends by itself with the sound:
# the plug-in's Quit closes the region and bandmon, which holds no handle between readings, then
# finds it gone. At the end: vishost's report, where the DLL is and how to install it. The
# Wine session ends with the demo, however the demo ends.
#
#   scripts/demo.sh [FILE.wav]
#
# A relative FILE.wav is taken from where the demo was started: the current folder, or
# QUORVANTIS_CALLER_DIR (`make demo` sets it to where make was started, which `make -C` keeps).
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
wav=${1:-}
if [[ -n $wav && $wav != /* ]]; then
  wav=${QUORVANTIS_CALLER_DIR:-$PWD}/$wav
fi
cd "$root" || exit 1
bin=build/mingw32/bin # relative: Wine resolves it against the current folder
log=$(mktemp)
trap 'rm -f "$log"; scripts/wine-run --stop' EXIT

scripts/wine-run --start
args=("$bin/Quorvantis_vis2.dll")
if [[ -n $wav ]]; then
  # The Windows form of the path (Z:\...), as a Windows user would give it.
  args+=(--wav "$(scripts/wine-run winepath -w "$wav")")
fi
scripts/wine-run "$bin/vishost.exe" "${args[@]}" >"$log" 2>&1 &
vishost=$!
stop() { kill "$vishost" 2>/dev/null; [[ -t 1 ]] && printf '\e[?25h'; exit 130; }
trap stop INT TERM

# Wait until the plug-in runs, or vishost has given up (no such file, a broken WAV, ...).
for ((i = 0; i < 300; i++)); do
  grep -q '^Init ' "$log" && break
  kill -0 "$vishost" 2>/dev/null || break
  sleep 0.05
done
if ! grep -q '^Init returned 0' "$log"; then
  wait "$vishost"
  rc=$?
  cat "$log"
  exit $((rc == 0 ? 1 : rc))
fi

# Wine's console takes escape sequences as text, so in a terminal bandmon writes them itself
# through a pipe (--ansi); without a terminal it prints a plain line a second.
if [[ -t 1 ]]; then
  scripts/wine-run "$bin/bandmon.exe" --wait 5000 --ansi | cat
  printf '\e[?25h'
else
  scripts/wine-run "$bin/bandmon.exe" --wait 5000
fi
wait "$vishost"
rc=$?

echo
echo "--- vishost ---"
cat "$log"
cat <<TEXT

The plug-in: $root/$bin/Quorvantis_vis2.dll
To use it in a player, copy it into the player's Plugins folder (for Winamp 2 or 5:
C:\\Program Files\\Winamp\\Plugins), then choose "Quorvantis vis-plugin for WinAmp2" in the
player's visualization settings and start it. The Quorvantis display program reads the levels.
TEXT
exit $rc
