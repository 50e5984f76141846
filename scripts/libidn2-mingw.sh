#!/usr/bin/env bash
# Cross-builds libidn2 for the Windows program from Debian's own source
# package, the same version as the libidn2-dev the Linux build uses, so that
# both programs convert names identically. The result is a static library
# with its own copy of libunistring and no gettext, so whois.exe still needs
# no DLL beyond the system's. It is kept under build/ and built only once.
#
#   scripts/libidn2-mingw.sh [PREFIX]     (default: build/libidn2-mingw)
#
# Needs a deb-src entry for the configured Debian archive; as root the
# script adds one (deb-src twin of each deb entry) when apt has none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-$root/build/libidn2-mingw}
[[ -f $prefix/lib/libidn2.a && -f $prefix/include/idn2.h ]] && exit 0

host=x86_64-w64-mingw32
version=$(dpkg-query -W -f='${source:Version}' libidn2-dev 2>/dev/null || true)
want=libidn2${version:+=$version}
work=$root/build/libidn2-src
rm -rf "$work"
mkdir -p "$work"
cd "$work"

fetch() { apt-get source -qq "$want" >/dev/null 2>&1; }
if ! fetch; then
  if ((EUID != 0)); then
    echo "libidn2-mingw.sh: cannot fetch the libidn2 source package; run as root once (adds a deb-src entry)" >&2
    exit 1
  fi
  list=/etc/apt/sources.list.d/whois-deb-src.sources
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed -n '/^Types:/s/.*/Types: deb-src/;p' /etc/apt/sources.list.d/debian.sources >"$list"
  else
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"${list%.sources}.list"
  fi
  apt-get update -qq
  fetch || { echo "libidn2-mingw.sh: apt-get source $want failed" >&2; exit 1; }
fi

src=$(find . -mindepth 1 -maxdepth 1 -type d -name 'libidn2-*' | head -n1)
cd "$src"
# Debian's patches may touch the build files; keep make from rerunning the
# autotools, which the cross build does not need.
find . -exec touch -r configure {} + 2>/dev/null || true
./configure --host=$host --prefix="$prefix" --enable-static --disable-shared \
  --without-libunistring-prefix --without-libiconv-prefix --disable-nls \
  --disable-doc --disable-gtk-doc --disable-valgrind-tests --disable-code-coverage \
  CC=$host-gcc-posix CFLAGS='-O2' >configure.log 2>&1 || {
  tail -n 30 configure.log >&2
  exit 1
}
make -j"$(nproc)" -C gl >make.log 2>&1 && make -j"$(nproc)" -C unistring >>make.log 2>&1 &&
  make -j"$(nproc)" -C lib install >>make.log 2>&1 || {
  tail -n 30 make.log >&2
  exit 1
}
install -m 644 lib/idn2.h "$prefix/include/idn2.h" 2>/dev/null || true
