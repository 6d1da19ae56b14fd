#!/usr/bin/env bash
# `make demo`: vishost plays the built-in signal (or the WAV file given) into the plug-in, while
# bandmon shows the twenty band levels live in this terminal. It ends by itself with the sound:
# the plug-in's Quit closes the region and bandmon, which holds no handle between readings, then
# finds it gone. At the end: vishost's report, where the DLL is and how to install it.
#
#   scripts/demo.sh [FILE.wav]
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" || exit 1
bin=build/mingw32/bin # relative: Wine resolves it against the current folder
wav=${1:-}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

args=("$bin/Quorvantis_vis2.dll")
[[ -n $wav ]] && args+=(--wav "$wav")

scripts/wine-run --start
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
