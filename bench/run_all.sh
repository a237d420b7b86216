#!/usr/bin/env bash
# Runs every benchmark of Corvane: the Google Benchmarks of the scan and of the graph, the
# comparison with GNU cflow and cat (bench/peer.py) on the fs/ and kernel/ trees and on the
# whole Linux tree, the whole tree at several thread counts against cat (bench/threads.py),
# the printing rate (bench/printing.py) and the growth check
# (bench/scaling.py).
# Usage: bench/run_all.sh [CORPUS_DIR]   (default: $CORVANE_CORPUS or ~/.cache/corvane-corpus)
# The corpus comes from bench/corpus.sh; the build from `cmake --preset default && cmake
# --build --preset default` (this script builds it when the binaries are missing).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
corpus=${1:-${CORVANE_CORPUS:-$HOME/.cache/corvane-corpus}}
build=$root/build/default

if [ ! -x "$build/corvane" ] || [ ! -x "$build/bench/scan_bench" ]; then
  (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default >/dev/null)
fi
if [ ! -f "$corpus/large.list" ]; then
  echo "run_all.sh: no corpus in $corpus; run bench/corpus.sh $corpus first" >&2
  exit 1
fi

echo "== Google Benchmarks: the scan, pass by pass, of one 64 KiB source and of 8 MB of the tree"
CORVANE_CORPUS=$corpus "$build/bench/scan_bench" --benchmark_min_time=0.2
echo
echo "== Google Benchmarks: reading, linking and printing a generated call graph"
"$build/bench/graph_bench" --benchmark_min_time=0.2
if [ -x "$build/bench/graph_model_bench" ]; then
  echo
  echo "== Google Benchmarks: corvane-graph binding calls of a name defined in every file"
  "$build/bench/graph_model_bench" --benchmark_min_time=0.2
  echo
  echo "== corvane-graph on 10,000 to 80,000 files that all define the same name"
  "$here/binding.py" --runs 3
fi
echo
echo "== Corvane, cflow and cat on fs/ and kernel/ (K = 4 and 8)"
"$here/peer.py" --corpus "$corpus" --size medium --depths 4 8 --runs 3
echo
echo "== Corvane and cat on the whole tree (corvane -n 3)"
"$here/peer.py" --corpus "$corpus" --size large --depths 2 --no-cflow --runs 5
echo
echo "== Corvane at 1, 2, 4, 8 and 15 threads and cat on the whole tree (corvane -n 3)"
"$here/threads.py" --corpus "$corpus" --size large --depth 2 --threads 1 2 4 8 15 --runs 5
echo
echo "== Printing: forests of millions of lines from fs/ and kernel/, to a file"
"$here/printing.py" --corpus "$corpus" --size medium --nests 8 12 16
echo
echo "== Growth with the input, 2 MB to 128 MB"
"$here/scaling.py" --corpus "$corpus"
