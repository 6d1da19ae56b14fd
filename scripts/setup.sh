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

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Whether this machine runs 32-bit x86 Linux programs, as Debian 12's 32-bit Wine is one: a
# 96-byte one is made and run, and it ran when it exits 42. A kernel without IA-32 emulation
# refuses to start it (Exec format error: 126); under a seccomp filter that stands in for such a
# kernel (scripts/no-ia32) it dies of SIGSYS at its one system call (159).
runs_32bit_programs() {
  local probe=$root/build/.runs-32bit status=0
  mkdir -p "$root/build"
  {
    # ELF header: 32-bit, little-endian, an i386 executable, entry 0x08048054, its one program
    # header right after it
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    printf '\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00'
    printf '\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00'
    printf '\x00\x00\x00\x00'
    # program header: the whole file loaded at 0x08048000, readable and executable
    printf '\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'
    printf '\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'
    # mov $1,%eax (exit); mov $42,%ebx; int $0x80
    printf '\xb8\x01\x00\x00\x00\xbb\x2a\x00\x00\x00\xcd\x80'
  } >"$probe"
  chmod +x "$probe"
  { "$probe"; } 2>/dev/null || status=$? # (bash tells of a SIGSYS on stderr)
  rm -f "$probe"
  ((status == 42))
}

# Where 32-bit programs cannot run, Debian 12's 32-bit Wine cannot either: a Wine that needs no
# 32-bit Linux (scripts/wow64-wine) takes its place, made once the packages are in.
wow64_wine=0
if ! runs_32bit_programs; then
  wow64_wine=1
  kept=()
  for p in "${packages[@]}"; do
    [[ $p == wine || $p == wine32:i386 ]] || kept+=("$p")
  done
  packages=("${kept[@]}")
fi
if ((list)); then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -eq 0 ]]; then
  ((wow64_wine == 0)) || "$root/scripts/wow64-wine/setup.sh"
  exit 0
fi

need_i386=0
if [[ " ${missing[*]} " == *:i386\ * ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  need_i386=1
fi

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
((wow64_wine == 0)) || "$root/scripts/wow64-wine/setup.sh"
