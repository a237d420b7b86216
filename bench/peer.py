#!/usr/bin/env python3
"""Runs Corvane, GNU cflow and cat side by side on the same sorted file list.

For each depth K, alternating in one go, it runs `corvane -n K+1`, `cflow --no-main -d K` and
`cat` over the same files, several times each, with TMP in a fresh directory and standard
output to a file, and prints the medians of wall time, peak memory and output size, and the
ratios Corvane/cflow and Corvane/cat.

Usage: bench/peer.py [--corpus DIR] [--size small|medium|large] [--runs N] [--depths 4 8]
                     [--corvane PATH] [--no-cflow]
The corpus comes from bench/corpus.sh.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time


def run_once(argv, cwd, env, out_path):
    """Runs argv; returns (wall seconds, peak RSS in KiB, output bytes, exit status)."""
    with open(out_path, "wb") as out, open(os.devnull, "wb") as err:
        start = time.perf_counter()
        pid = os.fork()
        if pid == 0:
            os.chdir(cwd)
            os.dup2(out.fileno(), 1)
            os.dup2(err.fileno(), 2)
            try:
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    return wall, usage.ru_maxrss, os.path.getsize(out_path), os.waitstatus_to_exitcode(status)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", default=os.environ.get(
        "CORVANE_CORPUS", os.path.expanduser("~/.cache/corvane-corpus")))
    parser.add_argument("--size", default="medium", choices=["small", "medium", "large"])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--depths", type=int, nargs="+", default=[4, 8])
    parser.add_argument("--corvane", default=os.path.join(here, "..", "build", "default", "corvane"))
    parser.add_argument("--no-cflow", action="store_true", help="leave cflow out (large corpus)")
    args = parser.parse_args()

    root = os.path.join(args.corpus, "linux-source-6.1")
    with open(os.path.join(args.corpus, args.size + ".list")) as f:
        files = [line.rstrip("\n") for line in f if line.strip()]
    total = sum(os.path.getsize(os.path.join(root, name)) for name in files)
    corvane = os.path.abspath(args.corvane)
    if not args.no_cflow and shutil.which("cflow") is None:
        sys.exit("peer.py: cflow not found; apt-get install cflow, or pass --no-cflow")
    print(f"corpus {args.size}: {len(files)} files, {total / 1e6:.1f} MB; {args.runs} runs each")

    scratch = tempfile.mkdtemp(prefix="corvane-peer-")
    try:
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
                    results[name].append(run_once(argv, root, env, out))
                    shutil.rmtree(tmp)
            print(f"\ndepth K={depth} (corvane -n {depth + 1})")
            print(f"  {'tool':8} {'wall s':>9} {'peak MB':>9} {'output MB':>10} {'status':>6}")
            med = {}
            for name, runs in results.items():
                wall = statistics.median(r[0] for r in runs)
                peak = statistics.median(r[1] for r in runs) / 1024
                size = statistics.median(r[2] for r in runs) / 1e6
                med[name] = (wall, peak)
                print(f"  {name:8} {wall:9.3f} {peak:9.1f} {size:10.2f} {runs[-1][3]:6d}")
            if "cflow" in med:
                print(f"  corvane/cflow: time {med['corvane'][0] / med['cflow'][0]:.4f}"
                      f" (cflow {med['cflow'][0] / med['corvane'][0]:.0f}x slower),"
                      f" memory {med['corvane'][1] / med['cflow'][1]:.3f}")
            print(f"  corvane/cat:   time {med['corvane'][0] / med['cat'][0]:.2f}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
