#!/usr/bin/env bash
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug
