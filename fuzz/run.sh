#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time from its seed corpus.
# Usage: fuzz/run.sh [SECONDS]   (default: $FUZZ_SECONDS or 60, per target)
# Exits non-zero when a target crashes, leaks, hangs or runs out of memory; the input that
# did it is left in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-60}}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=build/fuzz/work
mkdir -p "$work" build/fuzz/artifacts
status=0
# The scanner is seeded from the test fixtures and the examples; the graph, its writers and
# the page's data and the C reader from fuzz/corpus (the writers and the reader from the
# examples and fixtures too).
declare -A seeds=([scan]="tests/data/scan examples/calc examples/limits" [graph]="fuzz/corpus/graph"
  [graph_writers]="fuzz/corpus/graph_writers examples/calc tests/data/scan"
  [page_data]="fuzz/corpus/page_data" [reader]="fuzz/corpus/reader examples/calc tests/e2e/inputs/reader")
targets=(scan graph graph_writers page_data reader)
for target in "${targets[@]}"; do
  # New inputs go to a corpus of the build's own; the seed directories stay as they are.
  mkdir -p "$work/$target"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=("-dict=fuzz/$target.dict")
  echo "fuzzing $target for $seconds s" >&2
  if ! "build/fuzz/fuzz/${target}_fuzz" "${dict[@]}" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
      -artifact_prefix="build/fuzz/artifacts/$target-" "$work/$target" ${seeds[$target]} \
      2>"$work/$target.log"; then
    tail -n 60 "$work/$target.log" >&2
    echo "fuzz/run.sh: $target failed; see build/fuzz/artifacts/ and $work/$target.log" >&2
    status=1
  else
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units)' "$work/$target.log" >&2 || true
  fi
done
exit "$status"
