#!/usr/bin/env bash
# Installs the Debian packages that `make demo` or `make test` needs. Idempotent and quiet when
# everything is present; as root it installs what is missing, otherwise it prints the command.
#
#   scripts/setup.sh [demo|test]        install what the demo needs, or the tests (the default)
#   scripts/setup.sh --list [demo|test] only print the packages of that choice, one a line
set -euo pipefail

# What `make demo` uses: the build of the plug-in, its tools and the installer, Wine to run
# them, and what the demo's picture of bandview takes.
demo_packages=(
  cmake ninja-build
  # the plug-in's icon is drawn by a script at build time
  python3
  # the 32-bit Windows cross toolchain (the -posix variant has std::thread)
  g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686
  # Wine, 32-bit, and a virtual display; the locales' sources, from which scripts/wine-run makes
  # a UTF-8 locale of a language the system has none of
  wine wine32:i386 xvfb xauth locales
  # the installer
  nsis
  # xwininfo finds bandview's window on the Wine session's display, ffmpeg takes its picture
  x11-utils ffmpeg
)
# What `make test` adds.
test_packages=(
  # the host toolchain, the portable code's tests and benchmark
  build-essential googletest libgtest-dev libbenchmark-dev
  # fuzzing and sanitizers (libFuzzer and the sanitizer runtimes come with clang's runtime)
  clang libclang-rt-dev valgrind clang-format
  # a real 64-bit DLL (zlib for x64) for the tests of what vishost says of one
  libz-mingw-w64
  # NSIS's manual and examples
  nsis-doc
  # sound files as users make them, for the host emulator's tests (ffmpeg is the demo's)
  sox espeak-ng
)

list=0
if [[ ${1:-} == --list ]]; then
  list=1
  shift
fi
case ${1:-test} in
demo) packages=("${demo_packages[@]}") ;;
test) packages=("${demo_packages[@]}" "${test_packages[@]}") ;;
*)
  echo "setup: unknown choice '$1': give demo or test" >&2
  exit 2
  ;;
esac
if ((list)); then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

need_i386=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then need_i386=1; fi

if [[ $(id -u) -ne 0 ]]; then
  echo "setup: missing Debian packages: ${missing[*]}" >&2
  echo "setup: run as root (or install them yourself):" >&2
  [[ $need_i386 -eq 1 ]] && echo "  dpkg --add-architecture i386" >&2
  echo "  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
[[ $need_i386 -eq 1 ]] && dpkg --add-architecture i386
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
