#!/usr/bin/env bash
# scripts/wine-run itself, in a Wine prefix of its own under a folder whose name has a bracket
# and spaces (a path that a pattern would misread):
#   - a session file left behind whose process ID now belongs to another process is no session:
#     a new one starts, on a new prefix with its crash-debugger setting, and --stop is quick;
#   - the caller's DLL overrides are added to the session's own: with winemenubuilder turned off
#     (a common setting) a session starts, with its desktop, and a DLL the caller turns off
#     stays off;
#   - a program ended from outside (wine-run --stop) fails, whatever its exit code, and a signal
#     to wine-run ends its program and gives 128 + the signal's number;
#   - --stop ends the session's processes and leaves a Wine process of the prefix that is not
#     the session's;
#   - under a named locale that is not installed (ru_RU.UTF-8 where only C.UTF-8 is), a file
#     with a Cyrillic name is made by its name, and Wine's locale is still Russian.
#
#   wine_run_test.sh WINE_RUN BIN_DIR WORK_DIR
set -uo pipefail

wine_run=$1 bin=$2 work=$3
export QUORVANTIS_WINEPREFIX="$work/wine-run test [1]/prefix"
state=$QUORVANTIS_WINEPREFIX.session
stub=$bin/winamp_stub.exe # runs for a minute unless ended
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Waits up to 20 s for a condition (a command line), checking every 50 ms.
wait_for() {
  local i
  for ((i = 0; i < 400; i++)); do
    eval "$1" && return 0
    sleep 0.05
  done
  return 1
}

# Whether a process of this name runs with the session's name in its environment.
runs_in() {
  local p
  for p in $(pgrep -f "$1"); do
    grep -qzxF "QUORVANTIS_WINE_SESSION=$2" "/proc/$p/environ" 2>/dev/null && return 0
  done
  return 1
}

session_of() { read -r _ _ session <"$state" && echo "$session"; }

cleanup() {
  [[ -n ${foreign:-} ]] && kill "$foreign" 2>/dev/null
  [[ -n ${sleeper:-} ]] && kill "$sleeper" 2>/dev/null
  "$wine_run" --stop
  WINEPREFIX=$QUORVANTIS_WINEPREFIX wineserver -k 2>/dev/null
  rm -rf "$work/wine-run test [1]"
}
trap cleanup EXIT
rm -rf "$work/wine-run test [1]"
mkdir -p "$work/wine-run test [1]"

echo "== a stale session file, on a new prefix"
sleep 300 &
sleeper=$!
echo "$sleeper :99 $sleeper.1" >"$state" # the PID of a process that is no session
"$wine_run" cmd /c exit 0 || fail "a program did not run past the stale session file"
[[ $(session_of) != "$sleeper."* ]] || fail "the stale session file was trusted"
debugger=$("$wine_run" reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
  /v Debugger | tr -d '\r')
[[ $debugger == *"cmd /c exit"* ]] || fail "the new prefix has no crash-debugger setting: $debugger"
"$wine_run" --stop
echo "$sleeper :99 $sleeper.1" >"$state"
start=$(date +%s%N)
"$wine_run" --stop
echo "--stop on a stale session file: $((($(date +%s%N) - start) / 1000000)) ms"
[[ ! -f $state ]] || fail "--stop left the stale session file"

echo "== the caller's DLL overrides"
WINEDLLOVERRIDES=winemenubuilder.exe=d "$wine_run" --start || fail "no session under the caller's overrides"
session=$(session_of)
runs_in 'explorer.exe /desktop' "$session" || fail "the session started without Wine's desktop"
WINEDLLOVERRIDES=reg.exe=d "$wine_run" reg query 'HKCU\Control Panel' >/dev/null 2>&1 &&
  fail "reg.exe ran although the caller turned it off"
"$wine_run" --stop

echo "== a program ended from outside fails"
"$wine_run" --start
session=$(session_of)
"$wine_run" "$stub" 2>"$work/stub.err" &
program=$!
wait_for 'runs_in winamp_stub.exe "$session"' || fail "the program did not start"
"$wine_run" --stop
wait "$program"
code=$?
echo "exit code of the program ended by --stop: $code; it said: $(cat "$work/stub.err")"
((code != 0)) || fail "the program ended by --stop exited 0"
grep -q "was ended from outside (wine-run --stop)" "$work/stub.err" || fail "wine-run did not say so"

echo "== a signal to wine-run ends its program"
"$wine_run" --start
session=$(session_of)
"$wine_run" "$stub" 2>"$work/stub.err" &
program=$!
wait_for 'runs_in winamp_stub.exe "$session"' || fail "the program did not start"
kill -TERM "$program"
wait "$program"
code=$?
echo "exit code of wine-run given SIGTERM: $code; it said: $(cat "$work/stub.err")"
((code == 143)) || fail "wine-run given SIGTERM exited $code, not 143"
wait_for '! runs_in winamp_stub.exe "$session"' || fail "the program runs on after wine-run's end"

echo "== --stop ends only the session's processes"
"$wine_run" --start
session=$(session_of)
"$wine_run" "$stub" &
program=$!
# A Wine process of the same prefix that no wine-run started.
env -u QUORVANTIS_WINE_SESSION WINEPREFIX="$QUORVANTIS_WINEPREFIX" WINEDEBUG=-all \
  wine "$stub" </dev/null >/dev/null 2>&1 &
foreign=$!
wait_for 'runs_in winamp_stub.exe "$session"' || fail "the session's program did not start"
wait_for 'kill -0 "$foreign" && [[ $(readlink /proc/$foreign/exe) == */wine* ]]' ||
  fail "the other program did not start"
"$wine_run" --stop 2>"$work/stop.err"
wait "$program"
echo "the session's program: exit code $?; --stop said: $(cat "$work/stop.err")"
kill -0 "$foreign" 2>/dev/null || fail "--stop ended a Wine process that is not the session's"
kill "$foreign" 2>/dev/null
wait "$foreign" 2>/dev/null
foreign=

echo "== a Cyrillic file name under a locale that is not installed"
if locale -a 2>/dev/null | grep -qix 'ru_RU.utf-\?8'; then
  echo "(ru_RU.UTF-8 is installed here: wine-run takes it as it is)"
fi
mkdir -p "$work/wine-run test [1]/files"
(
  cd "$work/wine-run test [1]/files" &&
    LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 "$wine_run" cmd /c 'echo x > тест.txt' &&
    LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 "$wine_run" reg query 'HKCU\Control Panel\International' \
      /v LocaleName >locale.txt
) 2>/dev/null || fail "cmd did not run under ru_RU.UTF-8"
[[ -f "$work/wine-run test [1]/files/тест.txt" ]] ||
  fail "no file тест.txt: $(ls "$work/wine-run test [1]/files")"
# Wine's locale, from which its ANSI code page comes (1251 for ru-RU: the notice tests).
grep -q "ru-RU" "$work/wine-run test [1]/files/locale.txt" ||
  fail "Wine's locale is not Russian: $(cat "$work/wine-run test [1]/files/locale.txt")"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all passed"
