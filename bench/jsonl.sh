#!/usr/bin/env bash
# Writes the graph of every .c file of the Linux tree as JSON and as JSON Lines, alternating,
# and reads each back the way a script would: wall time and peak memory (GNU time) of each,
# and the size of each output.
#   write       corvane-graph --format json / --format jsonl, to a file (medians of RUNS)
#   summary     jq .summary of the JSON; the last line of the JSON Lines through jq
#   calls       the calls counted by a Python script: json.load of the document; a loop
#               over the lines with json.loads
# Usage: bench/jsonl.sh [SOURCE_ROOT] [BUILD_DIR] [RUNS]   (defaults: /work/corpus/linux-source-6.1
# or $CORVANE_CORPUS/linux-source-6.1; build/default; 3). Needs /usr/bin/time, jq and python3.
set -euo pipefail
root=$(realpath "${1:-${CORVANE_CORPUS:+$CORVANE_CORPUS/linux-source-6.1}}")
build=$(realpath "${2:-build/default}")
runs=${3:-3}
graph=$build/corvane-graph
work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-jsonl-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$root"
find . -name '*.c' -type f | sed 's|^\./||' | LC_ALL=C sort >"$work/all.list"

# Prints "seconds peak_MB" of the command given as arguments, its output to $work/out.
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/out" 2>/dev/null
  awk '{ printf "%.2f %.1f\n", $1, $2 / 1024 }' "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/json.times"
: >"$work/jsonl.times"
for _ in $(seq "$runs"); do
  for format in json jsonl; do
    measure "$graph" --format="$format" --warn=none --files-from "$work/all.list" \
      >>"$work/$format.times"
    mv "$work/out" "$work/g.$format"
  done
done
count_json='import json, sys
print(sum(len(f["calls"]) for f in json.load(open(sys.argv[1]))["functions"]))'
count_lines='import json, sys
n = 0
for line in open(sys.argv[1]):
    n += json.loads(line)["type"] == "call"
print(n)'
echo "files: $(wc -l <"$work/all.list"), runs: $runs (write: medians)"
echo
echo "| step | JSON s | JSON peak MB | JSON Lines s | JSON Lines peak MB |"
echo "|---|---:|---:|---:|---:|"
row() {
  printf '| %s | %s | %s | %s | %s |\n' "$1" $2 $3
}
row write "$(cut -d' ' -f1 "$work/json.times" | median) $(cut -d' ' -f2 "$work/json.times" | median)" \
  "$(cut -d' ' -f1 "$work/jsonl.times" | median) $(cut -d' ' -f2 "$work/jsonl.times" | median)"
row "summary (jq)" "$(measure jq -c .summary "$work/g.json")" \
  "$(measure sh -c 'tail -n 1 "$1" | jq -c .' sh "$work/g.jsonl")"
row "calls (python)" "$(measure python3 -c "$count_json" "$work/g.json")" \
  "$(measure python3 -c "$count_lines" "$work/g.jsonl")"
echo
printf 'output MB: JSON %.1f, JSON Lines %.1f\n' "$(($(stat -c %s "$work/g.json") / 1000))e-3" \
  "$(($(stat -c %s "$work/g.jsonl") / 1000))e-3"
