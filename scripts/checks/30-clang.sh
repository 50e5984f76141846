#!/usr/bin/env bash
# The clang build must stay warning-free too; its tests run as well.
set -euo pipefail
cmake --preset clang >/dev/null
cmake --build --preset clang
ctest --preset clang
