#!/usr/bin/env python3
"""corvane-graph's call graph against clang's view of real builds.

For each code base: takes the upstream sources of its Debian source package, builds them with
their own Makefile under bear (which records compile_commands.json), asks clang for the
truth (clang_truth.py), runs corvane-graph on the files the build compiled plus the headers
beside them, and again on the whole checkout (its top directory, as a user gives it: row
`whole`), and scores each answer (score.py). Prints one table, and writes the remaining
misses and wrong calls to WORKDIR/misses-BASE-VARIANT.txt.
"""

import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import score  # noqa: E402

# package: Debian source package; top: the directory its upstream tarball unpacks to;
# build: the commands, the last run under bear; under: the part measured.
BASES = {
    "lua": {"package": "lua5.4", "top": "lua-*", "build": [["make", "-j3", "linux"]], "under": "src"},
    "zlib": {"package": "zlib", "top": "zlib-*", "build": [["./configure"], ["make", "-j3"]], "under": ""},
    "redis": {"package": "redis", "top": "redis-*", "build": [["make", "-j3", "MALLOC=libc"]], "under": "src"},
}


def log(*args):
    print("accuracy:", *args, file=sys.stderr, flush=True)


def run(cmd, cwd, logfile):
    with open(logfile, "a") as out:
        out.write("$ " + " ".join(cmd) + "\n")
        out.flush()
        r = subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        sys.exit(f"accuracy: {' '.join(cmd)} failed in {cwd}; see {logfile}")


def orig_tarball(package, dirs):
    for d in dirs:
        got = sorted(glob.glob(os.path.join(d, f"{package}_*.orig.tar.*")))
        got = [g for g in got if not g.endswith(".asc")]
        if got:
            return got[-1]
    return None


def sources(base, cfg, work, source_dirs):
    """The code base's top directory, unpacked (and its tarball fetched) when missing."""
    tree = os.path.join(work, "src")
    found = sorted(glob.glob(os.path.join(tree, base, cfg["top"])))
    if found:
        return found[-1]
    pkgs = os.path.join(work, "pkgs")
    tarball = orig_tarball(cfg["package"], source_dirs + [pkgs])
    if tarball is None:
        os.makedirs(pkgs, exist_ok=True)
        log(f"apt-get source --download-only {cfg['package']}")
        run(["apt-get", "source", "--download-only", cfg["package"]], pkgs, os.path.join(work, "apt.log"))
        tarball = orig_tarball(cfg["package"], [pkgs])
        if tarball is None:
            sys.exit(f"accuracy: no upstream tarball of {cfg['package']} in {pkgs}")
    os.makedirs(os.path.join(tree, base), exist_ok=True)
    subprocess.run(["tar", "xf", tarball], cwd=os.path.join(tree, base), check=True)
    found = sorted(glob.glob(os.path.join(tree, base, cfg["top"])))
    if not found:
        sys.exit(f"accuracy: {tarball} did not unpack to {cfg['top']}")
    return found[-1]


def build(top, cfg, work, base):
    db = os.path.join(top, "compile_commands.json")
    if os.path.exists(db):
        return db
    logfile = os.path.join(work, f"build-{base}.log")
    log(f"building {base} (log in {logfile})")
    for cmd in cfg["build"][:-1]:
        run(cmd, top, logfile)
    run(["bear", "--output", db, "--"] + cfg["build"][-1], top, logfile)
    return db


def truth_of(base, top, cfg, db, work, a):
    out = os.path.join(work, f"truth-{base}.json")
    if not os.path.exists(out) or a.fresh:
        log(f"clang's view of {base}")
        cmd = [sys.executable, os.path.join(HERE, "clang_truth.py"), db, "--root", top, "--clang", a.clang,
               "-j", str(a.jobs), "-o", out + ".tmp"]
        if cfg["under"]:
            cmd += ["--under", cfg["under"]]
        subprocess.run(cmd, check=True)
        os.replace(out + ".tmp", out)
    with open(out) as f:
        return json.load(f)


def input_files(truth):
    """The files the build read (its sources and what they include) and the headers beside
    its sources, relative to the root."""
    root = truth["root"]
    files = set(truth["units"])
    files.update(f for f in truth.get("compiled_lines", {}) if os.path.isfile(os.path.join(root, f)))
    for d in {os.path.dirname(u) for u in truth["units"]}:
        for h in glob.glob(os.path.join(root, d, "*.h")):
            files.add(os.path.relpath(h, root))
    return sorted(files, key=lambda p: p.encode())


def accepts(binary, option):
    with tempfile.TemporaryDirectory() as d:
        c = os.path.join(d, "a.c")
        with open(c, "w") as f:
            f.write("int main(void) { return 0; }\n")
        r = subprocess.run([binary, option, "--format", "json", c], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        return r.returncode == 0


def answer_of(binary, options, truth, listfile, runs, top=None):
    """corvane-graph's document and its best wall time of runs: on the files of `listfile`
    from the truth's root, or, when `top` is given, on the whole checkout as a user gives it
    (its top directory, from there), its paths then made relative to the truth's root."""
    inputs = ["."] if top else [f"--files-from={listfile}"]
    cwd = top or truth["root"]
    cmd = [binary] + options + ["--format", "json"] + inputs
    best = None
    out = None
    for _ in range(runs):
        started = time.perf_counter()
        r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        took = time.perf_counter() - started
        if r.returncode != 0:
            sys.exit(f"accuracy: {' '.join(cmd)} failed: {r.stderr.decode(errors='replace')}")
        best = took if best is None else min(best, took)
        out = r.stdout
    doc = json.loads(out)
    if top:
        for f in doc["files"]:
            f["path"] = os.path.relpath(os.path.join(top, f["path"]), truth["root"])
    return doc, best


def percent(x):
    return f"{100 * x:.1f}"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("workdir", nargs="?", default=os.path.join(TOP, "build", "accuracy"))
    p.add_argument("--binary", default=os.path.join(TOP, "build", "default", "corvane-graph"))
    p.add_argument("--bases", default="lua,zlib,redis", help="comma-separated: " + ",".join(BASES))
    p.add_argument("--sources", action="append", default=[],
                   help="a directory holding the packages' upstream tarballs (PKG_*.orig.tar.*)")
    p.add_argument("--clang", default="clang-14")
    p.add_argument("-j", "--jobs", type=int, default=3)
    p.add_argument("--runs", type=int, default=3, help="corvane-graph runs, the best counted")
    p.add_argument("--fresh", action="store_true", help="ask clang again even when its answer is kept")
    a = p.parse_args()
    binary = os.path.abspath(a.binary)
    if not os.access(binary, os.X_OK):
        sys.exit(f"accuracy: no corvane-graph at {binary}")
    work = os.path.abspath(a.workdir)
    os.makedirs(work, exist_ok=True)
    for tool in ("bear", a.clang, "make"):
        if shutil.which(tool) is None:
            sys.exit(f"accuracy: {tool} is not installed")
    # "configured": the default's document without what it marks as left out by the inputs'
    # own configuration.
    variants = [("default", [])]
    if accepts(binary, "--scan=c"):
        variants.append(("configured", []))
    if accepts(binary, "--scan=classic"):
        variants.append(("classic", ["--scan=classic"]))
    # "whole": the default on the top directory of the checkout, deps/, tests/ and all, with
    # no configuration; "whole+build": with the build's compile_commands.json found there.
    # A binary that reads the build's configuration by default is told not to in the others.
    if accepts(binary, "--no-build-config"):
        variants = [(v, o + ["--no-build-config"]) for v, o in variants]
        variants.append(("whole", ["--no-build-config"]))
        variants.append(("whole+build", []))
    else:
        variants.append(("whole", []))

    rows = []
    for base in a.bases.split(","):
        cfg = BASES[base]
        top = sources(base, cfg, work, [os.path.abspath(s) for s in a.sources])
        db = build(top, cfg, work, base)
        truth = truth_of(base, top, cfg, db, work, a)
        files = input_files(truth)
        listfile = os.path.join(work, f"files-{base}.list")
        with open(listfile, "w") as f:
            f.write("".join(x + "\n" for x in files))
        answers = {}
        for variant, options in variants:
            log(f"corvane-graph {variant} on {base}")
            if variant == "configured":
                answer, seconds = answers["default"]
            else:
                answer, seconds = answer_of(binary, options, truth, listfile, a.runs,
                                            top if variant.startswith("whole") else None)
                answers[variant] = (answer, seconds)
            figures, misses, wrong = score.score(truth, answer, variant == "configured")
            score.write_lists(os.path.join(work, f"misses-{base}-{variant}.txt"), base, variant, misses, wrong, figures)
            rows.append([
                base, variant, f"{len(truth['units'])} / {len(answer['files']) if variant.startswith('whole') else len(files)}", str(figures["functions"]),
                f"{figures['edges_a']} / {figures['edges_ab']}", percent(figures["recall_a"]),
                percent(figures["recall_ab"]), percent(figures["precision"]),
                f"{percent(figures['functions_precision'])} / {percent(figures['functions_recall'])}",
                f"{seconds:.3f}", f"{truth['seconds']:.1f}",
            ])
    head = ["code base", "scan", "units / files", "functions", "calls a / a+b", "recall a %", "recall a+b %",
            "precision %", "functions P / R %", "corvane-graph s", "clang dump s"]
    print("| " + " | ".join(head) + " |")
    print("|" + "|".join("---" if i < 2 else "---:" for i in range(len(head))) + "|")
    for r in rows:
        print("| " + " | ".join(r) + " |")
    print(f"\nmisses and wrong calls: {work}/misses-*.txt", file=sys.stderr)


if __name__ == "__main__":
    main()
