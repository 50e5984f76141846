#!/usr/bin/env bash
# Release packages: the Linux .tar.gz and .deb, the Windows ZIP. Checks what
# each holds, the .deb with lintian and in a throwaway dpkg root beside a
# stand-in for another package's /usr/bin/whois, and that whois.exe from the
# ZIP (under Wine) and the Linux binary from the .tar.gz write the same bytes
# for the same lookup. Runs after the native and Windows checks.
set -euo pipefail
cmake --preset release >/dev/null
cmake --build --preset release
cpack --preset release
cmake --preset windows >/dev/null
cmake --build --preset windows
cpack --preset windows

work="$(mktemp -d)"
export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

# The ZIP: the program and two texts for Notepad, nothing else.
zip=$(echo build/windows/packages/whois-*-windows-*.zip)
top=$(basename "$zip" .zip)
diff <(python3 -m zipfile -l "$zip" | awk 'NR > 1 {print $1}' | sort) \
  <(printf '%s\n' "$top/LICENSE.txt" "$top/README.txt" "$top/whois.exe") ||
  fail "unexpected ZIP contents"
python3 -m zipfile -e "$zip" "$work"
for text in README.txt LICENSE.txt; do
  # Every line ends in CR LF; plain ASCII reads alike in every Notepad.
  [ "$(grep -c $'\r$' "$work/$top/$text")" = "$(wc -l <"$work/$top/$text")" ] || fail "$text: not CR LF"
  ! LC_ALL=C grep -q '[^[:print:][:space:]]' "$work/$top/$text" || fail "$text: not ASCII"
done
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

# The .deb: its own name, alternatives for whois, lintian clean.
deb=$(echo build/release/packages/whois-lookup_*_amd64.deb)
dpkg-deb -c "$deb" | awk '{print $6}' >"$work/deb-files"
for file in ./usr/bin/whois-lookup ./usr/share/man/man1/whois-lookup.1.gz ./usr/share/doc/whois-lookup/copyright; do
  grep -qx "$file" "$work/deb-files" || fail "the .deb lacks $file"
done
! grep -qE '^\./usr/(bin/whois|share/man/man1/whois\.1\.gz)$' "$work/deb-files" || fail "the .deb owns whois itself"
lintian --fail-on error,warning "$deb"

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
tar -xzf build/release/packages/whois-*-linux-*.tar.gz -C "$work"
wineserver -p </dev/null >/dev/null 2>&1 || true # status 2: one is running already
timeout 300 wine "$exe" --version </dev/null >/dev/null 2>&1
timeout 300 python3 tests/e2e/package_lookup.py \
  --whois "$(echo "$work"/whois-*-linux-*/bin/whois)" \
  --whois "cmake/wine-run.sh $exe"
echo "packages checked"
