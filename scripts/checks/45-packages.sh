#!/usr/bin/env bash
# Release packages: the Linux .tar.gz and .deb, the Windows ZIP. Checks what
# each holds (the third-party notices among it), that the ZIP's relink kit
# links a working whois.exe, that the Linux binary needs no newer glibc than
# the packages promise, the .deb with lintian and in a throwaway dpkg root
# beside a stand-in for another package's /usr/bin/whois, and that whois.exe
# from the ZIP (under Wine) and the Linux binary from the .tar.gz write the
# same bytes for the same lookup. Also that nothing shipped names a
# placeholder domain as a contact, and that the .deb's Depends ask for the
# libcurl and libidn2 versions the code needs. Runs after the native and
# Windows checks.
set -euo pipefail
cmake --preset release >/dev/null
cmake --build --preset release
rm -f build/release/packages/whois-lookup_*_amd64.deb # one from an earlier configuration
cpack --preset release
# A build configured with no maintainer's address makes no .deb
# (cmake/packaging.cmake): this check's own then stands in, a domain that
# says it is none (RFC 2606), for a package that is not for shipping.
if ! compgen -G 'build/release/packages/whois-lookup_*_amd64.deb' >/dev/null; then
  cpack --preset release -G DEB -D 'CPACK_DEBIAN_PACKAGE_MAINTAINER=whois package check <packages@check.invalid>'
fi
cmake --preset windows >/dev/null
cmake --build --preset windows
cpack --preset windows

work="$(mktemp -d)"
export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }
# Nothing shipped names a placeholder domain as where to write: no mail
# address there in any file of a package (examples of objects and servers
# may use such domains).
placeholder='example\.(org|com|net)'
no_placeholder_contact() { # the unpacked package
  local hits
  if hits=$(grep -rIaoE "[[:alnum:]._%+-]+@([[:alnum:]-]+\.)*$placeholder" "$1"); then
    fail "a placeholder contact is shipped: $hits"
  fi
}

# The ZIP: the program, three texts for Notepad and the relink kit.
zip=$(echo build/windows/packages/whois-*-windows-*.zip)
top=$(basename "$zip" .zip)
diff <(python3 -m zipfile -l "$zip" | awk 'NR > 1 {print $1}' | grep -v "^$top/relink/" | sort) \
  <(printf '%s\n' "$top/LICENSE.txt" "$top/README.txt" "$top/THIRD-PARTY-NOTICES.txt" "$top/whois.exe") ||
  fail "unexpected ZIP contents"
python3 -m zipfile -e "$zip" "$work"
no_placeholder_contact "$work/$top"
for text in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt relink/RELINK.txt; do
  # Every line ends in CR LF; plain ASCII reads alike in every Notepad (the
  # notice quotes Debian's copyright files, which are UTF-8).
  [ "$(grep -c $'\r$' "$work/$top/$text")" = "$(wc -l <"$work/$top/$text")" ] || fail "$text: not CR LF"
  if [ "$text" = THIRD-PARTY-NOTICES.txt ]; then
    iconv -f UTF-8 -t UTF-8 "$work/$top/$text" >/dev/null || fail "$text: not UTF-8"
  else
    ! LC_ALL=C grep -q '[^[:print:][:space:]]' "$work/$top/$text" || fail "$text: not ASCII"
  fi
done

# Every licence of what is linked in, each from its Debian copyright file,
# and the full texts they refer to.
notice_has() { # file, then the Debian packages and licence texts it must hold
  local file=$1 part
  shift
  ! grep -q '^MISSING: ' "$file" || fail "$file: $(grep -m1 '^MISSING: ' "$file")"
  for part in "$@"; do
    grep -qF -e "(Debian package $part " -e "($part)" "$file" || fail "$file: no section for $part"
  done
}
notice_has "$work/$top/THIRD-PARTY-NOTICES.txt" libidn2-0 libunistring2 nlohmann-json3-dev mingw-w64-common \
  gcc-mingw-w64-base LGPL-3 GPL-3 GPL-2

# The relink kit links whois.exe again from the program's object code and
# the same libidn2, and that program runs like the one shipped.
kit="$work/$top/relink"
ls "$kit"/libidn2-source/libidn2_*.orig.tar.gz "$kit"/libidn2-source/libidn2_*.dsc >/dev/null ||
  fail "the relink kit lacks the libidn2 source"
idn2=$(sed -n 's/^WHOIS_LIBIDN2_PREFIX:PATH=//p' build/windows/CMakeCache.txt)/lib/libidn2.a
relink=$(tr -d '\r' <"$kit/RELINK.txt" | sed -n 's|^    \(x86_64-w64-mingw32-g++.*\) LIBIDN2/lib/.libs/libidn2.a$|\1|p')
[ -n "$relink" ] || fail "RELINK.txt: no link command"
(cd "$kit" && $relink "$idn2") || fail "the relink command failed"
# Its other steps as written: the sources unpack with Debian's changes, and
# the stripped program is the size of the one shipped.
(cd "$kit" && dpkg-source -x libidn2-source/libidn2_*.dsc libidn2 >"$work/unpack.log" 2>&1 && [ -x libidn2/configure ]) ||
  { cat "$work/unpack.log"; fail "RELINK.txt: the libidn2 sources do not unpack as it says"; }
strip_cmd=$(tr -d '\r' <"$kit/RELINK.txt" | sed -n 's|^    \(x86_64-w64-mingw32-strip whois.exe\)$|\1|p')
[ -n "$strip_cmd" ] || fail "RELINK.txt: no strip command"
(cd "$kit" && $strip_cmd) || fail "the strip command failed"
shipped_size=$(stat -c %s "$work/$top/whois.exe") relinked_size=$(stat -c %s "$kit/whois.exe")
((relinked_size * 100 <= shipped_size * 105 && relinked_size * 100 >= shipped_size * 95)) ||
  fail "the relinked, stripped whois.exe has $relinked_size bytes, the shipped one $shipped_size"
exe="$work/$top/whois.exe"
# Version information (type 16) and a manifest (type 24) among the resources.
resources=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/Resource Directory section/,/^$/p')
grep -q 'Entry: ID: 0x000010,' <<<"$resources" || fail "whois.exe has no version information"
grep -q 'Entry: ID: 0x000018,' <<<"$resources" || fail "whois.exe has no manifest"
version=$(strings -el "$exe")
for field in ProductName FileVersion FileDescription LegalCopyright; do
  grep -qx "$field" <<<"$version" || fail "whois.exe: no $field"
done
grep -q '<longPathAware[^>]*>true</longPathAware>' "$exe" || fail "whois.exe: not long path aware"
grep -q '<supportedOS Id=' "$exe" || fail "whois.exe: no supported OS versions"

# The .tar.gz: its notice, and a binary that starts on the oldest glibc the
# packages promise (README.md): no symbol of a newer version, and the C++
# runtime linked in, so no libstdc++ version is needed at all.
glibc_min=2.35
tar -xzf build/release/packages/whois-*-linux-*.tar.gz -C "$work"
linux_top=$(echo "$work"/whois-*-linux-*)
notice_has "$linux_top/share/doc/whois/THIRD-PARTY-NOTICES" nlohmann-json3-dev libstdc++6 GPL-3
linux_bin="$linux_top/bin/whois"
newest=$(objdump -T "$linux_bin" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n1)
[ "$(printf '%s\n' "$newest" "$glibc_min" | sort -V | tail -n1)" = "$glibc_min" ] ||
  fail "bin/whois needs glibc $newest: $(objdump -T "$linux_bin" | grep "GLIBC_$newest" | awk '{print $NF}' | xargs)"
! objdump -T "$linux_bin" | grep -qE 'GLIBCXX_|CXXABI_' || fail "bin/whois needs a libstdc++"
needed=$(readelf -d "$linux_bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | xargs)
[ "$needed" = "ld-linux-x86-64.so.2 libc.so.6" ] || fail "bin/whois needs more than the C library: $needed"

# The .deb: its own name, alternatives for whois, lintian clean.
deb=$(echo build/release/packages/whois-lookup_*_amd64.deb)
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/deb-files"
for file in ./usr/bin/whois-lookup ./usr/share/man/man1/whois-lookup.1.gz ./usr/share/doc/whois-lookup/copyright; do
  grep -qx "$file" "$work/deb-files" || fail "the .deb lacks $file"
done
! grep -qE '^\./usr/(bin/whois|share/man/man1/whois\.1\.gz)$' "$work/deb-files" || fail "the .deb owns whois itself"
# "man whois-lookup" documents the command of that name.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/whois-lookup.1.gz | zcat >"$work/whois-lookup.1"
[[ $(sed -n '/^\.SH NAME$/{n;p;}' "$work/whois-lookup.1") == 'whois\-lookup \- '* ]] ||
  fail "man whois-lookup names another command"
lintian --fail-on error,warning "$deb"
# The libraries opened at run time: Depends asks for the versions the code
# needs, no newer (Ubuntu 22.04 has libcurl 7.81) and no older.
python3 packaging/debian/library_floor.py . "$(dpkg-deb -f "$deb" Depends)" || fail "the .deb's Depends are wrong"
# Its users' README, not the one about building whois; it names the
# command as this package installs it.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/whois-lookup/README >"$work/deb-readme"
grep -q '^    whois-lookup example\.com$' "$work/deb-readme" && ! grep -qi 'cmake' "$work/deb-readme" ||
  fail "the .deb's README is not its users' one"
! grep -qxE '\./usr/share/doc/whois-lookup/README\.md' "$work/deb-files" || fail "the .deb ships README.md"
# No placeholder contact in the .deb, its fields or what --version says.
mkdir "$work/deb-root"
dpkg-deb -x "$deb" "$work/deb-root"
no_placeholder_contact "$work/deb-root"
no_placeholder_contact "$linux_top"
! dpkg-deb -f "$deb" | grep -E "$placeholder" || fail "the .deb's fields name a placeholder domain"
! "$linux_bin" --version 2>&1 | grep -E "$placeholder" || fail "--version names a placeholder domain"
# Each alternating-font request of the manual ends at its punctuation: a
# sentence after it would run together ("--json.Theanswer").
! grep -nE '^\.(BR|RB|BI|IB|IR|RI) .* \. +[A-Z][a-z]* +[a-z]' man/whois.1 || fail "man/whois.1: words after .BR-style punctuation"

# Installed in a throwaway root: with no other whois, the alternative links
# whois and its manual page to ours; beside another package's real
# /usr/bin/whois, that file stays as it is; removal takes the links away.
root="$work/root"
mkdir -p "$root"/var/lib/dpkg/{info,updates,alternatives} "$root/etc/alternatives"
touch "$root/var/lib/dpkg/status"
dpkg_root() {
  dpkg --root="$root" --force-script-chrootless --force-not-root --force-depends "$@" >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log"; fail "dpkg $* failed"; }
}
dpkg_root -i "$deb"
[ "$(readlink "$root/usr/bin/whois")" = /etc/alternatives/whois ] &&
  [ "$(readlink "$root/etc/alternatives/whois")" = /usr/bin/whois-lookup ] || fail "no whois alternative"
[ "$(readlink "$root/etc/alternatives/whois.1.gz")" = /usr/share/man/man1/whois-lookup.1.gz ] ||
  fail "no whois.1.gz alternative"
dpkg_root -r whois-lookup
[ ! -e "$root/usr/bin/whois" ] && [ ! -L "$root/usr/bin/whois" ] || fail "whois left behind"

other="$work/other"
mkdir -p "$other/DEBIAN" "$other/usr/bin"
printf 'Package: other-whois\nVersion: 1\nArchitecture: all\nMaintainer: Nobody <nobody@example.org>\nDescription: stand-in\n' \
  >"$other/DEBIAN/control"
printf '#!/bin/sh\necho other\n' >"$other/usr/bin/whois"
chmod 755 "$other/usr/bin/whois"
dpkg-deb --root-owner-group -b "$other" "$work/other.deb" >/dev/null
dpkg_root -i "$work/other.deb"
dpkg_root -i "$deb"
[ -f "$root/usr/bin/whois" ] && [ ! -L "$root/usr/bin/whois" ] || fail "the other whois was replaced"
[ -x "$root/usr/bin/whois-lookup" ] || fail "whois-lookup missing beside the other whois"

# Same bytes from the Linux binary and from whois.exe.
wineserver -p </dev/null >/dev/null 2>&1 || true # status 2: one is running already
timeout 300 wine "$exe" --version </dev/null >/dev/null 2>&1
cmp <(timeout 300 wine "$exe" --version 2>&1 </dev/null) <(timeout 300 wine "$kit/whois.exe" --version 2>&1 </dev/null) ||
  fail "the relinked whois.exe differs"
timeout 300 python3 tests/e2e/package_lookup.py \
  --whois "$linux_bin" \
  --whois "cmake/wine-run.sh $exe"
echo "packages checked"
