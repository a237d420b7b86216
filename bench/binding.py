#!/usr/bin/env python3
"""Times corvane-graph on N generated files that all define the same name and call it.

File i holds `static int shared(void) { }` and `int caller_i(void) { shared(); }`, so each
call has N definitions of its name to choose from (its own file's wins). For each N it writes
the files once, runs `corvane-graph --format=json` on them --runs times (standard output to a
file) and prints the median wall time, the time per file and the sha256 of the output, which
must stay the same from one build to the next.

Usage: bench/binding.py [--graph PATH] [--files 10000 40000 80000] [--runs N] [--tmp DIR]
                        [--markdown]
"""
import argparse
import hashlib
import os
import shutil
import statistics
import sys
import tempfile

import measure


def write_files(directory, count):
    """Writes the `count` sources and their list; returns the list's path."""
    names = []
    for i in range(count):
        name = f"f{i:06d}.c"
        with open(os.path.join(directory, name), "w", encoding="ascii") as out:
            out.write(f"static int shared(void) {{ }}\nint caller_{i}(void) {{ shared(); }}\n")
        names.append(name)
    listing = os.path.join(directory, "files.list")
    with open(listing, "w", encoding="ascii") as out:
        out.write("\n".join(names) + "\n")
    return listing


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--graph", default=os.path.join(here, "..", "build", "default",
                                                        "corvane-graph"))
    parser.add_argument("--files", type=int, nargs="+", default=[10000, 40000, 80000])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--tmp", default=None, help="where the files go (default: the system's)")
    parser.add_argument("--markdown", action="store_true", help="print the table in Markdown")
    args = parser.parse_args()
    graph = os.path.abspath(args.graph)
    if not os.access(graph, os.X_OK):
        sys.exit(f"binding.py: {graph} not found; build it first")

    rows = []
    for count in args.files:
        scratch = tempfile.mkdtemp(prefix="corvane-bench-binding-", dir=args.tmp)
        try:
            listing = write_files(scratch, count)
            out = os.path.join(scratch, "out.json")
            argv = [graph, "--format=json", f"--files-from={listing}"]
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
            walls = []
            for _ in range(args.runs):
                run = measure.run(argv, scratch, env, out)
                if run.status != 0:
                    sys.exit(f"binding.py: corvane-graph exited with {run.status}")
                walls.append(run.wall)
            with open(out, "rb") as done:
                digest = hashlib.sha256(done.read()).hexdigest()
            rows.append((count, statistics.median(walls), digest))
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    if args.markdown:
        print("| files | wall s | us per file | sha256 of the JSON |")
        print("|---:|---:|---:|---|")
        for count, wall, digest in rows:
            print(f"| {count} | {wall:.3f} | {wall / count * 1e6:.1f} | {digest[:16]} |")
    else:
        for count, wall, digest in rows:
            print(f"{count:7d} files  {wall:8.3f} s  {wall / count * 1e6:7.1f} us/file  {digest}")


if __name__ == "__main__":
    main()
