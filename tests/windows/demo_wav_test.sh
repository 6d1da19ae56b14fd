#!/usr/bin/env bash
# make demo's line for a WAV= it cannot play, tried as a user would, in a folder with Cyrillic
# letters and spaces: vishost's own line, with the paths as the user gave them (the file, the
# WAV its conversion makes, the folder that is missing), said once. Each case is one line on
# the demo's standard error and exit code 1, before anything is installed.
#
#   demo_wav_test.sh SCRIPTS_DIR WORK_DIR
set -uo pipefail
scripts=$1 work=$2
rm -rf "$work"
folder="$work/демо папка"
mkdir -p "$folder"
: >"$folder/пусто.wav"
ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=0.5 "$folder/песня 1.mp3" || exit 1

# The WAV given, relative ones from the work folder; the line expected.
cases=(
  "демо папка"
  "demo: WAV=$folder: a folder, not a sound file; give WAV= a WAV file"
  "демо папка/нет.wav"
  "demo: WAV=$folder/нет.wav: no such file; check its name and folder"
  "$work/нет папки/звук.wav"
  "demo: WAV=$work/нет папки/звук.wav: no such folder as $work/нет папки; check the path"
  "$folder/пусто.wav"
  "demo: WAV=$folder/пусто.wav: an empty file (0 bytes); give a WAV file with sound in it"
  "$folder/песня 1.mp3"
  "demo: WAV=$folder/песня 1.mp3: an MP3 file (with an ID3 tag), not WAV; convert it with: ffmpeg -i \"$folder/песня 1.mp3\" \"$folder/песня 1.wav\""
)
failed=0
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  wav=${cases[i]} expected=${cases[i + 1]}
  out=$(cd "$work" && QUORVANTIS_CALLER_DIR=$work QUORVANTIS_JOBS=2 "$scripts/demo.sh" "$wav" 2>&1 >/dev/null)
  status=$?
  line=$(grep '^demo: ' <<<"$out")
  if ((status != 1)) || [[ $line != "$expected" ]]; then
    echo "FAILED: WAV=$wav: exit code $status (expected 1), said:"
    printf '%s\n' "$out"
    echo "expected:"
    echo "$expected"
    failed=1
  else
    echo "passed: $line"
  fi
done
exit $failed
