#!/usr/bin/env bash
# Measures the peak resident memory of corvane runs on generated inputs, to show that it
# follows the size of the call graph and not the total size of the inputs:
#   inputs   N files of 60 KB each (a few lines of code in a long comment), one definition
#            and one call per file: the inputs grow, the graph stays small
#   graph    F files of 1,000 definitions each, every one calling the next: the graph grows
# Usage: bench/memory.sh [CORVANE]   (default: $CORVANE or build/default/corvane)
# Needs /usr/bin/time (GNU time) or python3.
set -euo pipefail
cd "$(dirname "$0")/.."
corvane=$(realpath "${1:-${CORVANE:-build/default/corvane}}")
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-memory-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# Prints the peak resident set size in KiB of the command given as arguments.
peak_kib() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true
    cat "$work/rss"
  else
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
  fi
}

# One 60 KB padding comment, then the file's own definition.
awk 'BEGIN { printf "/*"; for (i = 0; i < 1000; i++) printf "%058d\n", i; print "*/" }' >pad.txt
mkdir inputs
for ((n = 0; n < 2000; n++)); do
  { cat pad.txt; printf 'void f%d(void) { g%d(); }\n' $n $n; } >inputs/$n.c
done
mkdir graph
for ((f = 0; f < 40; f++)); do
  awk -v f=$f 'BEGIN { for (j = 0; j < 1000; j++)
    printf "void d%d_%d(void) { d%d_%d(); }\n", f, j, f, j + 1 }' >graph/$f.c
done

megabytes() { cat "$@" | wc -c | awk '{ printf "%.1f", $1 / 1000000 }'; }

printf '%-8s %6s %10s %12s %10s\n' case files "input MB" definitions "peak KiB"
for n in 20 200 2000; do
  files=(inputs/*.c)
  files=("${files[@]:0:n}")
  printf '%-8s %6d %10s %12d %10s\n' inputs $n "$(megabytes "${files[@]}")" $n \
    "$(peak_kib "$corvane" "${files[@]}")"
done
for f in 5 10 20 40; do
  files=()
  for ((i = 0; i < f; i++)); do files+=(graph/$i.c); done
  printf '%-8s %6d %10s %12d %10s\n' graph $f "$(megabytes "${files[@]}")" $((f * 1000)) \
    "$(peak_kib "$corvane" "${files[@]}")"
done
