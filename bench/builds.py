#!/usr/bin/env python3
"""Times two builds of corvane and corvane-graph side by side on the same sorted file list.

Each round runs, at each thread count, `corvane -n K+1` (CORVANE_THREADS set, TMP fresh) and
`corvane-graph --jobs=N --files-from LIST` (the once-only tree) of build A and of build B,
in the order A B in odd rounds and B A in even ones, standard output to a file. It prints,
for each program and count, the median and the best wall time of each build, the median of
the rounds' ratios B/A (each round's pair ran back to back, so the machine's drift cancels
out), how many rounds B won, and whether the two builds wrote the same bytes.

Usage: bench/builds.py --a DIR --b DIR [--labels A B] [--corpus DIR] [--size large]
                       [--threads 1 4 8 15] [--runs N] [--depth K] [--markdown]
Each DIR holds a corvane and a corvane-graph (a build folder, or copies of the programs).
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
    parser.add_argument("--a", required=True)
    parser.add_argument("--b", required=True)
    parser.add_argument("--labels", nargs=2, default=["A", "B"])
    parser.add_argument("--size", default="large", choices=["small", "medium", "large"])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--depth", type=int, default=2)
    parser.add_argument("--threads", type=int, nargs="+", default=[1, 4, 8, 15])
    measure.add_common_arguments(parser)
    args = parser.parse_args()

    root, files = measure.read_list(args.corpus, args.size)
    list_path = os.path.abspath(os.path.join(args.corpus, args.size + ".list"))
    builds = {}
    for label, directory in zip(args.labels, (args.a, args.b)):
        programs = {name: os.path.abspath(os.path.join(directory, name))
                    for name in ("corvane", "corvane-graph")}
        for path in programs.values():
            if not os.access(path, os.X_OK):
                sys.exit(f"builds.py: {path} not found")
        builds[label] = programs
    print(f"corpus {args.size}: {len(files)} files; {os.cpu_count()} cores; "
          f"{args.runs} rounds; A = {args.labels[0]} ({args.a}), B = {args.labels[1]} ({args.b})")

    scratch = tempfile.mkdtemp(prefix="corvane-bench-builds-")
    path = os.environ.get("PATH", "/usr/bin:/bin")
    walls = {}  # (program, threads, label) -> [seconds by round]
    sums = {}   # (program, threads, label) -> sha256 of standard output
    try:
        measure.run(["cat"] + files, root, {"PATH": path}, os.path.join(scratch, "warm"), False)
        os.remove(os.path.join(scratch, "warm"))
        for round_number in range(args.runs):
            order = args.labels if round_number % 2 == 0 else args.labels[::-1]
            for t in args.threads:
                for program in ("corvane", "corvane-graph"):
                    for label in order:
                        tmp = tempfile.mkdtemp(dir=scratch)
                        env = {"PATH": path, "TMP": tmp, "CORVANE_THREADS": str(t)}
                        binary = builds[label][program]
                        if program == "corvane":
                            argv = [binary, "-n", str(args.depth + 1)] + files
                        else:
                            argv = [binary, f"--jobs={t}", "--files-from", list_path]
                        out = os.path.join(scratch, "out")
                        run = measure.run(argv, root, env, out, False)
                        if run.status != 0:
                            sys.exit(f"builds.py: {program} of {label} at {t} threads ended "
                                     f"with status {run.status}")
                        key = (program, t, label)
                        walls.setdefault(key, []).append(run.wall)
                        sums[key] = measure.sha256(out)
                        os.remove(out)
                        shutil.rmtree(tmp)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    a, b = args.labels
    rows = []
    same = True
    for program in ("corvane", "corvane-graph"):
        for t in args.threads:
            wa, wb = walls[(program, t, a)], walls[(program, t, b)]
            ratios = [y / x for x, y in zip(wa, wb)]
            wins = sum(1 for r in ratios if r < 1)
            equal = sums[(program, t, a)] == sums[(program, t, b)]
            same = same and equal
            rows.append([program, str(t), f"{statistics.median(wa):.3f}", f"{min(wa):.3f}",
                         f"{statistics.median(wb):.3f}", f"{min(wb):.3f}",
                         f"{statistics.median(ratios):.3f}", f"{wins}/{len(ratios)}",
                         "yes" if equal else "NO"])
    measure.print_table(args.markdown, ["program", "threads", f"{a} median s", f"{a} best s",
                                        f"{b} median s", f"{b} best s", f"{b}/{a} median",
                                        f"{b} faster", "same output"], rows)
    if not same:
        sys.exit(1)


if __name__ == "__main__":
    main()
