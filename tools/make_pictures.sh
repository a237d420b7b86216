#!/bin/sh
# Draws the pictures of the README with the built corvane-graph and Graphviz's dot:
# doc/calc-graph.svg, the call graph of examples/calc with one cluster per file.
# Usage: tools/make_pictures.sh [BUILD_DIR]   (default: build/default)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build/default}
case $build in /*) ;; *) build=$root/$build ;; esac
graph=$build/corvane-graph
[ -x "$graph" ] || { echo "make_pictures.sh: build corvane-graph first ($graph)" >&2; exit 1; }
# Run from examples/ so that the labels show calc/main.c, not a path of this machine.
(cd examples && "$graph" --format dot --clusters calc) | dot -Tsvg > doc/calc-graph.svg.new
mv doc/calc-graph.svg.new doc/calc-graph.svg
echo "wrote doc/calc-graph.svg" >&2
