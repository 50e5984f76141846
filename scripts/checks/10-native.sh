#!/usr/bin/env bash
# Release build with g++, its unit and end-to-end tests.
set -euo pipefail
cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release
