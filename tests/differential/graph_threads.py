#!/usr/bin/env python3
"""Runs corvane-graph on random sources, with inputs that fail in between (missing files,
symbolic-link loops, paths through a file, unreadable files when not run as root, and
directories to walk), at --jobs=1 and at several jobs, and checks that the JSON, the tree,
the --progress lines and messages on standard error and the exit status are the same in
every byte whatever the number of threads (set by --jobs or by CORVANE_THREADS).

usage: graph_threads.py CORVANE_GRAPH [CASES]
"""
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from graph_vs_corvane import random_sources  # noqa: E402

JOBS = [2, 3, 4, 15]


def make_case(rng, case_dir):
    """Writes a case's files into case_dir; returns the operands and the --files-from list,
    sources and failing paths mixed."""
    paths = []
    for i, text in enumerate(random_sources(rng)):
        name = f"f{i}.c"
        with open(os.path.join(case_dir, name), "wb") as out:
            out.write(text.encode())
        paths.append(name)
    if rng.random() < 0.5:
        sub = os.path.join(case_dir, "sub")
        os.mkdir(sub)
        for i, text in enumerate(random_sources(rng)[:4]):
            with open(os.path.join(sub, f"s{i}.{'ch'[i % 2]}"), "wb") as out:
                out.write(text.encode())
        paths.append("sub")
    failing = ["gone.c", "f0.c/inner.c"]
    os.symlink("loop.c", os.path.join(case_dir, "loop.c"))
    failing.append("loop.c")
    if os.geteuid() != 0:
        locked = os.path.join(case_dir, "locked.c")
        with open(locked, "w") as out:
            out.write("int locked(void) { f(); }\n")
        os.chmod(locked, 0)
        failing.append("locked.c")
    for path in failing:
        for _ in range(rng.randint(1, 2)):
            paths.insert(rng.randint(0, len(paths)), path)
    cut = rng.randint(0, len(paths))
    with open(os.path.join(case_dir, "list"), "w") as out:
        out.writelines(p + "\n" for p in paths[cut:])
    return paths[:cut]


def run(program, args, cwd, jobs=None, env_threads=None):
    env = dict(os.environ)
    env.pop("CORVANE_THREADS", None)
    if env_threads is not None:
        env["CORVANE_THREADS"] = str(env_threads)
    command = [program] + ([f"--jobs={jobs}"] if jobs is not None else []) + args
    done = subprocess.run(command, cwd=cwd, env=env, capture_output=True, check=False)
    return done.returncode, done.stdout, done.stderr


def main():
    program = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    rng = random.Random(20261221)
    runs = 0
    with tempfile.TemporaryDirectory(prefix="corvane-threads-") as work:
        for n in range(count):
            case_dir = tempfile.mkdtemp(dir=work)
            operands = make_case(rng, case_dir)
            for form in (["--format=json"], [], ["--progress", "--format=json"]):
                args = form + ["--files-from=list", "--"] + operands
                one = run(program, args, case_dir, jobs=1)
                if one[0] != 1 or b"gone.c: No such file or directory" not in one[2]:
                    raise AssertionError(f"case {n} {form}: failing inputs not reported: {one}")
                others = [(f"--jobs={j}", run(program, args, case_dir, jobs=j)) for j in JOBS]
                others.append(("CORVANE_THREADS=4", run(program, args, case_dir, env_threads=4)))
                others.append(("CORVANE_THREADS=1 --jobs=8",
                               run(program, args, case_dir, jobs=8, env_threads=1)))
                for label, other in others:
                    runs += 1
                    if other != one:
                        raise AssertionError(f"case {n} {form}: {label} differs from --jobs=1:\n"
                                             f"{other}\n{one}")
    print(f"{count} cases, {runs} threaded runs the same as --jobs=1")


if __name__ == "__main__":
    main()
