#!/usr/bin/env bash
# Benchmarks: builds the release binary and the micro-benchmarks, then
# measures the relay against a raw socket copy on loopback. Extra arguments
# go to bench/bench.py (e.g. --runs 9, --no-record).
# Needs: netcat-openbsd, time, libbenchmark-dev (Debian packages).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DWHOIS_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench --target classify_bench >/dev/null
exec python3 bench/bench.py --whois build/release/whois --classify-bench build/bench/bench/classify_bench "$@"
