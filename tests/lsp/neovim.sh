#!/bin/sh
# Neovim, headless, runs call hierarchy requests through its built-in client against the
# server on a copy of the example, and its answers are compared with neovim.expected.
# Usage: neovim.sh CORVANE-GRAPH EXAMPLE-DIR WORK-DIR. Without nvim it exits 77 (skipped),
# or fails under CI, as tests/browser/missing.sh decides.
set -u
graph=$1 example=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v nvim >/dev/null 2>&1; then
  exec sh "$here/../browser/missing.sh" "no nvim (install Debian's neovim)"
fi
root=$work/neovim-workspace
rm -rf "$root" && mkdir -p "$root" && cp "$example"/* "$root"/ || exit 1
root=$(cd "$root" && pwd -P)
out=$work/neovim.out
rm -f "$out"
# The README's set-up block, run as a user's init.lua would, with the built server first
# on PATH.
setup=$work/neovim-setup.lua
awk '/^Neovim \(0\.7 or later/ { found = 1 } found && /^```lua$/ { inside = 1; next }
     inside && /^```$/ { exit } inside { print }' "$here/../../README.md" > "$setup"
if [ ! -s "$setup" ]; then echo "no Neovim set-up block in README.md"; exit 1; fi
# It runs on a copy of the example outside any git checkout, which the build tree may be in.
bare=$(mktemp -d) || exit 1
# The servers keep their saved indexes in a cache of the test's own.
cache=$(mktemp -d) || exit 1
trap 'rm -rf "$bare" "$cache"' EXIT
cp "$example"/* "$bare"/ || exit 1
bare=$(cd "$bare" && pwd -P)
bindir=$(cd "$(dirname "$graph")" && pwd)
XDG_CACHE_HOME=$cache PATH=$bindir:$PATH CORVANE_GRAPH=$graph CORVANE_LSP_ROOT=$root CORVANE_LSP_OUT=$out \
  CORVANE_LSP_SETUP=$setup CORVANE_LSP_BARE=$bare timeout 50 nvim --headless -u NONE -i NONE -n -c "lua dofile('$here/neovim.lua')" </dev/null >/dev/null 2>&1
status=$?
if [ $status -ne 0 ] || [ ! -f "$out" ]; then
  echo "nvim failed (status $status)"
  [ -f "$out" ] && cat "$out"
  exit 1
fi
diff -u "$here/neovim.expected" "$out"
