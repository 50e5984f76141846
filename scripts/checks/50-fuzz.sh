#!/usr/bin/env bash
# Every libFuzzer target for a bounded time (FUZZ_SECONDS each, 20 by
# default), starting from its seed corpus in fuzz/corpus/<target>/, under
# AddressSanitizer and UndefinedBehaviorSanitizer. A crash, a leak, a
# sanitizer report or a broken invariant fails the check; the input that
# caused it is left in build/fuzz/artifacts/ and should join the corpus
# once fixed. New inputs found on the way go to a scratch directory, not
# into the repository.
set -euo pipefail
seconds=${FUZZ_SECONDS:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
work=build/fuzz/work
artifacts=build/fuzz/artifacts
rm -rf "$work"
mkdir -p "$work" "$artifacts"
failed=()
for dir in fuzz/corpus/*/; do
  t=$(basename "$dir")
  mkdir -p "$work/$t"
  echo "fuzz_$t: ${seconds}s"
  # stderr of the target itself (usage texts) is closed; libFuzzer and the
  # sanitizers still report on their own copy of it.
  if ! "build/fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
        -rss_limit_mb=2048 -close_fd_mask=2 -print_final_stats=0 \
        -artifact_prefix="$artifacts/$t-" "$work/$t" "$dir" >"$work/$t.log" 2>&1; then
    tail -n 40 "$work/$t.log"
    failed+=("$t")
  else
    grep -E '^Done' "$work/$t.log" || true
  fi
done
if ((${#failed[@]})); then
  echo "fuzz findings in: ${failed[*]} (inputs in $artifacts/)"
  exit 1
fi
