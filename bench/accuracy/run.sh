#!/bin/sh
# corvane-graph's accuracy against clang on lua, zlib and redis: see bench/README.md.
# Usage: bench/accuracy/run.sh [WORKDIR] [--binary PATH] [--bases lua,zlib] [--sources DIR]...
exec python3 "$(dirname "$0")/accuracy.py" "$@"
