#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent and quiet when
# everything is present; as root it installs what is missing, otherwise it prints the command.
set -euo pipefail

packages=(
  # the host toolchain, the portable code's tests and benchmark
  build-essential cmake ninja-build python3 googletest libgtest-dev libbenchmark-dev
  # fuzzing and sanitizers (libFuzzer and the sanitizer runtimes come with clang's runtime)
  clang libclang-rt-dev valgrind clang-format
  # the 32-bit Windows cross toolchain (the -posix variant has std::thread); a real 64-bit DLL
  # (zlib for x64) for the tests of what vishost says of one
  g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686 libz-mingw-w64
  # Wine, 32-bit, and a virtual display for the message box tests; the locales' sources, from
  # which scripts/wine-run makes a UTF-8 locale of a language the system has none of
  wine wine32:i386 xvfb xauth locales
  # xwininfo, with which `make demo` finds bandview's window on the Wine session's display to
  # take its picture
  x11-utils
  # the installer (NSIS, with its manual and examples)
  nsis nsis-doc
  # sound files as users make them, for the host emulator's tests
  sox ffmpeg espeak-ng
)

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
