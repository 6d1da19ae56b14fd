#!/usr/bin/env bash
# Makes a Wine that runs 32-bit Windows programs with no 32-bit Linux program and no 32-bit
# system call, for machines whose kernel runs no 32-bit programs (scripts/setup.sh calls this
# there), and makes it this machine's `wine`.
#
# Wine 10 from Debian's trixie suite, in a Debian root of its own (debootstrap), runs 32-bit
# Windows programs in new-WoW64 mode, inside 64-bit processes. Its 64-bit ntdll.so makes one
# 32-bit system call, set_thread_area through int $0x80, for each 32-bit thread's %fs; the
# change in ntdll-ldt.patch gives each thread an LDT entry through the 64-bit modify_ldt
# instead, and only ntdll.so is rebuilt, from Debian's own source package. Everything comes
# from Debian's archive: the root, wine64 and libwine, the i386 PE libraries unpacked (not
# installed) from libwine:i386, the source.
#
#   scripts/wow64-wine/setup.sh          make it, unless it is made (then it only checks links)
#
# It goes to QUORVANTIS_WOW64_HOME (default /opt/quorvantis-wine): root/ the Debian root,
# bin/ the commands (wine, wineserver, ... : links to wine-root, which enters the root), and
# /usr/local/bin gets links to them. About 2 to 3 minutes and 460 MB of downloads; 1.8 GB on
# disk. Needs root.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
home=${QUORVANTIS_WOW64_HOME:-/opt/quorvantis-wine}
mirror=${QUORVANTIS_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=trixie
root=$home/root
commands=(wine wine64 wineserver wineboot winecfg winepath)
links=/usr/local/bin
# The locales the project's tests use; others are made in the root when first asked for.
locales=(en_US ru_RU)
say() { echo "setup: $*"; }
fail() {
  echo "setup: $*" >&2
  exit 1
}

# What this Wine is made from: a change to any of these makes it again.
made_from=$(cat "$here/ntdll-ldt.patch" "$here/setup.sh" | sha256sum | cut -c1-16)
stamp=$home/made-$made_from

install_links() {
  mkdir -p "$home/bin" "$links"
  install -m 755 "$here/wine-root" "$home/bin/wine-root"
  local c
  for c in "${commands[@]}"; do
    ln -sfn wine-root "$home/bin/$c"
    ln -sfn "$home/bin/$c" "$links/$c"
  done
  hash -r
  [[ $(command -v wine) == "$links/wine" ]] ||
    fail "'wine' is $(command -v wine), not $links/wine: put $links first in PATH"
}

if [[ -f $stamp ]]; then
  install_links
  exit 0
fi
[[ $(id -u) -eq 0 ]] || fail "making a Wine that needs no 32-bit Linux takes root: run scripts/setup.sh as root"
[[ $(uname -m) == x86_64 ]] || fail "this Wine is made for x86_64 machines, not $(uname -m)"

started=$(date +%s)
say "this machine cannot run 32-bit programs: making Wine 10 in WoW64 mode in $root (about 3 minutes, 460 MB of downloads)"
for tool in debootstrap patch; do
  command -v "$tool" >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$tool" >/dev/null
done

# Runs a command in the root, with /proc and /dev mounted for the time of the call.
in_root() {
  unshare --mount --propagation private -- /bin/sh -c '
    root=$1; shift
    mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" &&
      exec chroot "$root" /usr/bin/env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 \
        PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"' sh "$root" "$@"
}

# ---- the root --------------------------------------------------------------------------------
rm -rf "$home/made-"* "$root.new"
if [[ ! -f $root/.debootstrapped ]]; then
  rm -rf "$root"
  mkdir -p "$home"
  debootstrap --variant=minbase "$suite" "$root.new" "$mirror" >"$home/debootstrap.log" 2>&1 ||
    fail "debootstrap of Debian $suite from $mirror failed: see $home/debootstrap.log"
  touch "$root.new/.debootstrapped"
  mv "$root.new" "$root"
fi
apt_in_root() { in_root apt-get -qq -o Dpkg::Use-Pty=0 "$@" >>"$home/apt.log" 2>&1 ||
  fail "apt-get $* in the root failed: see $home/apt.log"; }
: >"$home/apt.log"
in_root dpkg --add-architecture i386
printf 'deb %s %s main\ndeb-src %s %s main\n' "$mirror" "$suite" "$mirror" "$suite" \
  >"$root/etc/apt/sources.list"
rm -f "$root/etc/apt/sources.list.d/"*
apt_in_root update
# Wine, and what rebuilding its ntdll.so takes (Debian's source package, its generators, a C
# compiler and libunwind, which ntdll.so links); locales for the tests' languages.
apt_in_root install -y --no-install-recommends wine wine64 libwine wine64-preloader locales \
  dpkg-dev gcc libc6-dev make flex bison perl autoconf libunwind-dev
version=$(in_root dpkg-query -W -f='${Version}' libwine)
say "Wine $version"

# ---- the i386 PE libraries -------------------------------------------------------------------
# The amd64 libwine holds the x86_64 ones only; the 32-bit side of WoW64 is libwine:i386's
# i386-windows folder, unpacked beside them.
work=$root/tmp/quorvantis-wine
rm -rf "$work" && mkdir -p "$work"
in_root sh -c 'cd /tmp/quorvantis-wine && apt-get download -qq "libwine:i386=$1"' sh "$version" \
  >>"$home/apt.log" 2>&1 || fail "could not download libwine:i386 $version: see $home/apt.log"
dpkg-deb -x "$work"/libwine_*_i386.deb "$work/i386"
pe32=$root/usr/lib/x86_64-linux-gnu/wine/i386-windows
mkdir -p "$pe32"
cp -a "$work/i386/usr/lib/i386-linux-gnu/wine/i386-windows/." "$pe32/"

# ---- ntdll.so with the LDT change ------------------------------------------------------------
in_root sh -c 'cd /tmp/quorvantis-wine && apt-get source -qq "wine=$1"' sh "$version" \
  >>"$home/apt.log" 2>&1 || fail "could not fetch wine's source $version: see $home/apt.log"
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'wine-*' | head -1)
[[ -d $src ]] || fail "no source folder of wine $version in $work"
if ! patch -d "$src" -p1 --dry-run --fuzz=0 -N -s <"$here/ntdll-ldt.patch" >/dev/null; then
  fail "wine $version's dlls/ntdll/unix/signal_x86_64.c is no longer the one that" \
    "scripts/wow64-wine/ntdll-ldt.patch changes: the change must be made anew for it"
fi
patch -d "$src" -p1 --fuzz=0 -N -s <"$here/ntdll-ldt.patch"

# Debian's repacked source leaves out generated files (debian/copyright, Files-Excluded).
# ntdll.so needs the server protocol and the syscall tables, made by Wine's own generators; the
# makefile generator asks for the rest by name only, and empty files stand in for them.
inside_src=${src#"$root"}
in_root sh -c 'cd "$1" && perl tools/make_requests && perl tools/make_specfiles &&
  ln -sf /usr/share/autoconf/build-aux/config.sub /usr/share/autoconf/build-aux/config.guess tools/ &&
  autoheader && autoconf' sh "$inside_src" >"$home/build.log" 2>&1 ||
  fail "Wine's generators failed: see $home/build.log"

# Names that the makefiles list and a pattern of Files-Excluded matches: empty files.
stand_in() {
  local pattern=$1 dir base prefix d word
  dir=$(dirname "$pattern") base=$(basename "$pattern") prefix=
  [[ $dir == *'*'* ]] && return 0 # test data in every folder: the tests are not built
  d=$dir
  while :; do
    if [[ -f $src/$d/Makefile.in ]]; then
      for word in $(tr -s ' \t\\' '\n' <"$src/$d/Makefile.in"); do
        # shellcheck disable=SC2053 # $base is a pattern
        [[ $word == $prefix$base && ! -e $src/$d/$word ]] && : >"$src/$d/$word"
      done
    fi
    [[ $d == . ]] && break
    prefix=$(basename "$d")/$prefix d=$(dirname "$d")
  done
}
while read -r pattern; do
  if [[ $pattern == *'*'* ]]; then
    stand_in "$pattern"
  elif [[ ! -e $src/$pattern ]]; then
    mkdir -p "$(dirname "$src/$pattern")" && : >"$src/$pattern"
  fi
done < <(sed -n '/^Files-Excluded:/,/^[^ ]/{/^ /s/^ *//p}' "$src/debian/copyright")
# The icons' pictures, linked as Debian's build links them.
sed -n 's|^\tln -sf \(\.\./\.\./[^ ]*\) \([^ ]*\)$|\1 \2|p' "$src/debian/rules" |
  while read -r target link; do ln -sfn "$target" "$src/$link"; done

# Debian's paths (debian/rules), so that ntdll.so finds the libraries where Debian put them.
in_root sh -c 'cd "$1" && ./configure --enable-win64 --without-mingw --without-x \
    --without-freetype --disable-tests --libdir=/usr/lib/x86_64-linux-gnu/wine \
    --bindir=/usr/lib/wine --datarootdir=/usr/share/wine --includedir=/usr/include/wine \
    CFLAGS="-g -O2" && make -j"$2" dlls/ntdll/ntdll.so' sh "$inside_src" "$(nproc)" \
  >>"$home/build.log" 2>&1 || fail "building Wine's ntdll.so failed: see $home/build.log"
built=$src/dlls/ntdll/ntdll.so
unix64=$root/usr/lib/x86_64-linux-gnu/wine/x86_64-unix
# (the root's strip: the demo's packages hold none)
in_root strip --strip-debug -o "${unix64#"$root"}/ntdll.so.new" "${built#"$root"}"
[[ -f $unix64/ntdll.so.debian ]] || cp -a "$unix64/ntdll.so" "$unix64/ntdll.so.debian"
mv "$unix64/ntdll.so.new" "$unix64/ntdll.so"
rm -rf "$work"
# The build tools stay, so that a changed patch rebuilds without fetching them again; the
# downloaded packages go.
apt_in_root clean

for l in "${locales[@]}"; do
  in_root localedef -i "$l" -f UTF-8 "$l.UTF-8" >/dev/null 2>&1 || true # warnings give 1
done
rm -rf "$home/locales"

install_links
wine --version >/dev/null || fail "the new wine does not start: try '$links/wine --version'"
touch "$stamp"
say "Wine $version in WoW64 mode is this machine's wine ($links/wine), made in $(($(date +%s) - started)) s;" \
  "$(du -sh "$home" | cut -f1) on disk"
