#!/usr/bin/env bash
# Release packages: the Linux .tar.gz and .deb, the Windows ZIP. whois.exe
# from the ZIP (under Wine) and the Linux binary from the .tar.gz must write
# the same bytes for the same lookup. Runs after the native and Windows checks.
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
tar -xzf build/release/packages/whois-*-linux-*.tar.gz -C "$work"
python3 -m zipfile -e build/windows/packages/whois-*-windows-*.zip "$work"
dpkg-deb -c build/release/packages/whois_*.deb | grep -q './usr/share/man/man1/whois.1'

wineserver -p </dev/null >/dev/null 2>&1 || true # status 2: one is running already
timeout 300 wine "$work"/whois-*-windows-*/whois.exe --version </dev/null >/dev/null 2>&1
timeout 300 python3 tests/e2e/package_lookup.py \
  --whois "$(echo "$work"/whois-*-linux-*/bin/whois)" \
  --whois "cmake/wine-run.sh $(echo "$work"/whois-*-windows-*/whois.exe)"
