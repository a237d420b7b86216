#!/usr/bin/env python3
"""Measures how fast Corvane writes a large forest to a file.

On one file list (default: fs/ and kernel/), `corvane -n 2` prints the roots alone, and
deeper runs print forests of millions of lines. The printing time of a deep run is taken as
its wall time less that of the -n 2 run, which does the same scanning, reading and linking;
the rate is the extra output over that time. Output goes to a file in a fresh directory.

Usage: bench/printing.py [--corpus DIR] [--size medium] [--nests 8 12 16] [--runs 5]
                         [--corvane PATH] [--markdown]
"""
import argparse
import os
import shutil
import sys
import tempfile

import measure


def count_lines(path):
    with open(path, "rb") as f:
        return sum(block.count(b"\n") for block in iter(lambda: f.read(1 << 20), b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", default="medium", choices=["small", "medium", "large"])
    parser.add_argument("--nests", type=int, nargs="+", default=[8, 12, 16])
    parser.add_argument("--runs", type=int, default=5)
    measure.add_common_arguments(parser)
    args = parser.parse_args()

    root, files = measure.read_list(args.corpus, args.size)
    corvane = os.path.abspath(args.corvane)
    if not os.access(corvane, os.X_OK):
        sys.exit(f"printing.py: {corvane} not found; build it first")

    scratch = tempfile.mkdtemp(prefix="corvane-printing-")
    try:
        out = os.path.join(scratch, "forest.out")

        def best(nest):
            runs = []
            for _ in range(args.runs):
                tmp = tempfile.mkdtemp(dir=scratch)
                env = {"PATH": os.environ.get("PATH", ""), "TMP": tmp}
                runs.append(measure.run([corvane, "-n", str(nest)] + files, root, env, out, False))
                shutil.rmtree(tmp)
            return min(r.wall for r in runs), runs[-1].out_bytes, count_lines(out)

        base_wall, base_bytes, base_lines = best(2)
        rows = []
        for nest in args.nests:
            wall, size, lines = best(nest)
            printing = max(wall - base_wall, 1e-9)
            rows.append((nest, lines, size / 1e6, wall, printing,
                         (size - base_bytes) / 1e6 / printing, size / 1e6 / wall))
        print(f"{args.size}: {len(files)} files; corvane -n 2 (roots only) takes {base_wall:.3f} s "
              f"for {base_lines} lines; best of {args.runs} runs\n")
        header = ["-n", "lines", "output MB", "wall s", "printing s", "printing MB/s",
                  "whole run MB/s"]
        cells = [[str(n), str(l), f"{mb:.1f}", f"{w:.3f}", f"{p:.3f}", f"{r:.0f}", f"{o:.0f}"]
                 for n, l, mb, w, p, r, o in rows]
        measure.print_table(args.markdown, header, cells)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
