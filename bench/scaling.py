#!/usr/bin/env python3
"""Shows that Corvane's time grows linearly with its input and its memory with the graph only.

Linear time: inputs of 2, 4, 8, ... 128 MB taken from the large list in its order are run at
one depth, and their time per MB is printed; it should not vary by more than 30% from the
smallest input to the largest. Two kinds of input: files spread evenly over the list (each
input holds the same mix of the tree, so the time per MB shows the growth alone), and the
first files of the list (whose mix changes with the size: the tree's early directories hold
smaller files, and every file costs its opening and closing besides its bytes). The time of
a run on one empty file, the process start-up, is taken off for the 'net' column.

Memory: one source file of about 64 KB that defines no function (comments and declarations
only) is named 1, 16, 256 and 2048 times; the input grows to 128 MB while the call graph
stays empty, and the peak memory should stay where it is.

Usage: bench/scaling.py [--corpus DIR] [--depth K] [--runs N] [--max-mb 128]
                        [--corvane PATH] [--markdown]
The corpus comes from bench/corpus.sh; Corvane runs as `corvane -n K+1` (default K = 2).
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

import measure


def sizes_of(root, files):
    return [os.path.getsize(os.path.join(root, name)) for name in files]


def prefix(files, sizes, target):
    """Returns the shortest run of files from the start of the list that reaches `target`."""
    total = 0
    for i, size in enumerate(sizes):
        total += size
        if total >= target:
            return files[:i + 1], total
    return list(files), total


def spread(files, sizes, target):
    """Returns files spread evenly over the whole list, in its order, that reach `target`:
    of m files, the ones at positions floor(j * len / m), with the smallest m that reaches it.
    Every input then holds the same mix of the tree, whatever its size."""
    def pick(m):
        step = len(files) / m
        chosen = [int(j * step) for j in range(m)]
        return [files[i] for i in chosen], sum(sizes[i] for i in chosen)
    low, high = 1, len(files)
    while low < high:
        middle = (low + high) // 2
        if pick(middle)[1] >= target:
            high = middle
        else:
            low = middle + 1
    return pick(low)


def best_run(argv, cwd, runs, scratch, gnu_time):
    """Runs argv `runs` times; returns the best wall time, the median peak memory in MB, the
    output in MB and the worst exit status. The best time is the one least disturbed by the
    rest of the machine (and by a processor that has not reached its full clock yet)."""
    results = []
    for _ in range(runs):
        tmp = tempfile.mkdtemp(dir=scratch)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TMP": tmp}
        results.append(measure.run(argv, cwd, env, os.path.join(scratch, "out"), gnu_time))
        shutil.rmtree(tmp)
    return (min(r.wall for r in results),
            statistics.median(r.peak_kib for r in results) / 1024,
            statistics.median(r.out_bytes for r in results) / 1e6,
            max(abs(r.status) for r in results))


def instructions(argv, cwd, scratch):
    tmp = tempfile.mkdtemp(dir=scratch)
    count = measure.user_instructions(argv, cwd, {"PATH": os.environ.get("PATH", ""), "TMP": tmp})
    shutil.rmtree(tmp)
    return count


def no_definitions_source(size):
    """Returns C text of about `size` bytes with comments and declarations, and no body."""
    block = ("/*\n * A comment { with braces } and calls f(x) that are only text.\n */\n"
             "extern int counter;\nstatic const char *names[] = { \"a\", \"b\" };\n"
             "int prototype(int a, int b);\n#define SQUARE(x) ((x) * (x))\n")
    return (block * (size // len(block) + 1))[:size]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--depth", type=int, default=2)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--max-mb", type=int, default=128)
    measure.add_common_arguments(parser)
    args = parser.parse_args()

    root, files = measure.read_list(args.corpus, "large")
    corvane = os.path.abspath(args.corvane)
    if not os.access(corvane, os.X_OK):
        sys.exit(f"scaling.py: {corvane} not found; build it first")
    gnu_time = measure.has_gnu_time()
    nest = str(args.depth + 1)

    scratch = tempfile.mkdtemp(prefix="corvane-scaling-")
    with open(os.path.join(scratch, "empty.c"), "w"):
        pass
    try:
        sizes = sizes_of(root, files)
        targets = [2 ** k for k in range(1, 20) if 2 ** k <= args.max_mb]
        start_up, _, _, _ = best_run([corvane, "-n", nest, "empty.c"], scratch, args.runs,
                                     scratch, gnu_time)
        start_up_instructions = instructions([corvane, "-n", nest, "empty.c"], scratch, scratch)
        print(f"Start-up: corvane on one empty file takes {1e3 * start_up:.1f} ms; "
              "'net' below is the wall time less that.")
        for title, choose in (("spread evenly over the large list, in its order", spread),
                              ("the first files of the large list", prefix)):
            print(f"\nLinear time: corvane -n {nest}, inputs {title}; "
                  f"best of {args.runs} runs\n")
            rows, net_per_mb, per_mb_instructions = [], [], []
            for target in targets:
                taken, total = choose(files, sizes, target * 1e6)
                measure.run(["cat"] + taken, root, None, os.path.join(scratch, "warm"), False)
                wall, peak, out, status = best_run([corvane, "-n", nest] + taken, root,
                                                     args.runs, scratch, gnu_time)
                mb = total / 1e6
                net_per_mb.append((wall - start_up) / mb)
                count = instructions([corvane, "-n", nest] + taken, root, scratch)
                if count is not None and start_up_instructions is not None:
                    per_mb_instructions.append((count - start_up_instructions) / mb / 1e6)
                rows.append([str(target), f"{mb:.1f}", str(len(taken)), f"{wall:.3f}",
                             f"{1e3 * wall / mb:.2f}", f"{1e3 * net_per_mb[-1]:.2f}",
                             f"{per_mb_instructions[-1]:.1f}" if count is not None else "-",
                             f"{peak:.1f}", f"{out:.2f}", str(status)])
            measure.print_table(args.markdown, ["target MB", "input MB", "files", "wall s", "ms per MB",
                                  "net ms per MB", "M instr. per MB", "peak MB", "output MB",
                                  "exit"], rows)
            if net_per_mb:
                variation = max(net_per_mb) / min(net_per_mb) - 1
                print(f"\n  net time per MB varies by {100 * variation:.0f}% "
                      f"({1e3 * min(net_per_mb):.2f} to {1e3 * max(net_per_mb):.2f} ms)")
            if per_mb_instructions:
                variation = max(per_mb_instructions) / min(per_mb_instructions) - 1
                print(f"  user instructions per MB vary by {100 * variation:.0f}%")

        print(f"\nMemory against bytes: one 64 KB source without definitions, named N times, "
              f"corvane -n {nest}\n")
        source = os.path.join(scratch, "nodefs.c")
        with open(source, "w") as f:
            f.write(no_definitions_source(65000))
        rows = []
        for times in (1, 16, 256, 2048):
            if times * 65000 > args.max_mb * 1e6 * 1.05:
                break
            wall, peak, out, status = best_run([corvane, "-n", nest] + ["nodefs.c"] * times,
                                                 scratch, args.runs, scratch, gnu_time)
            rows.append([str(times), f"{times * 65000 / 1e6:.1f}", f"{wall:.3f}",
                         f"{peak:.1f}", str(status)])
        measure.print_table(args.markdown, ["times named", "input MB", "wall s", "peak MB", "exit"], rows)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
