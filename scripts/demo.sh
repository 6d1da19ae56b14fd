#!/usr/bin/env bash
# `make demo`, the user's way: the installer puts the plug-in, silently, into a player's folder
# of the demo's own (build/demo/Winamp: Winamp.exe, Plugins\, paths.ini; winamp.ini in the Wine
# user's Application Data, as a fresh Winamp 5.x install has it), which it finds where
# Winamp's own installer records it; vishost then lists that folder's plug-ins as the player
# does and, as the player does on play, follows its settings to the plug-in they start and plays
# the built-in signal (or the WAV file given) into it, while bandmon shows the twenty band levels
# live in this terminal. Meanwhile bandview's window opens in the demo's Wine session for a
# second or so, and its picture is taken from the session's virtual display (xwininfo, ffmpeg's
# x11grab) into build/demo/bandview.png before it is closed; a picture that cannot be taken is
# told in one line, and the demo goes on. It ends by itself with the sound: the plug-in's Quit
# closes the region and bandmon, which holds no handle between readings, then finds it gone. At
# the end: what was played, where the installer, the zip and the picture are, and how to
# install into a real player; with --verbose also vishost's whole report (the header, the
# module's timing requests, the render statistics). It builds first, quietly (one line, the
# log in build/demo/build.log), only what it runs (in a tree it configures, without the tests),
# and runs in a Wine prefix and session of its own (build/demo/wine), which end with the demo,
# however the demo ends, and leave the tests' session alone.
#
#   scripts/demo.sh [--verbose] [FILE.wav]
#
# A relative FILE.wav is taken from where the demo was started: the current folder, or
# QUORVANTIS_CALLER_DIR (`make demo` sets it to where make was started, which `make -C` keeps).
# It must be a WAV file that vishost plays; vishost checks that before anything is installed,
# and what it says of the file is the demo's line.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
verbose=
if [[ ${1:-} == --verbose ]]; then
  verbose=1
  shift
fi
wav=${1:-}
if [[ -n $wav && $wav != /* ]]; then
  wav=${QUORVANTIS_CALLER_DIR:-$PWD}/$wav
fi
cd "$root" || exit 1

# The build, quietly: one line, and the step it is at while it runs in a terminal.
mkdir -p build/demo
build_log=build/demo/build.log
progress() {
  local line
  while IFS= read -r line; do
    [[ -t 1 && $line =~ ^\[([0-9]+/[0-9]+)\] ]] && printf '\rBuilding (log: %s): %s ' "$build_log" "${BASH_REMATCH[1]}"
  done
  return 0
}
printf 'Building (log: %s)' "$build_log"
# A tree configured before (by `make test`, say) keeps its tests; one configured here has none,
# so that the demo needs none of their packages.
configure=(cmake --preset mingw32)
[[ -f build/mingw32/CMakeCache.txt ]] || configure+=(-DQUORVANTIS_TESTS=OFF)
# The plug-in, the tools, the installer and the zip (dist), and the player's stand-in.
targets=(Quorvantis_vis2 vishost bandmon bandview winamp_stub dist)
if ! { "${configure[@]}" && cmake --build --preset mingw32 -j "${QUORVANTIS_JOBS:-$(nproc)}" \
  --target "${targets[@]}"; } 2>&1 | tee "$build_log" | progress; then
  printf '\n'
  tail -n 20 "$build_log" >&2
  echo "demo: the build failed; the whole log is in $build_log" >&2
  exit 1
fi
if [[ -t 1 ]]; then
  printf '\rBuilding (log: %s): done\e[K\n' "$build_log"
else
  printf ': done\n'
fi

export QUORVANTIS_WINEPREFIX=$root/build/demo/wine
bin=build/mingw32/bin # relative: Wine resolves it against the current folder
# The installer and the zip are named after project() of the build.
cached() { sed -n "s/^$1:STATIC=//p" build/mingw32/CMakeCache.txt; }
release=$(cached CMAKE_PROJECT_NAME)-$(cached CMAKE_PROJECT_VERSION)
setup=build/dist/$release-setup.exe
zip=build/dist/$release.zip
player=build/demo/Winamp
log=$(mktemp)
picture_note=$(mktemp) # what kept bandview's picture from being taken, told after the live view
trap 'rm -f "$log" "$picture_note"; scripts/wine-run --stop' EXIT

scripts/wine-run --start
win() { scripts/wine-run winepath -w "$1"; } # the Windows form of a path (Z:\...)

# The player's folder as a fresh Winamp 5.x install leaves it, afresh each time: paths.ini sends
# the player to its settings in the user's Application Data ({26}), where Winamp.ini is.
rm -rf "$player"
mkdir -p "$player/Plugins"
cp "$bin/winamp_stub.exe" "$player/Winamp.exe"
printf '[Winamp]\r\ninidir={26}\\Winamp\r\n' >"$player/paths.ini"
appdata_win=$(scripts/wine-run cmd /c echo %APPDATA% | tr -d '\r')
settings_win="$appdata_win\\Winamp\\Winamp.ini"
settings=$(scripts/wine-run winepath -u "$settings_win" | tr -d '\r')
rm -rf "${settings%/*}"
mkdir -p "${settings%/*}"
printf '[Winamp]\r\nutf8=1\r\nvisplugin_num=0\r\n' >"$settings"
if [[ -n $wav ]]; then
  # vishost reads the file's header before it loads any plug-in: a moment of it says whether
  # the file plays, and if not, why and what to do, in one line. That line is the demo's, with
  # the paths as the user gave them: the file, the one its conversion makes beside it (the same
  # name but for its end) and its folder, all named in vishost's line in their Windows form.
  wav_win=$(win "$wav")
  if ! check=$(scripts/wine-run "$bin/vishost.exe" "$bin/Quorvantis_vis2.dll" --wav "$wav_win" \
    --seconds 0.05 2>&1); then
    why=$(grep -m1 "^vishost: " <<<"$check" | tr -d '\r')
    why=${why#"vishost: $wav_win: "}
    why=${why//"$wav_win"/"$wav"}
    stem_win=${wav_win%.*} stem=${wav%.*}
    [[ ${wav_win##*\\} == *.* && ${wav##*/} == *.* ]] || stem_win=$wav_win stem=$wav
    why=${why//"$stem_win"/"$stem"}
    why=${why//"${wav_win%\\*}"/"${wav%/*}"}
    why=${why//"give --wav"/"give WAV="}
    echo "demo: WAV=$wav: ${why:-vishost cannot play it}" >&2
    exit 1
  fi
fi
player_win=$(win "$root/$player")
# Where Winamp's own installer records its folder, and where the installer looks first.
scripts/wine-run reg add 'HKCU\Software\Winamp' /ve /d "$player_win" /f >/dev/null
echo "Installing silently: $setup /S"
echo "(it finds the player's folder $player_win in HKCU\\Software\\Winamp)"
# The installer's standard error holds its own line on any failure; Wine adds one of its own when
# the Start menu shortcut records the volume of Z:, the demo's player's drive, which is the
# Unix root and has no label to read.
scripts/wine-run "$setup" /S 2> >(grep -v 'FS volume label and serial are not available' >&2)
rc=$?
installed=("$player"/Plugins/vis_*.dll)
if ((rc != 0)) || [[ ! -f ${installed[0]} ]]; then
  echo "demo: the installer failed (exit code $rc); nothing was played" >&2
  exit $((rc == 0 ? 1 : rc))
fi
plugin=${installed[0]##*/}
echo "Installed: $player/Plugins/$plugin; the player's settings, which paths.ini puts in"
echo "$settings_win:"
sed 's/\r$//; s/^/  /' "$settings"

# The player's list of its visualization plug-ins, where ours must be.
plugins_win=$player_win\\Plugins
list=$(scripts/wine-run "$bin/vishost.exe" --plugins "$plugins_win" | tr -d '\r')
echo "$list"
pick=$(sed -n "s/^ *\([0-9][0-9]*\)  $plugin: .*/\1/p" <<<"$list")
if [[ -z $pick ]]; then
  echo "demo: $plugin is not in the player's list" >&2
  exit 1
fi

# Play as the player does after the install: from its folder to its settings, to the plug-in
# they choose and start on play.
args=(--player "$player_win")
if [[ -n $wav ]]; then
  args+=(--wav "$wav_win") # as a Windows user would give it
fi
scripts/wine-run "$bin/vishost.exe" "${args[@]}" >"$log" 2>&1 &
vishost=$!
shooter=
stop() {
  kill "$vishost" ${shooter:+"$shooter"} 2>/dev/null
  [[ -t 1 ]] && printf '\e[?25h'
  exit 130
}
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

# bandview's window, pictured while the sound plays. The session's windows are X windows of its
# own virtual display, so the picture is grabbed from there, where xwininfo finds the window by
# its title. This runs beside bandmon and prints nothing, which would break the live view: what
# went wrong is kept in $picture_note, one line each, and told afterwards. The demo goes on
# without the picture.
picture=build/demo/bandview.png
rm -f "$picture"
# A number from xwininfo's report ($1) of a window: the field named $2.
window_field() { sed -n "s/^ *$2: *\(-\{0,1\}[0-9][0-9]*\)\$/\1/p" <<<"$1"; }
take_picture() {
  local tool display id info x y w h i viewer grabbed rc
  for tool in xwininfo:x11-utils ffmpeg:ffmpeg; do
    if ! command -v "${tool%:*}" >/dev/null; then
      echo "demo: could not take bandview's picture: ${tool%:*} not found; install ${tool#*:} (as scripts/setup.sh does when run as root)"
      return
    fi
  done
  if ! read -r _ display _ 2>/dev/null <"$QUORVANTIS_WINEPREFIX.session" || [[ -z $display ]]; then
    echo "demo: could not take bandview's picture: the Wine session names no display"
    return
  fi
  scripts/wine-run "$bin/bandview.exe" </dev/null >/dev/null 2>&1 &
  viewer=$!
  # Up to 15 s for the window, as the tests wait for it on a busy machine. Found by its X
  # class, which Wine names for the program: its title is in the user's language.
  for ((i = 0; ; i++)); do
    id=$(DISPLAY=$display xwininfo -root -tree 2>/dev/null |
      sed -n 's/^ *\(0x[0-9a-f]*\) ".*": ("bandview.exe" "bandview.exe") *\([0-9]*\)x\([0-9]*\)+.*/\1 \2 \3/p' |
      awk '$2 > 1 && $3 > 1 { print $1; exit }')
    info=$([[ -n $id ]] && DISPLAY=$display xwininfo -id "$id" 2>/dev/null)
    [[ $info == *"Map State: IsViewable"* ]] && break
    if ! kill -0 "$viewer" 2>/dev/null; then
      wait "$viewer"
      echo "demo: could not take bandview's picture: bandview ended (exit code $?) before its window appeared"
      return
    fi
    if ((i == 150)); then
      echo "demo: could not take bandview's picture: its window did not appear on $display within 15 s"
      kill "$viewer" 2>/dev/null
      return
    fi
    sleep 0.1
  done
  x=$(window_field "$info" 'Absolute upper-left X') y=$(window_field "$info" 'Absolute upper-left Y')
  w=$(window_field "$info" Width) h=$(window_field "$info" Height)
  # A second of play: the bars up, their peak markers held above them.
  sleep 1
  if grabbed=$(ffmpeg -nostdin -hide_banner -loglevel error -f x11grab -draw_mouse 0 \
    -video_size "${w}x$h" -i "$display+$x,$y" -frames:v 1 -pix_fmt rgb24 -y "$picture.tmp.png" 2>&1); then
    mv "$picture.tmp.png" "$picture"
  else
    rm -f "$picture.tmp.png"
    echo "demo: could not take bandview's picture: ffmpeg could not grab its window (${w}x$h at $x,$y on $display): $(sed -n '1{s/^\[[^]]*\] //;p;}' <<<"$grabbed")"
  fi
  # Closed as a user closes it: taskkill without /f posts WM_CLOSE to the program's windows.
  scripts/wine-run taskkill /im bandview.exe </dev/null >/dev/null 2>&1
  for ((i = 0; i < 50; i++)); do
    kill -0 "$viewer" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$viewer" 2>/dev/null; then
    kill "$viewer" 2>/dev/null
    echo "demo: bandview did not close within 5 s of being asked; it was ended"
  else
    wait "$viewer"
    rc=$?
    ((rc == 0)) || echo "demo: bandview ended with exit code $rc when asked to close"
  fi
}
take_picture >"$picture_note" &
shooter=$!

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
wait "$shooter"
cat "$picture_note" >&2

echo
if ((rc != 0)) || [[ -n $verbose ]]; then
  echo "--- vishost ---"
  tr -d '\r' <"$log"
  echo
fi
if ((rc == 0)); then
  played=$(sed -n 's/^Sound: //p' "$log" | tr -d '\r' | head -n 1)
  seconds=$(sed -n 's/^Playing \([0-9.]*\) s .*/\1/p' "$log" | tr -d '\r' | head -n 1)
  echo "Played:        ${played:-the sound}${seconds:+, $seconds s}"
  echo "Into:          $player/Plugins/$plugin, as the player's settings start it on play"
fi
# What the zip holds, as it was packed.
zipped=$(cmake -E tar tf "$zip" 2>/dev/null | tr -d '\r' | paste -sd, - | sed 's/,/, /g')
echo "The installer: $root/$setup"
echo "The zip:       $root/$zip${zipped:+ ($zipped)}"
if [[ -f $picture ]]; then
  echo "The picture:   $root/$picture (bandview's window while the sound played)"
fi
cat <<TEXT

To install into a real player, close Winamp and run the installer on Windows: it finds
Winamp's folder, puts the plug-in there as Plugins\\$plugin and makes it the
player's visualization plug-in, started on play. By hand: close the player and copy
$plugin from the zip into its Plugins folder (for Winamp 2 or 5: C:\\Program
Files\\Winamp\\Plugins), keeping the name: older players and wrappers list only vis_*.dll
files. Then, in Options > Preferences > Plug-ins > Visualization, choose "Quorvantis
vis-plugin for WinAmp2", tick "Autoexecute visualization plug-in on play" and untick "Disable
builtin visualization when visualization plug-in active". The Quorvantis display program
reads the levels; when it shows none, bandview.exe from the zip says what to change.
TEXT
if [[ -z $verbose ]]; then
  echo
  echo "vishost's whole report (the plug-in's header, its timing, the render statistics): make demo VERBOSE=1"
fi
exit $rc
