#!/usr/bin/env bash
# The Windows build (mingw-w64), its unit and end-to-end tests under Wine,
# and whois.exe on a real console (Wine's, drawn on a private tmux terminal)
# beside the Linux binary.
set -euo pipefail
cmake --preset windows >/dev/null
cmake --build --preset windows

# Statically linked: only DLLs that every Windows has.
for dll in $(x86_64-w64-mingw32-objdump -p build/windows/whois.exe | awk '/DLL Name:/ {print tolower($3)}'); do
  case $dll in
    kernel32.dll | msvcrt.dll | ws2_32.dll | shell32.dll | advapi32.dll | winhttp.dll) ;;
    *) echo "whois.exe needs $dll"; exit 1 ;;
  esac
done

# One persistent wineserver for the whole run, its streams detached so that
# it never holds a test's pipe open; the first run creates the prefix.
export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -p </dev/null >/dev/null 2>&1 || true # status 2: one is running already
timeout 300 wine build/windows/whois.exe --version </dev/null >/dev/null 2>&1
# Under load Wine now and then fails to start a program at all (no output,
# a failure within milliseconds); a test that fails so is run once more, and
# a real fault fails both times.
timeout 1200 ctest --preset windows --repeat until-pass:2

# The screen a console user sees; the Linux binary draws the same answers.
cmake --preset release >/dev/null
cmake --build --preset release --target whois
timeout 600 python3 tests/console/screen_check.py --exe build/windows/whois.exe \
  --cells build/windows/tests/console_cells.exe --linux build/release/whois
