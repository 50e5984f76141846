#!/usr/bin/env bash
# Benchmarks: builds the release binary and the micro-benchmarks, then
# measures the relay against a raw socket copy (nc) on loopback, to
# /dev/null, to a pipe and to a file on tmpfs. The output bytes are checked
# against the binary of the previous benchmark run (kept in build/bench/);
# pass --previous BINARY to compare with another build. Other arguments go
# to bench/bench.py (e.g. --runs 15, --no-record; --micro-only for the
# in-process figures alone, the relay with and without -H and the terminal
# filter among them), then bench/pty_bench.py (the relay into a raw and a
# cooked pty beside nc and cat). Not part of the checks: the figures depend
# on the machine and its load.
# Needs: netcat-openbsd, time, libbenchmark-dev (Debian packages).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DWHOIS_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench --target classify_bench relay_bench terminal_bench >/dev/null

previous=()
if [[ " $* " != *" --previous "* && -x build/bench/whois-previous ]]; then
  previous=(--previous build/bench/whois-previous)
fi
python3 bench/bench.py --whois build/release/whois \
  --micro-bench build/bench/bench/classify_bench --micro-bench build/bench/bench/relay_bench \
  --micro-bench build/bench/bench/terminal_bench \
  "${previous[@]}" "$@"
if [[ " $* " != *" --micro-only "* ]]; then
  # Into a raw and a cooked terminal, beside nc and cat; adds its section to latest.md.
  pty_args=()
  if [[ " $* " == *" --no-record "* ]]; then pty_args=(--no-record); fi
  python3 bench/pty_bench.py --whois build/release/whois "${pty_args[@]}"
  cp build/release/whois build/bench/whois-previous
fi
