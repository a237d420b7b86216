#!/usr/bin/env python3
"""Runs corvane-graph, GNU cflow and cat side by side on Linux 6.1's .c files of any size.

In one go, from the top of the source tree (the page cache warmed first):
  1. the once-only tree of every .c file of fs/ and kernel/: `corvane-graph --files-from`
     against `cflow --no-main -b` on the same files, alternating; wall time and peak memory
     (GNU time), and the ratios;
  2. every .c file of the tree to JSON against `cat` of the same files (`xargs -a LIST cat`,
     output to a file for both), alternating; and from the JSON's summary and the peak memory
     of that run, bytes per function and per call (distinct caller-callee pair);
  3. linear growth: 2, 4, ... 512 MB of the whole list to JSON, best of the runs, once with
     files spread evenly over the list (the same mix of the tree at every size) and once with
     its first files; the time per MB, net of the start-up (a run on one empty file), and how
     far it spreads ((largest - smallest) / smallest).
corvane-graph runs as built, with the options given by --graph-option (for a thread count).
With --threads 1,2,4,8,15 only the threads table is made instead: the JSON of every .c file
and the once-only tree of fs/ and kernel/ at each --jobs count, alternating with cat of the
same files, the ratios to cat and to one job, and the sha256 of each output (which must be
the same at every count).

Usage: bench/graph_peer.py [--corpus DIR] [--graph PATH] [--runs N] [--cflow-runs N]
                           [--no-cflow] [--max-mb 512] [--graph-option OPT]... [--markdown]
                           [--threads N,N...]
The corpus is the linux-source-6.1 directory that bench/corpus.sh extracts.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import sys
import tempfile

import measure
import scaling


def c_files(root, tops):
    """Returns the .c files below the directories `tops` of root (or all of it), in byte
    order of their paths, as `find ... | LC_ALL=C sort` lists them."""
    found = []
    for top in tops:
        for directory, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                path = os.path.join(directory, name)
                if name.endswith(".c") and os.path.isfile(path) and not os.path.islink(path):
                    found.append(os.path.relpath(path, root))
    return sorted(found, key=os.fsencode)


def write_list(path, files):
    with open(path, "w") as f:
        f.writelines(name + "\n" for name in files)


def summary_of(json_path):
    """Returns the summary object at the end of corvane-graph's JSON output."""
    with open(json_path, "rb") as f:
        f.seek(max(0, os.path.getsize(json_path) - 4096))
        tail = f.read().decode("utf-8", "replace")
    match = re.search(r'"summary":\s*(\{[^{}]*\})', tail)
    if match is None:
        sys.exit(f"graph_peer.py: no summary at the end of {json_path}")
    return json.loads(match.group(1))


def alternate(tools, runs, root, env, scratch, gnu_time):
    """Runs each tool `runs` times, one after the other in turn; returns lists of Runs."""
    results = {name: [] for name in tools}
    for i in range(max(runs.values())):
        for name, argv in tools.items():
            if i < runs[name]:
                out = os.path.join(scratch, name + ".out")
                results[name].append(measure.run(argv, root, env, out, gnu_time))
    return results


def medians(runs):
    return (statistics.median(r.wall for r in runs),
            statistics.median(r.peak_kib for r in runs) / 1024,
            statistics.median(r.out_bytes for r in runs) / 1e6,
            max(abs(r.status) for r in runs))


def print_runs(markdown, title, med):
    print(f"\n{title}\n" if markdown else f"\n{title}")
    measure.print_table(markdown, ["tool", "wall s", "peak MB", "output MB", "exit"],
                        [[name, f"{w:.3f}", f"{p:.1f}", f"{o:.1f}", str(s)]
                         for name, (w, p, o, s) in med.items()])



def threads_table(args, graph, root, env, scratch, gnu_time, lists):
    """Runs corvane-graph at each --jobs count of args.threads against cat, all in turn, and
    prints the medians, the ratios and the outputs' checksums. Fails when a checksum
    differs between counts."""
    counts = [int(n) for n in args.threads.split(",")]
    for title, list_path, form in (("all .c files to JSON", lists["all"], ["--format", "json"]),
                                   ("once-only tree of fs/ and kernel/", lists["fskernel"], [])):
        tools = {"cat": ["xargs", "-a", list_path, "cat"]}
        for n in counts:
            tools[f"jobs={n}"] = ([graph] + args.graph_option + [f"--jobs={n}"] + form
                                  + ["--files-from", list_path])
        results = {name: [] for name in tools}
        sums = {}
        for _ in range(args.runs):
            for name, argv in tools.items():
                out = os.path.join(scratch, name + ".out")
                results[name].append(measure.run(argv, root, env, out, gnu_time))
                if name != "cat":
                    sums.setdefault(name, set()).add(measure.sha256(out))
        med = {k: medians(v) for k, v in results.items()}
        cat = med["cat"][0]
        one = med.get("jobs=1", med[f"jobs={counts[0]}"])[0]
        print(f"\n{title}\n" if args.markdown else f"\n{title}")
        measure.print_table(
            args.markdown, ["run", "wall s", "x cat", "speed-up", "peak MB", "output MB", "sha256"],
            [[name, f"{w:.3f}", f"{w / cat:.2f}", "" if name == "cat" else f"{one / w:.2f}",
              f"{p:.1f}", f"{o:.1f}", "" if name == "cat" else " ".join(
                  x[:16] for x in sorted(sums[name]))]
             for name, (w, p, o, _) in med.items()])
        distinct = set().union(*sums.values())
        if len(distinct) != 1:
            sys.exit(f"graph_peer.py: {title}: outputs differ between job counts: {distinct}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3, help="runs of each fast command")
    parser.add_argument("--cflow-runs", type=int, default=1,
                        help="runs of cflow (each takes minutes)")
    parser.add_argument("--no-cflow", action="store_true")
    parser.add_argument("--max-mb", type=int, default=512)
    parser.add_argument("--graph", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "build", "default", "corvane-graph"))
    parser.add_argument("--graph-option", action="append", default=[],
                        help="an option passed to every corvane-graph run")
    parser.add_argument("--threads", help="job counts for the threads table, as 1,2,4,8,15")
    measure.add_common_arguments(parser)
    args = parser.parse_args()

    root = os.path.join(args.corpus, "linux-source-6.1")
    graph = os.path.abspath(args.graph)
    if not os.access(graph, os.X_OK):
        sys.exit(f"graph_peer.py: {graph} not found; build it (cmake --build --preset default)")
    if not args.no_cflow and not args.threads and shutil.which("cflow") is None:
        sys.exit("graph_peer.py: cflow not found; apt-get install cflow, or pass --no-cflow")
    gnu_time = measure.has_gnu_time()
    if not gnu_time:
        print("no GNU time (apt-get install time): peak memory includes the forked Python")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    options = args.graph_option

    scratch = tempfile.mkdtemp(prefix="corvane-graph-peer-")
    try:
        medium = c_files(root, ["fs", "kernel"])
        large = c_files(root, ["."])
        sizes = {name: os.path.getsize(os.path.join(root, name)) for name in large}
        medium_list = os.path.join(scratch, "fskernel.list")
        large_list = os.path.join(scratch, "all.list")
        write_list(medium_list, medium)
        write_list(large_list, large)
        large_mb = sum(sizes.values()) / 1e6
        print(f"fs/ and kernel/: {len(medium)} files, "
              f"{sum(sizes[n] for n in medium) / 1e6:.1f} MB; "
              f"all: {len(large)} files, {large_mb:.1f} MB; medians of {args.runs} runs"
              f" (cflow: {args.cflow_runs}); corvane-graph {' '.join(options) or 'as built'}")
        measure.run(["xargs", "-a", large_list, "cat"], root, env,
                    os.path.join(scratch, "warm.out"), use_gnu_time=False)
        if args.threads:
            print(f"{os.cpu_count()} processors, load {os.getloadavg()[0]:.1f} at the start")
            threads_table(args, graph, root, env, scratch, gnu_time,
                          {"all": large_list, "fskernel": medium_list})
            return

        tools = {"corvane-graph": [graph] + options + ["--files-from", medium_list]}
        runs = {"corvane-graph": args.runs}
        if not args.no_cflow:
            tools["cflow"] = ["cflow", "--no-main", "-b"] + medium
            runs["cflow"] = args.cflow_runs
        med = {k: medians(v) for k, v in
               alternate(tools, runs, root, env, scratch, gnu_time).items()}
        print_runs(args.markdown, "once-only tree of fs/ and kernel/", med)
        if "cflow" in med:
            print(f"  cflow/corvane-graph: time {med['cflow'][0] / med['corvane-graph'][0]:.0f}x,"
                  f" peak memory {med['cflow'][1] / med['corvane-graph'][1]:.0f}x")

        tools = {"corvane-graph": [graph] + options + ["--format", "json", "--files-from",
                                                      large_list],
                 "cat": ["xargs", "-a", large_list, "cat"]}
        results = alternate(tools, {k: args.runs for k in tools}, root, env, scratch, gnu_time)
        med = {k: medians(v) for k, v in results.items()}
        print_runs(args.markdown, "all .c files to JSON, against cat", med)
        summary = summary_of(os.path.join(scratch, "corvane-graph.out"))
        peak = med["corvane-graph"][1] * 1024 * 1024
        print(f"  corvane-graph/cat: time {med['corvane-graph'][0] / med['cat'][0]:.2f}")
        print(f"  graph: {summary['functions']:,} functions, {summary['calls']:,} calls, "
              f"{summary['undefined']:,} undefined names; peak memory "
              f"{peak / summary['functions']:.0f} bytes per function, "
              f"{peak / summary['calls']:.0f} bytes per call")

        # Start-up: one run on an empty file, taken off for the net column.
        empty = os.path.join(scratch, "empty.c")
        open(empty, "w").close()
        start_up = min(measure.run([graph] + options + ["--format", "json", empty], scratch,
                                   env, os.path.join(scratch, "part.out"), gnu_time).wall
                       for _ in range(5))
        sizes_in_order = [sizes[name] for name in large]
        runs = max(args.runs, 5)
        for kind, pick in (("spread evenly over the list", scaling.spread),
                           ("from the start of the list", scaling.prefix)):
            rows = []
            net_per_mb = []
            megabytes = 2
            while megabytes <= min(args.max_mb, large_mb):
                chosen, total = pick(large, sizes_in_order, megabytes * 1e6)
                part_list = os.path.join(scratch, "part.list")
                write_list(part_list, chosen)
                argv = [graph] + options + ["--format", "json", "--files-from", part_list]
                best = min((measure.run(argv, root, env, os.path.join(scratch, "part.out"),
                                        gnu_time) for _ in range(runs)), key=lambda r: r.wall)
                mb = total / 1e6
                net_per_mb.append((best.wall - start_up) * 1000 / mb)
                rows.append([f"{mb:.1f}", f"{len(chosen):,}", f"{best.wall:.3f}",
                             f"{best.wall * 1000 / mb:.2f}", f"{net_per_mb[-1]:.2f}",
                             f"{best.peak_kib / 1024:.1f}"])
                megabytes *= 2
            print(f"\nlinear growth, to JSON, files {kind}, best of {runs}; start-up "
                  f"{start_up * 1000:.1f} ms taken off for the net column"
                  + ("\n" if args.markdown else ""))
            measure.print_table(args.markdown, ["input MB", "files", "wall s", "ms per MB",
                                                "net ms per MB", "peak MB"], rows)
            if net_per_mb:
                low, high = min(net_per_mb), max(net_per_mb)
                print(f"  net time per MB spreads by {(high - low) / low:.0%}"
                      f" ({low:.2f} to {high:.2f} ms)")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
