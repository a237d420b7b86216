#!/bin/sh
# Neovim, headless, runs call hierarchy requests through its built-in client against the
# server on a copy of the example, and its answers are compared with neovim.expected.
# Usage: neovim.sh CORVANE-GRAPH EXAMPLE-DIR WORK-DIR. Exits 77 (skipped) when there is no
# nvim, unless CI=true.
set -u
graph=$1 example=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v nvim >/dev/null 2>&1; then
  if [ "${CI:-}" = true ]; then echo "FAILED: no nvim (install Debian's neovim)"; exit 1; fi
  echo "SKIPPED: no nvim (install Debian's neovim)"
  exit 77
fi
root=$work/neovim-workspace
rm -rf "$root" && mkdir -p "$root" && cp "$example"/* "$root"/ || exit 1
root=$(cd "$root" && pwd -P)
out=$work/neovim.out
rm -f "$out"
CORVANE_GRAPH=$graph CORVANE_LSP_ROOT=$root CORVANE_LSP_OUT=$out \
  timeout 50 nvim --headless -u NONE -i NONE -n -c "lua dofile('$here/neovim.lua')" </dev/null >/dev/null 2>&1
status=$?
if [ $status -ne 0 ] || [ ! -f "$out" ]; then
  echo "nvim failed (status $status)"
  [ -f "$out" ] && cat "$out"
  exit 1
fi
diff -u "$here/neovim.expected" "$out"
