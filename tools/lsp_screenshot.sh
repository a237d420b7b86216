#!/bin/sh
# Makes doc/lsp-neovim.png: Neovim in a terminal under tmux, on parse.c of the example, with
# the quickfix list of skip_blanks's callers answered by corvane-graph --lsp
# (tests/lsp/neovim.lua in its CORVANE_LSP_SHOW mode). Needs nvim, tmux, python3 and
# chromium. Usage: tools/lsp_screenshot.sh [CORVANE-GRAPH] [OUT.png]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
graph=${1:-$top/build/default/corvane-graph}
out=${2:-$top/doc/lsp-neovim.png}
work=$(mktemp -d)
trap 'tmux kill-session -t corvane-lsp-shot 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/calc" && cp "$top"/examples/calc/* "$work/calc/"
tmux new-session -d -s corvane-lsp-shot -x 96 -y 30 -c "$work/calc" \
  "env CORVANE_GRAPH='$graph' CORVANE_LSP_ROOT='$work/calc' CORVANE_LSP_SHOW=1 TERM=tmux-256color \
   nvim -u NONE -i NONE -n -c 'set termguicolors' -c 'syntax on' -c 'colorscheme default' \
   -c \"lua dofile('$top/tests/lsp/neovim.lua')\""
# The list is there once the server has answered.
for _ in $(seq 50); do
  tmux capture-pane -p -t corvane-lsp-shot | grep -q 'skip_blanks\|parse_factor' && break
  sleep 0.2
done
sleep 1
tmux capture-pane -p -e -t corvane-lsp-shot >"$work/screen.txt"
python3 "$top/tools/ansi_html.py" "$work/screen.txt" "$work/screen.html"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=890,572 \
  --screenshot="$out" "file://$work/screen.html" >/dev/null 2>&1
echo "wrote $out"
