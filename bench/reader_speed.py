#!/usr/bin/env python3
"""Runs corvane-graph's reader beside its classic scan on the same inputs, in one run.

For each corpus it runs, in turn and `--runs` times, `corvane-graph --format json` with
`--scan=classic` at the default jobs, then the reader (the default scan) at the default jobs
and at `--jobs=1`, each binary given by `--graph` (and, with `--before`, a second binary
the same way, run after each of the first, so that both see the same load), and prints the
median wall time, CPU time (user and system), CPU / wall, peak memory and the reader's peak
at the default jobs over its peak at one job, with the sha256 of the JSON, which must be the
same at both job counts and for both binaries. The environment holds no CORVANE_THREADS.

Corpora, from the Linux 6.1 tree given by --linux (and redis with --redis):
  linux    the whole tree, .c and .h files (a directory argument)
  c        every .c file (a --files-from list)
  fskernel the .c files of fs/ and kernel/
  redis    the redis tree, .c and .h files

Usage: bench/reader_speed.py [--linux DIR] [--redis DIR] [--corpora linux c fskernel redis]
                             [--runs N] [--graph PATH] [--before PATH] [--no-one-job]
                             [--markdown]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import measure


def run(argv, cwd, env, out_path):
    """Runs argv; returns (wall s, CPU s, peak KiB, status)."""
    with open(out_path, "wb") as out, open(os.devnull, "wb") as err:
        start = time.perf_counter()
        child = subprocess.Popen(argv, cwd=cwd, env=env, stdout=out, stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
    return (wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss,
            os.waitstatus_to_exitcode(status))


def c_files(root, dirs):
    found = []
    for top in dirs:
        for path, _, names in os.walk(os.path.join(root, top)):
            found += [os.path.relpath(os.path.join(path, n), root) for n in names
                      if n.endswith(".c")]
    return sorted(found)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--linux", default=os.path.join(os.environ.get(
        "CORVANE_CORPUS", os.path.expanduser("~/.cache/corvane-corpus")), "linux-source-6.1"))
    parser.add_argument("--redis", default=None)
    parser.add_argument("--corpora", nargs="+", default=["linux", "c", "fskernel"])
    parser.add_argument("--runs", type=int, default=3)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--graph", default=os.path.join(here, "..", "build", "default",
                                                       "corvane-graph"))
    parser.add_argument("--before", default=None, help="a second binary, run beside --graph")
    parser.add_argument("--no-one-job", action="store_true", help="skip the --jobs=1 runs")
    parser.add_argument("--markdown", action="store_true")
    args = parser.parse_args()
    env = {k: v for k, v in os.environ.items() if k != "CORVANE_THREADS"}
    binaries = [("after" if args.before else "", os.path.abspath(args.graph))]
    if args.before:
        binaries.append(("before", os.path.abspath(args.before)))
    rows = []
    failed = False
    with tempfile.TemporaryDirectory(prefix="corvane-reader-speed-") as scratch:
        for corpus in args.corpora:
            if corpus == "redis":
                if not args.redis:
                    continue
                cwd, inputs = args.redis, ["."]
            elif corpus == "linux":
                cwd, inputs = args.linux, ["."]
            else:
                cwd = args.linux
                names = c_files(cwd, ["."] if corpus == "c" else ["fs", "kernel"])
                listed = os.path.join(scratch, corpus + ".list")
                with open(listed, "w") as f:
                    f.write("".join(n + "\n" for n in names))
                inputs = ["--files-from", listed]
            # Every file once, so that each run finds them in the page cache.
            subprocess.run([binaries[0][1], "--scan=classic", "--format", "json"] + inputs,
                           cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
            kinds = [("--scan=classic", ["--scan=classic"]), ("the reader", [])]
            if not args.no_one_job:
                kinds.append(("the reader, --jobs=1", ["--jobs=1"]))
            results = {}
            for _ in range(args.runs):
                for kind, extra in kinds:
                    for label, binary in binaries:
                        out = os.path.join(scratch, "out.json")
                        got = run([binary, "--format", "json"] + extra + inputs, cwd, env, out)
                        results.setdefault((kind, label), []).append(
                            got + (measure.sha256(out)[:16],))
            reader_sums = set()
            for kind, _ in kinds:
                for label, _ in binaries:
                    got = results[(kind, label)]
                    wall = statistics.median(r[0] for r in got)
                    cpu = statistics.median(r[1] for r in got)
                    peak = statistics.median(r[2] for r in got) / 1024
                    sums = {r[4] for r in got}
                    if any(r[3] != 0 for r in got):
                        failed = True
                    if kind != "--scan=classic":
                        reader_sums |= sums
                    classic = statistics.median(
                        r[0] for r in results[("--scan=classic", label)])
                    ratio = ""
                    if kind == "the reader" and not args.no_one_job:
                        one = statistics.median(
                            r[2] for r in results[("the reader, --jobs=1", label)]) / 1024
                        ratio = f"{peak / one:.2f}"
                    rows.append([corpus, kind + (f" ({label})" if label else ""),
                                 f"{wall:.2f}", f"{wall / classic:.2f}", f"{cpu:.1f}",
                                 f"{cpu / wall:.1f}", f"{peak:,.0f}", ratio,
                                 ",".join(sorted(sums))])
            if len(reader_sums) != 1:
                print(f"{corpus}: the reader's JSON differs: {sorted(reader_sums)}",
                      file=sys.stderr)
                failed = True
    measure.print_table(args.markdown, ["corpus", "run", "wall s", "x classic", "CPU s",
                                        "CPU / wall", "peak MB", "peak / 1 job",
                                        "sha256 (first 16)"], rows)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
