#!/usr/bin/env bash
# Release build with g++, its unit and end-to-end tests, and the Linux
# binary on a real terminal (a private tmux server).
set -euo pipefail
cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release
timeout 300 python3 tests/console/screen_check.py --linux build/release/whois
