#!/bin/bash
# Runs every fuzz target of a libFuzzer build for a bounded time, from its
# seed corpus, under ASan and UBSan; any finding fails the run.
#   scripts/fuzz.sh BUILD-DIR SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
seconds=$2
targets=$(sed -n 's/^set(FUZZ_TARGETS \(.*\))$/\1/p' tests/fuzz/CMakeLists.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in $targets; do
  mkdir -p "$work/$t"
  echo "fuzzing $t for $seconds s"
  if ! "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/" \
      "$work/$t" "$PWD/tests/fuzz/corpus/$t" >"$work/$t.log" 2>&1; then
    tail -n 60 "$work/$t.log"
    for a in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -e "$a" ] && { echo "finding: $(basename "$a")"; head -c 640 "$a" | od -A d -t x1z; }
    done
    echo "fuzzing $t: FAILED"
    exit 1
  fi
  grep -E '^(stat::number_of_executed_units|Done )' "$work/$t.log" || true
  echo "fuzzing $t: no finding in $seconds s"
done
