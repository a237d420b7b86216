"""Runs one command the way the benchmark scripts measure it.

The command runs with standard output to a file and standard error to /dev/null. Peak memory
is the maximum resident set size that GNU time (/usr/bin/time) reports for it, which counts
about 1 MB of the launcher; without GNU time it is the child's ru_maxrss, which also counts
the forked Python interpreter (about 15 MB) and is marked as such.
"""
import hashlib
import os
import subprocess
import tempfile
import time

GNU_TIME = "/usr/bin/time"


class Run:
    def __init__(self, wall, peak_kib, out_bytes, status):
        self.wall = wall            # seconds
        self.peak_kib = peak_kib    # KiB
        self.out_bytes = out_bytes  # bytes written to standard output
        self.status = status        # exit status


def has_gnu_time():
    try:
        probe = subprocess.run([GNU_TIME, "-f", "%M", "true"], capture_output=True, check=False)
        return probe.returncode == 0 and probe.stderr.strip().isdigit()
    except OSError:
        return False


def run(argv, cwd, env, out_path, use_gnu_time=True):
    """Runs argv in cwd with env; returns a Run."""
    with open(out_path, "wb") as out, open(os.devnull, "wb") as err, \
            tempfile.NamedTemporaryFile("r", prefix="corvane-time-") as report:
        command = [GNU_TIME, "-f", "%M", "-o", report.name] + argv if use_gnu_time else argv
        start = time.perf_counter()
        child = subprocess.Popen(command, cwd=cwd, env=env, stdout=out, stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if use_gnu_time:
            lines = [line for line in report.read().splitlines() if line.strip()]
            peak = int(lines[-1]) if lines and lines[-1].strip().isdigit() else usage.ru_maxrss
        else:
            peak = usage.ru_maxrss
    return Run(wall, peak, os.path.getsize(out_path), child.returncode)


def user_instructions(argv, cwd, env):
    """Returns the instructions that argv executes in user space, counted by perf stat, or
    None when perf or its counters are not available."""
    with tempfile.NamedTemporaryFile("r", prefix="corvane-perf-") as report:
        try:
            done = subprocess.run(["perf", "stat", "-x,", "-e", "instructions:u", "-o",
                                   report.name, "--"] + argv, cwd=cwd, env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  check=False)
        except OSError:
            return None
        if done.returncode != 0:
            return None
        for line in report.read().splitlines():
            fields = line.split(",")
            if len(fields) > 2 and fields[2].startswith("instructions") and fields[0].isdigit():
                return int(fields[0])
    return None


def add_common_arguments(parser):
    """Adds --corpus, --corvane and --markdown, which every benchmark script takes."""
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--corpus", default=os.environ.get(
        "CORVANE_CORPUS", os.path.expanduser("~/.cache/corvane-corpus")))
    parser.add_argument("--corvane", default=os.path.join(here, "..", "build", "default", "corvane"))
    parser.add_argument("--markdown", action="store_true", help="print the tables in Markdown")


def read_list(corpus, size):
    """Returns the sources' root and the names in the corpus list `size` (small, medium, large)."""
    root = os.path.join(corpus, "linux-source-6.1")
    with open(os.path.join(corpus, size + ".list")) as f:
        return root, [line.rstrip("\n") for line in f if line.strip()]


def print_table(markdown, header, rows):
    """Prints rows of text cells under header, as Markdown or as right-aligned columns."""
    if markdown:
        print("| " + " | ".join(header) + " |")
        print("|" + "---:|" * len(header))
        for row in rows:
            print("| " + " | ".join(row) + " |")
    else:
        widths = [max(len(h), *(len(r[i]) for r in rows)) for i, h in enumerate(header)]
        print("  " + "  ".join(h.rjust(w) for h, w in zip(header, widths)))
        for row in rows:
            print("  " + "  ".join(c.rjust(w) for c, w in zip(row, widths)))


def sha256(path):
    """Returns the sha256 of the file at `path`, as hex digits."""
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()
