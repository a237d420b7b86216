#!/usr/bin/env bash
# The saved index on a tree: a question asked from a new index, from a fresh one, after a
# file was touched (the same bytes), after it was edited, each timed with its peak memory,
# and each output compared with a run without the index. The tree is copied first (to a
# temporary directory removed at the end), since the file is touched and edited.
#   bench/index_bench.sh TREE [EDITED_FILE] [corvane-graph options...]
# Defaults: kernel/kthread.c, --jobs=6 --callers=wake_up_process --depth=1. The run from a
# fresh index is repeated RUNS times (5), with the medians after; the machine's load is said
# before and after.
set -euo pipefail
graph=${CORVANE_GRAPH:-$(pwd)/build/default/corvane-graph}
tree=$(realpath "$1")
edited=${2:-kernel/kthread.c}
shift $(($# < 2 ? $# : 2))
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(--jobs=6 --callers=wake_up_process --depth=1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$tree" "$work/tree"
cd "$work/tree"
"$graph" "${options[@]}" . >"$work/plain" 2>/dev/null || true
run() {  # label
  /usr/bin/time -f "%e %M" -o "$work/time" "$graph" --index="$work/saved.idx" "${options[@]}" . \
    >"$work/out" 2>/dev/null || true
  read -r wall kb <"$work/time"
  same=same; cmp -s "$work/plain" "$work/out" || same=DIFFERS
  printf '%-40s %8.2f s %8d MB  %s\n' "$1" "$wall" $((kb / 1024)) "$same"
  echo "$wall $kb" >>"$work/runs"
}
echo "load: $(uptime | sed 's/.*load average: //')"
run "writing a new index"
: >"$work/runs"
for i in $(seq "${RUNS:-5}"); do run "from a fresh index ($i)"; done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-40s %8.2f s %8d MB\n' "from a fresh index: medians" \
  "$(cut -d' ' -f1 "$work/runs" | median)" $(($(cut -d' ' -f2 "$work/runs" | median) / 1024))
touch "$edited"
run "after touching $edited"
run "again"
echo '/* edited */' >>"$edited"
"$graph" "${options[@]}" . >"$work/plain" 2>/dev/null || true
run "after an edit of $edited"
run "again"
printf '%-40s %8d MB\n' "the index on disk" $(($(wc -c <"$work/saved.idx") / 1000000))
echo "load: $(uptime | sed 's/.*load average: //')"
