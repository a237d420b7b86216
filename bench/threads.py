#!/usr/bin/env python3
"""Runs Corvane at several thread counts and cat side by side on the same sorted file list.

In each round it runs `corvane -n K+1` with CORVANE_THREADS set to each count in turn and
then `cat` of the same files, TMP in a fresh directory and standard output to a file, and
prints the median wall time of each, its ratio to cat, its speed-up over one thread, the
speed-up per thread, and the sha256 of standard output and of standard error at each count
(they must all be the same). Before the first round the files are read once, so that every
run finds them in the page cache.

Usage: bench/threads.py [--corpus DIR] [--size small|medium|large] [--runs N] [--depth K]
                        [--threads 1 2 4 8 15] [--tmp DIR] [--corvane PATH] [--markdown]
The corpus comes from bench/corpus.sh.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import measure



def timed(argv, cwd, env, out_path, err_path):
    """Runs argv; returns the wall time and the exit status."""
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        start = time.perf_counter()
        status = subprocess.run(argv, cwd=cwd, env=env, stdout=out, stderr=err,
                                check=False).returncode
        return time.perf_counter() - start, status


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", default="large", choices=["small", "medium", "large"])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--depth", type=int, default=2)
    parser.add_argument("--threads", type=int, nargs="+", default=[1, 2, 4, 8, 15])
    parser.add_argument("--tmp", default=None,
                        help="where TMP directories and outputs go (default: the system's)")
    measure.add_common_arguments(parser)
    args = parser.parse_args()

    root, files = measure.read_list(args.corpus, args.size)
    total = sum(os.path.getsize(os.path.join(root, name)) for name in files)
    corvane = os.path.abspath(args.corvane)
    if not os.access(corvane, os.X_OK):
        sys.exit(f"threads.py: {corvane} not found; build it first (cmake --build --preset default)")
    print(f"corpus {args.size}: {len(files)} files, {total / 1e6:.1f} MB; {os.cpu_count()} cores; "
          f"corvane -n {args.depth + 1}; {args.runs} rounds, medians")

    scratch = tempfile.mkdtemp(prefix="corvane-bench-threads-", dir=args.tmp)
    path = os.environ.get("PATH", "/usr/bin:/bin")
    try:
        timed(["cat"] + files, root, {"PATH": path}, os.path.join(scratch, "warm.out"),
              os.devnull)
        names = [f"corvane {t}" for t in args.threads] + ["cat"]
        walls = {name: [] for name in names}
        sums = {}
        for _ in range(args.runs):
            for t in args.threads:
                tmp = tempfile.mkdtemp(dir=scratch)
                env = {"PATH": path, "TMP": tmp, "CORVANE_THREADS": str(t)}
                out = os.path.join(scratch, f"corvane{t}.out")
                err = os.path.join(scratch, f"corvane{t}.err")
                wall, status = timed([corvane, "-n", str(args.depth + 1)] + files, root, env,
                                     out, err)
                if status != 0:
                    sys.exit(f"threads.py: corvane at {t} threads ended with status {status}")
                walls[f"corvane {t}"].append(wall)
                sums[t] = (measure.sha256(out), measure.sha256(err))
                shutil.rmtree(tmp)
            out = os.path.join(scratch, "cat.out")
            walls["cat"].append(timed(["cat"] + files, root, {"PATH": path}, out, os.devnull)[0])
            os.remove(out)
        med = {name: statistics.median(w) for name, w in walls.items()}
        one = med.get("corvane 1")
        rows = []
        for t in args.threads:
            m = med[f"corvane {t}"]
            speedup = one / m if one else float("nan")
            rows.append([str(t), f"{m:.3f}", f"{m / med['cat']:.2f}", f"{speedup:.2f}",
                         f"{speedup / t:.2f}", sums[t][0][:16], sums[t][1][:16]])
        rows.append(["cat", f"{med['cat']:.3f}", "1.00", "", "", "", ""])
        measure.print_table(args.markdown, ["threads", "wall s", "x cat", "speed-up",
                                            "per thread", "sha256 stdout", "sha256 stderr"], rows)
        same = len({s for s in sums.values()}) == 1
        print(f"  outputs at every thread count {'identical' if same else 'DIFFER'}")
        if not same:
            sys.exit(1)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
