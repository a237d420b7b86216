#!/usr/bin/env python3
"""Turns a terminal capture with colour escapes (tmux capture-pane -e) into an HTML page of
fixed-width text, for a browser to take a picture of: ansi_html.py IN.txt OUT.html."""
import html
import re
import sys

BASE = ['#000000', '#cd0000', '#00cd00', '#cdcd00', '#0000ee', '#cd00cd', '#00cdcd', '#e5e5e5',
        '#7f7f7f', '#ff0000', '#00ff00', '#ffff00', '#5c5cff', '#ff00ff', '#00ffff', '#ffffff']
FG, BG = '#e5e5e5', '#1e1e1e'


def colour256(n):
    if n < 16:
        return BASE[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return '#%02x%02x%02x' % (steps[n // 36], steps[n // 6 % 6], steps[n % 6])
    v = 8 + (n - 232) * 10
    return '#%02x%02x%02x' % (v, v, v)


def convert(text):
    state = {'fg': None, 'bg': None, 'bold': False, 'reverse': False}
    out = []
    for piece in re.split(r'(\x1b\[[0-9;]*m)', text):
        if piece.startswith('\x1b['):
            codes = [int(c) if c else 0 for c in piece[2:-1].split(';')]
            i = 0
            while i < len(codes):
                c = codes[i]
                if c == 0:
                    state = {'fg': None, 'bg': None, 'bold': False, 'reverse': False}
                elif c == 1:
                    state['bold'] = True
                elif c == 22:
                    state['bold'] = False
                elif c == 7:
                    state['reverse'] = True
                elif c == 27:
                    state['reverse'] = False
                elif 30 <= c <= 37 or 90 <= c <= 97:
                    state['fg'] = BASE[c - 30 if c < 90 else c - 82]
                elif 40 <= c <= 47 or 100 <= c <= 107:
                    state['bg'] = BASE[c - 40 if c < 100 else c - 92]
                elif c == 39:
                    state['fg'] = None
                elif c == 49:
                    state['bg'] = None
                elif c in (38, 48) and i + 1 < len(codes):
                    key = 'fg' if c == 38 else 'bg'
                    if codes[i + 1] == 5 and i + 2 < len(codes):
                        state[key] = colour256(codes[i + 2])
                        i += 2
                    elif codes[i + 1] == 2 and i + 4 < len(codes):
                        state[key] = '#%02x%02x%02x' % tuple(codes[i + 2:i + 5])
                        i += 4
                i += 1
            continue
        if not piece:
            continue
        fg, bg = state['fg'] or FG, state['bg'] or BG
        if state['reverse']:
            fg, bg = bg, fg
        weight = 'bold' if state['bold'] else 'normal'
        out.append(f'<span style="color:{fg};background:{bg};font-weight:{weight}">'
                   f'{html.escape(piece)}</span>')
    return ''.join(out)


def main():
    text = open(sys.argv[1], encoding='utf-8', errors='replace').read().rstrip('\n')
    page = ('<!doctype html><meta charset="utf-8"><style>body{margin:0;background:%s}'
            'pre{margin:0;padding:8px;font:15px/1.25 "DejaVu Sans Mono",monospace;color:%s}'
            '</style><pre>%s</pre>' % (BG, FG, convert(text)))
    open(sys.argv[2], 'w', encoding='utf-8').write(page)


if __name__ == '__main__':
    main()
