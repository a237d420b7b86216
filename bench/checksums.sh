#!/usr/bin/env bash
# Prints the sha256 of the outputs the benchmarks check, on the Linux 6.1 corpus made by
# corpus.sh, so that a change can show they stay the same:
#   corvane -n 3 and -n 5 over the whole tree (large.list), -n 5 and -n 9 over fs/ and
#   kernel/ (medium.list), standard output and standard error each;
#   corvane-graph --format json over every .c file, and its tree of fs/ and kernel/'s .c
#   files, as bench/graph_peer.py runs them.
# Usage: bench/checksums.sh [CORPUS_DIR] [BUILD_DIR]   (defaults: $CORVANE_CORPUS or
# ~/.cache/corvane-corpus; build/default)
set -euo pipefail
corpus=${1:-${CORVANE_CORPUS:-$HOME/.cache/corvane-corpus}}
build=$(cd "${2:-build/default}" && pwd)
root=$corpus/linux-source-6.1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$root"
find . -name '*.c' -type f | sed 's|^\./||' | LC_ALL=C sort >"$scratch/all.list"
find fs kernel -name '*.c' -type f | LC_ALL=C sort >"$scratch/fskernel.list"
sum() { sha256sum "$1" | cut -c1-16; }
for run in "large 3" "large 5" "medium 5" "medium 9"; do
  set -- $run
  mapfile -t files <"$corpus/$1.list"
  TMP=$scratch "$build/corvane" -n "$2" "${files[@]}" >"$scratch/out" 2>"$scratch/err" || true
  printf 'corvane -n %s %-6s stdout %s stderr %s\n' "$2" "$1" "$(sum "$scratch/out")" "$(sum "$scratch/err")"
done
"$build/corvane-graph" --format json --files-from "$scratch/all.list" >"$scratch/out" 2>/dev/null
printf 'corvane-graph json, every .c file  %s\n' "$(sum "$scratch/out")"
"$build/corvane-graph" --files-from "$scratch/fskernel.list" >"$scratch/out" 2>/dev/null
printf 'corvane-graph tree, fs/ and kernel/ %s\n' "$(sum "$scratch/out")"
