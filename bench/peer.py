#!/usr/bin/env python3
"""Runs Corvane, GNU cflow and cat side by side on the same sorted file list.

For each depth K, alternating in one go, it runs `corvane -n K+1`, `cflow --no-main -d K` and
`cat` over the same files, several times each, with TMP in a fresh directory and standard
output to a file, and prints the medians of wall time, peak memory and output size, and the
ratios Corvane/cflow and Corvane/cat. Both tools print K levels: Corvane -n N prints the
levels 0 to N-2. Before the first run the files are read once, so that every run finds them
in the page cache.

Usage: bench/peer.py [--corpus DIR] [--size small|medium|large] [--runs N] [--depths 4 8]
                     [--corvane PATH] [--no-cflow] [--markdown]
The corpus comes from bench/corpus.sh.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

import measure



def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", default="medium", choices=["small", "medium", "large"])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--depths", type=int, nargs="+", default=[4, 8])
    parser.add_argument("--no-cflow", action="store_true", help="leave cflow out (large corpus)")
    measure.add_common_arguments(parser)
    args = parser.parse_args()

    root, files = measure.read_list(args.corpus, args.size)
    total = sum(os.path.getsize(os.path.join(root, name)) for name in files)
    corvane = os.path.abspath(args.corvane)
    if not os.access(corvane, os.X_OK):
        sys.exit(f"peer.py: {corvane} not found; build it first (cmake --build --preset default)")
    if not args.no_cflow and shutil.which("cflow") is None:
        sys.exit("peer.py: cflow not found; apt-get install cflow, or pass --no-cflow")
    gnu_time = measure.has_gnu_time()
    print(f"corpus {args.size}: {len(files)} files, {total / 1e6:.1f} MB; "
          f"{args.runs} runs each, medians"
          + ("" if gnu_time else "; peak memory includes the forked Python (no GNU time)"))

    scratch = tempfile.mkdtemp(prefix="corvane-peer-")
    try:
        measure.run(["cat"] + files, root, {"PATH": os.environ.get("PATH", "/usr/bin:/bin")},
                    os.path.join(scratch, "warm.out"), use_gnu_time=False)
        for depth in args.depths:
            tools = {"corvane": [corvane, "-n", str(depth + 1)] + files}
            if not args.no_cflow:
                tools["cflow"] = ["cflow", "--no-main", "-d", str(depth)] + files
            tools["cat"] = ["cat"] + files
            results = {name: [] for name in tools}
            for _ in range(args.runs):
                for name, argv in tools.items():
                    tmp = tempfile.mkdtemp(dir=scratch)
                    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TMP": tmp}
                    out = os.path.join(scratch, name + ".out")
                    results[name].append(measure.run(argv, root, env, out, gnu_time))
                    shutil.rmtree(tmp)
            corvane_sum = measure.sha256(os.path.join(scratch, "corvane.out"))
            med = {}
            for name, runs in results.items():
                med[name] = (statistics.median(r.wall for r in runs),
                             statistics.median(r.peak_kib for r in runs) / 1024,
                             statistics.median(r.out_bytes for r in runs) / 1e6,
                             max(abs(r.status) for r in runs))
            title = f"depth K={depth} (corvane -n {depth + 1}, cflow -d {depth})"
            if args.markdown:
                print(f"\n{title}\n")
                print("| tool | wall s | peak MB | output MB | exit |")
                print("|---|---:|---:|---:|---:|")
                for name, (wall, peak, size, status) in med.items():
                    print(f"| {name} | {wall:.3f} | {peak:.1f} | {size:.2f} | {status} |")
                print()
            else:
                print(f"\n{title}")
                print(f"  {'tool':8} {'wall s':>9} {'peak MB':>9} {'output MB':>10} {'exit':>5}")
                for name, (wall, peak, size, status) in med.items():
                    print(f"  {name:8} {wall:9.3f} {peak:9.1f} {size:10.2f} {status:5d}")
            if "cflow" in med:
                print(f"  corvane/cflow: time {med['corvane'][0] / med['cflow'][0]:.4f}"
                      f" (cflow {med['cflow'][0] / med['corvane'][0]:.0f}x slower),"
                      f" peak memory {med['corvane'][1] / med['cflow'][1]:.3f}")
            print(f"  corvane/cat:   time {med['corvane'][0] / med['cat'][0]:.2f}")
            print(f"  corvane output sha256 {corvane_sum}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
