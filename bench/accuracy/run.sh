#!/bin/sh
# corvane-graph's accuracy against clang on lua, zlib, redis and Linux: see bench/README.md.
# Usage: bench/accuracy/run.sh [WORKDIR] [--binary PATH] [--bases lua,zlib] [--sources DIR]... [-j N]
exec python3 "$(dirname "$0")/accuracy.py" "$@"
