#!/usr/bin/env bash
# Times corvane-graph's overviews (--group) on the Linux 6.1 corpus made by corpus.sh, and
# Graphviz's dot rendering them to SVG:
#   the program over every .c file and over fs/ and kernel/'s, by file, by directory and
#   by directory to two names and to one: wall time (the median of RUNS), peak memory,
#   groups and edges;
#   dot -Tsvg of the overviews small enough to lay out within LIMIT seconds.
# With --picture it also draws doc/kernel-time-overview.svg, kernel/time by file.
# Usage: bench/overview.sh [--picture] [CORPUS_DIR] [BUILD_DIR]   (defaults: $CORVANE_CORPUS
# or ~/.cache/corvane-corpus; build/default); RUNS (default 3) and LIMIT (default 120).
set -euo pipefail
picture=no
if [ "${1:-}" = --picture ]; then
  picture=yes
  shift
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
corpus=${1:-${CORVANE_CORPUS:-$HOME/.cache/corvane-corpus}}
build=$(cd "${2:-$repo/build/default}" && pwd)
runs=${RUNS:-3}
limit=${LIMIT:-120}
root=$corpus/linux-source-6.1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$root"
find . -name '*.c' -type f | sed 's|^\./||' | LC_ALL=C sort >"$scratch/all.list"
find fs kernel -name '*.c' -type f | LC_ALL=C sort >"$scratch/fskernel.list"

# timed OUT COMMAND...: runs COMMAND with standard output to OUT; prints "SECONDS KB" and
# fails as COMMAND does.
timed() {
  local out=$1 status=0
  shift
  /usr/bin/time -f '%e %M' -o "$scratch/time" "$@" >"$out" 2>/dev/null || status=$?
  tail -n 1 "$scratch/time"
  return $status
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "| input | --group | groups | edges | DOT KB | corvane-graph s | peak MB | dot -Tsvg s |"
echo "|---|---|---:|---:|---:|---:|---:|---:|"
for input in all fskernel; do
  for group in file dir dir:2 dir:1; do
    dot_file=$scratch/$input-${group/:/}.dot
    for _ in $(seq "$runs"); do
      timed "$dot_file" "$build/corvane-graph" --group="$group" --files-from "$scratch/$input.list"
    done >"$scratch/times"
    seconds=$(cut -d' ' -f1 "$scratch/times" | median)
    peak=$(cut -d' ' -f2 "$scratch/times" | median)
    groups=$(grep -c 'label=".*\\n[0-9]* function' "$dot_file" || true)
    edges=$(grep -c -- ' -> ' "$dot_file" || true)
    size=$(( $(wc -c <"$dot_file") / 1024 ))
    # dot lays out a few thousand edges in seconds, and takes hours at a few hundred thousand.
    if [ "$edges" -le 20000 ]; then
      if render=$(timed /dev/null timeout "$limit" dot -Tsvg "$dot_file"); then
        render=${render% *}
      else
        render="over $limit"
      fi
    else
      render="not tried"
    fi
    label=$([ $input = all ] && echo "every .c file" || echo "fs/ and kernel/")
    printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$label" "$group" "$groups" "$edges" \
      "$size" "$seconds" "$(( peak / 1024 ))" "$render"
  done
done
if [ $picture = yes ]; then
  "$build/corvane-graph" --group=file kernel/time 2>/dev/null | dot -Tsvg \
    >"$repo/doc/kernel-time-overview.svg"
  echo "wrote doc/kernel-time-overview.svg" >&2
fi
