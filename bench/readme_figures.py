#!/usr/bin/env python3
"""Measures the README's figures of corvane-graph on Linux 6.1 and rewrites their table.

From the top of the source tree (the page cache warmed first), on one thread, alternating,
medians of --runs runs (GNU time's peak memory of the program itself):
  1. the once-only tree of every .c file of fs/ and kernel/, `corvane-graph --files-from`;
  2. every .c file of the tree to JSON, `corvane-graph --format json --files-from`;
  3. `xargs -a LIST cat` of the same files.
Each output goes through a pipe that counts its bytes (and keeps the JSON's end, for its
summary); nothing is written to disk but the two file lists, in a directory removed after.
The README's text between the lines `<!-- readme_figures: begin -->` and
`<!-- readme_figures: end -->` is replaced with the table and what it tells; with --print
it is printed instead.

Usage: bench/readme_figures.py [--corpus DIR] [--graph PATH] [--runs N] [--readme PATH]
                               [--print]
The corpus is the directory holding the linux-source-6.1 tree (bench/corpus.sh).
"""
import argparse
import datetime
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from graph_peer import c_files, write_list
import measure

BEGIN = "<!-- readme_figures: begin -->"
END = "<!-- readme_figures: end -->"


def run(argv, cwd, env):
    """Runs argv with its output counted; returns (seconds, peak MB or None, bytes, tail)."""
    with tempfile.NamedTemporaryFile("r", prefix="corvane-time-") as report:
        command = [measure.GNU_TIME, "-f", "%M", "-o", report.name] + argv
        start = time.perf_counter()
        child = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL)
        size, tail = 0, b""
        while chunk := child.stdout.read(1 << 20):
            size += len(chunk)
            tail = (tail + chunk)[-4096:]
        status = child.wait()
        wall = time.perf_counter() - start
        if status != 0:
            sys.exit(f"readme_figures.py: {' '.join(argv[:3])} ... failed with status {status}")
        lines = [line for line in report.read().splitlines() if line.strip()]
        peak = int(lines[-1]) / 1024 if lines and lines[-1].strip().isdigit() else None
    return wall, peak, size, tail


def figures(args):
    """Returns the Markdown that the README's marks enclose."""
    root = os.path.join(args.corpus, "linux-source-6.1")
    graph = os.path.abspath(args.graph)
    if not os.access(graph, os.X_OK):
        sys.exit(f"readme_figures.py: {graph} not found; build it (cmake --build --preset default)")
    if not measure.has_gnu_time():
        sys.exit("readme_figures.py: GNU time is needed (apt-get install time)")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    scratch = tempfile.mkdtemp(prefix="corvane-readme-figures-")
    try:
        medium = c_files(root, ["fs", "kernel"])
        large = c_files(root, ["."])
        medium_list = os.path.join(scratch, "fskernel.list")
        large_list = os.path.join(scratch, "all.list")
        write_list(medium_list, medium)
        write_list(large_list, large)
        large_mb = sum(os.path.getsize(os.path.join(root, n)) for n in large) / 1e6
        medium_mb = sum(os.path.getsize(os.path.join(root, n)) for n in medium) / 1e6
        tools = {
            "tree": [graph, "--jobs=1", "--files-from", medium_list],
            "json": [graph, "--jobs=1", "--format", "json", "--files-from", large_list],
            "cat": ["xargs", "-a", large_list, "cat"],
        }
        run(tools["cat"], root, env)  # warms the page cache
        results = {name: [] for name in tools}
        load = os.getloadavg()[0]
        for _ in range(args.runs):
            for name, argv in tools.items():
                results[name].append(run(argv, root, env))
        load = max(load, os.getloadavg()[0])
    finally:
        shutil.rmtree(scratch)

    med = {name: (statistics.median(r[0] for r in rs), statistics.median(r[1] for r in rs),
                  rs[-1][2]) for name, rs in results.items()}
    match = re.search(rb'"summary":\s*(\{[^{}]*\})', results["json"][-1][3])
    summary = json.loads(match.group(1)) if match else {}
    version = subprocess.run([graph, "--version"], capture_output=True, text=True,
                             check=False).stdout.splitlines()[0:1]
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")

    def seconds(name):
        return f"{med[name][0]:.2f} s"

    def mb(name):
        return f"{med[name][1]:.0f} MB"

    rows = [
        "| run | time | peak memory |",
        "|---|---:|---:|",
        f"| once-only tree of `fs/` and `kernel/` ({len(medium):,} files, {medium_mb:.0f} MB), "
        f"`corvane-graph --jobs=1 --files-from LIST` ({med['tree'][2] / 1e6:.0f} MB of output) "
        f"| {seconds('tree')} | {mb('tree')} |",
        f"| all of Linux ({len(large):,} files, {large_mb:.0f} MB) to JSON "
        f"({med['json'][2] / 1e6:.0f} MB), `corvane-graph --jobs=1 --format json --files-from "
        f"LIST` | {seconds('json')} | {mb('json')} |",
        f"| `xargs -a LIST cat` of the same {len(large):,} files | {seconds('cat')} | |",
    ]
    text = [
        f"Measured {when} by `bench/readme_figures.py` ({version[0] if version else 'corvane-graph'}"
        f", {os.cpu_count()} processors at load {load:.1f}, medians of {args.runs} runs, every "
        "output counted through a pipe):",
        "",
        *rows,
        "",
        f"On one thread the JSON of the whole kernel takes {med['json'][0] / med['cat'][0]:.1f} "
        "times the time of `cat`.",
    ]
    functions = summary.get("functions")
    if functions:
        peak = med["json"][1] * 1024 * 1024
        text[-1] += (
            f" Its graph ({functions:,} definitions, {summary.get('calls', 0):,} calls, "
            f"{summary.get('undefined', 0):,} undefined names) peaks at {mb('json')}: "
            f"{peak / functions:,.0f} bytes per definition, with the largest file and the output "
            "buffer included.")
    return "\n".join(text) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", default=os.environ.get(
        "CORVANE_CORPUS", os.path.expanduser("~/.cache/corvane-corpus")))
    parser.add_argument("--graph", default=os.path.join(here, "..", "build", "default",
                                                        "corvane-graph"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--readme", default=os.path.join(here, "..", "README.md"))
    parser.add_argument("--print", action="store_true", help="print, leave the README")
    args = parser.parse_args()

    with open(args.readme, encoding="utf-8") as f:
        readme = f.read()
    begin, end = readme.find(BEGIN), readme.find(END)
    if begin < 0 or end < begin:
        sys.exit(f"readme_figures.py: {args.readme} has no {BEGIN} ... {END}")
    block = figures(args)
    if args.print:
        print(block, end="")
        return
    updated = readme[:begin + len(BEGIN)] + "\n" + block + readme[end:]
    temporary = args.readme + ".new"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(updated)
    os.replace(temporary, args.readme)
    print(block, end="")


if __name__ == "__main__":
    main()
