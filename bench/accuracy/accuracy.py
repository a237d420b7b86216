#!/usr/bin/env python3
"""corvane-graph's call graph against clang's view of real builds.

For each code base: takes the upstream sources of its Debian source package (Linux: the
linux-source-6.1 tarball), builds them with their own build (under bear, or with the
kernel's own compile_commands.json generator), asks clang for the truth (clang_truth.py),
and scores corvane-graph's answers (score.py) on two sets of inputs, each without and with
the build's configuration:

- `files`: the files the build read plus the headers beside its sources;
- `whole`: the whole checkout, its top directory as a user gives it (code no unit compiles
  is set aside in the scoring: its definitions and callers are not judged, but a measured
  call bound to one is wrong).

Without configuration corvane-graph runs in a second, unbuilt copy of the checkout (no
compile_commands.json, no .config, nothing generated), as a user who never built it gives
it. With configuration it runs in the built tree and is given the build's
compile_commands.json (and finds Linux's .config at the root) when it accepts
--compile-commands; else the -D, -U and -I flags every measured unit shares and, for Linux,
the .config's options as -D, and the row says so. Prints one table of figures and one of
each step's time, and writes the remaining misses and wrong calls to
WORKDIR/misses-BASE-INPUTS-CONFIGURATION.txt.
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

import clang_truth  # noqa: E402
import score  # noqa: E402

# package: the Debian package of the sources (a source package, else `binary` names the
# binary package holding `tarball`); top: the directory its tarball unpacks to; build: the
# commands ({jobs} the job count), the last run under bear unless `generate` gives the
# command that writes compile_commands.json; under: the part measured, the root of its
# paths; units: only the units below these directories of it are measured; config: the
# build's configuration file at the top; runs: corvane-graph runs at most, the best counted.
BASES = {
    "lua": {"package": "lua5.4", "top": "lua-*", "build": [["make", "-j{jobs}", "linux"]], "under": "src"},
    "zlib": {"package": "zlib", "top": "zlib-*", "build": [["./configure"], ["make", "-j{jobs}"]], "under": ""},
    "redis": {"package": "redis", "top": "redis-*", "build": [["make", "-j{jobs}", "MALLOC=libc"]], "under": "src"},
    "linux": {"package": "linux-source-6.1", "binary": True, "tarball": "/usr/src/linux-source-6.1.tar.xz",
              "top": "linux-source-6.1",
              "build": [["make", "LLVM=1", "defconfig"], ["make", "LLVM=1", "-j{jobs}", "vmlinux"]],
              "generate": [sys.executable, "scripts/clang-tools/gen_compile_commands.py"],
              "under": "", "units": "kernel,mm", "config": ".config", "runs": 1},
}

# A private source list, so that `apt-get source` needs no deb-src line in the system's.
DEB_SRC = ("deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
           "http://deb.debian.org/debian bookworm main\n")


def log(*args):
    print("accuracy:", *args, file=sys.stderr, flush=True)


def run(cmd, cwd, logfile):
    with open(logfile, "a") as out:
        out.write("$ " + " ".join(cmd) + "\n")
        out.flush()
        r = subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT)
    if r.returncode != 0:
        sys.exit(f"accuracy: {' '.join(cmd)} failed in {cwd}; see {logfile}")


class Steps:
    """Each step's wall time per code base, kept in WORKDIR/times-BASE.json so that a step
    skipped later (its result kept) still shows what it took."""

    def __init__(self, work, base):
        self.path = os.path.join(work, f"times-{base}.json")
        try:
            with open(self.path) as f:
                self.times = json.load(f)
        except (OSError, ValueError):
            self.times = {}

    def record(self, step, seconds):
        self.times[step] = seconds
        with open(self.path, "w") as f:
            json.dump(self.times, f, indent=1)


def timed(steps, step, fn, *args, **kwargs):
    started = time.perf_counter()
    got = fn(*args, **kwargs)
    steps.record(step, time.perf_counter() - started)
    return got


def orig_tarball(package, dirs):
    for d in dirs:
        got = sorted(glob.glob(os.path.join(d, f"{package}_*.orig.tar.*")))
        got = [g for g in got if not g.endswith(".asc")]
        if got:
            return got[-1]
    return None


def apt_options(work):
    apt = os.path.join(work, "apt")
    for d in ("lists/partial", "cache/archives/partial"):
        os.makedirs(os.path.join(apt, d), exist_ok=True)
    sources_list = os.path.join(apt, "sources.list")
    with open(sources_list, "w") as f:
        f.write(DEB_SRC)
    return ["-o", f"Dir::Etc::SourceList={sources_list}", "-o", "Dir::Etc::SourceParts=/dev/null",
            "-o", f"Dir::State::Lists={os.path.join(apt, 'lists')}", "-o", f"Dir::Cache={os.path.join(apt, 'cache')}"]


def fetch(cfg, work, pkgs):
    """Downloads the package into pkgs: a source package through the private source list,
    a binary one with the system's."""
    os.makedirs(pkgs, exist_ok=True)
    logfile = os.path.join(work, "apt.log")
    if cfg.get("binary"):
        log(f"apt-get download {cfg['package']}")
        run(["apt-get", "download", cfg["package"]], pkgs, logfile)
        debs = sorted(glob.glob(os.path.join(pkgs, f"{cfg['package']}_*.deb")))
        unpacked = os.path.join(pkgs, cfg["package"])
        run(["dpkg-deb", "-x", debs[-1], unpacked], pkgs, logfile)
        return
    options = apt_options(work)
    if not glob.glob(os.path.join(work, "apt", "lists", "*Sources*")):
        log("apt-get update (a private list of deb-src bookworm main)")
        run(["apt-get"] + options + ["update"], pkgs, logfile)
    log(f"apt-get source --download-only {cfg['package']}")
    run(["apt-get"] + options + ["source", "--download-only", cfg["package"]], pkgs, logfile)


def tarball_of(cfg, work, source_dirs):
    """The tarball of the code base's sources, fetched when no directory holds it."""
    pkgs = os.path.join(work, "pkgs")
    for attempt in range(2):
        if cfg.get("binary"):
            name = os.path.basename(cfg["tarball"])
            found = [cfg["tarball"]] + [os.path.join(d, name) for d in source_dirs]
            found += glob.glob(os.path.join(pkgs, cfg["package"], "usr", "src", name))
            found = [f for f in found if os.path.isfile(f)]
            tarball = found[0] if found else None
        else:
            tarball = orig_tarball(cfg["package"], source_dirs + [pkgs])
        if tarball is not None:
            return tarball
        if attempt == 0:
            fetch(cfg, work, pkgs)
    sys.exit(f"accuracy: no tarball of {cfg['package']} in {pkgs}")


def unpacked(tarball, cfg, parent):
    """The code base's top directory below parent, unpacked from the tarball when missing."""
    found = sorted(glob.glob(os.path.join(parent, cfg["top"])))
    if found:
        return found[-1]
    os.makedirs(parent, exist_ok=True)
    subprocess.run(["tar", "xf", tarball], cwd=parent, check=True)
    found = sorted(glob.glob(os.path.join(parent, cfg["top"])))
    if not found:
        sys.exit(f"accuracy: {tarball} did not unpack to {cfg['top']}")
    return found[-1]


def sources(base, cfg, work, source_dirs, steps):
    """The checkout to build and a second, unbuilt copy of it (fetched and unpacked when
    missing)."""
    trees = [os.path.join(work, "src", base), os.path.join(work, "pristine", base)]
    if all(glob.glob(os.path.join(t, cfg["top"])) for t in trees):
        return [unpacked(None, cfg, t) for t in trees]
    tarball = timed(steps, "fetch", tarball_of, cfg, work, source_dirs)
    return [unpacked(tarball, cfg, t) if glob.glob(os.path.join(t, cfg["top"]))
            else timed(steps, "unpack" if i == 0 else "unpack again", unpacked, tarball, cfg, t)
            for i, t in enumerate(trees)]


def build(top, cfg, work, base, jobs, steps):
    db = os.path.join(top, "compile_commands.json")
    if os.path.exists(db):
        return db
    logfile = os.path.join(work, f"build-{base}.log")
    log(f"building {base} (log in {logfile})")
    commands = [[w.format(jobs=jobs) for w in cmd] for cmd in cfg["build"]]
    started = time.perf_counter()
    if cfg.get("generate"):
        for cmd in commands:
            run(cmd, top, logfile)
        steps.record("build", time.perf_counter() - started)
        timed(steps, "compile_commands.json", run, cfg["generate"], top, logfile)
    else:
        for cmd in commands[:-1]:
            run(cmd, top, logfile)
        run(["bear", "--output", db, "--"] + commands[-1], top, logfile)
        steps.record("build", time.perf_counter() - started)
    return db


def truth_of(base, top, cfg, db, work, a, steps):
    out = os.path.join(work, f"truth-{base}.json")
    if not os.path.exists(out) or a.fresh:
        log(f"clang's view of {base}")
        cmd = [sys.executable, os.path.join(HERE, "clang_truth.py"), db, "--root", top, "--clang", a.clang,
               "-j", str(a.jobs), "-o", out + ".tmp"]
        if cfg["under"]:
            cmd += ["--under", cfg["under"]]
        if cfg.get("units"):
            cmd += ["--units", cfg["units"]]
        timed(steps, "truth", subprocess.run, cmd, check=True)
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


def offers(binary, option):
    """Whether the binary's --help lists the long option."""
    r = subprocess.run([binary, "--help"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return f"{option}=" in r.stdout.decode(errors="replace") or f"{option} " in r.stdout.decode(errors="replace")


def shared_flags(db, top, cfg):
    """The -D, -U and -I options every measured unit's command gives, in the first one's
    order (-I made absolute)."""
    entries, _ = clang_truth.entries_under(db, top, cfg["under"], [u for u in cfg.get("units", "").split(",") if u])
    common = None
    for e in entries:
        args = clang_truth.clang_arguments(e, "cc")[1:]
        flags = []
        i = 0
        while i < len(args):
            a = args[i]
            for opt in ("-D", "-U", "-I"):
                if a == opt and i + 1 < len(args):
                    value = args[i + 1]
                    i += 1
                elif a.startswith(opt) and len(a) > 2:
                    value = a[2:]
                else:
                    continue
                if opt == "-I":
                    value = os.path.normpath(os.path.join(e["directory"], value))
                flags.append(opt + value)
                break
            i += 1
        common = flags if common is None else [f for f in common if f in set(flags)]
    return common or []


def kconfig_flags(path):
    """A Kconfig .config as -D options: =y defines CONFIG_X, =m CONFIG_X_MODULE, any other
    value CONFIG_X as that value."""
    flags = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line.startswith("CONFIG_") or "=" not in line:
                continue
            name, value = line.split("=", 1)
            if value == "y":
                flags.append(f"-D{name}=1")
            elif value == "m":
                flags.append(f"-D{name}_MODULE=1")
            elif value != "n":
                flags.append(f"-D{name}={value}")
    return flags


def configuration(binary, db, top, cfg):
    """The options that give corvane-graph the build's configuration, and the row's name for
    them."""
    if offers(binary, "--compile-commands"):
        name = "compile_commands.json" + (f" + {cfg['config']}" if cfg.get("config") else "")
        return ["--compile-commands=" + db], name
    flags = shared_flags(db, top, cfg)
    name = f"fallback: {len(flags)} -D/-U/-I"
    if cfg.get("config"):
        more = kconfig_flags(os.path.join(top, cfg["config"]))
        flags += more
        name += f" + {len(more)} -D of {cfg['config']}"
    return flags, name


def answer_of(binary, options, root, listfile, runs, top=None):
    """corvane-graph's document and its best wall time of runs: on the files of `listfile`
    from the root, or, when `top` is given, on the whole checkout as a user gives it (its top
    directory, from there); its paths made relative to the root."""
    inputs = ["."] if top else [f"--files-from={listfile}"]
    cwd = top or root
    cmd = [binary] + options + ["--format", "json"] + inputs
    best = None
    out = None
    with tempfile.TemporaryFile() as err:
        for i in range(runs):
            err.seek(0)
            err.truncate()
            with tempfile.TemporaryFile() as doc_file:
                started = time.perf_counter()
                r = subprocess.run(cmd, cwd=cwd, stdout=doc_file, stderr=err)
                took = time.perf_counter() - started
                if r.returncode != 0:
                    err.seek(0)
                    shown = " ".join(cmd) if len(cmd) < 40 else " ".join(cmd[:3] + ["..."] + cmd[-3:])
                    sys.exit(f"accuracy: {shown} failed: {err.read()[-2000:].decode(errors='replace')}")
                best = took if best is None else min(best, took)
                if i == runs - 1:
                    doc_file.seek(0)
                    out = doc_file.read()
    doc = json.loads(out)
    del out
    if top:
        for f in doc["files"]:
            f["path"] = os.path.relpath(os.path.join(top, f["path"]), root)
    return doc, best


def percent(x):
    return f"{100 * x:.1f}"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("workdir", nargs="?", default=os.path.join(TOP, "build", "accuracy"))
    p.add_argument("--binary", default=os.path.join(TOP, "build", "default", "corvane-graph"))
    p.add_argument("--bases", default="lua,zlib,redis,linux", help="comma-separated: " + ",".join(BASES))
    p.add_argument("--sources", action="append", default=[],
                   help="a directory holding the packages' tarballs (PKG_*.orig.tar.*, linux-source-6.1.tar.xz)")
    p.add_argument("--clang", default="clang-14")
    p.add_argument("-j", "--jobs", type=int, default=3, help="jobs of the builds and of clang")
    p.add_argument("--runs", type=int, default=3, help="corvane-graph runs, the best counted")
    p.add_argument("--fresh", action="store_true", help="ask clang again even when its answer is kept")
    p.add_argument("--extra", default="", help="comma-separated further rows: left-out (each answer "
                   "without what it marks left_out), classic (--scan=classic on the build's files)")
    a = p.parse_args()
    binary = os.path.abspath(a.binary)
    if not os.access(binary, os.X_OK):
        sys.exit(f"accuracy: no corvane-graph at {binary}")
    work = os.path.abspath(a.workdir)
    os.makedirs(work, exist_ok=True)
    for tool in ("bear", a.clang, "make"):
        if shutil.which(tool) is None:
            sys.exit(f"accuracy: {tool} is not installed")
    extra = [x for x in a.extra.split(",") if x]
    if "left-out" in extra and not accepts(binary, "--scan=c"):
        extra.remove("left-out")
    if "classic" in extra and not accepts(binary, "--scan=classic"):
        extra.remove("classic")

    rows = []
    times = []
    for base in a.bases.split(","):
        cfg = BASES[base]
        steps = Steps(work, base)
        top, plain_top = sources(base, cfg, work, [os.path.abspath(s) for s in a.sources], steps)
        db = build(top, cfg, work, base, a.jobs, steps)
        truth = truth_of(base, top, cfg, db, work, a, steps)
        root = truth["root"]
        plain_root = os.path.join(plain_top, os.path.relpath(root, top))
        files = input_files(truth)
        listfile = os.path.join(work, f"files-{base}.list")
        with open(listfile, "w") as f:
            f.write("".join(x + "\n" for x in files))
        # The unbuilt copy lacks what the build generated.
        plain_files = [x for x in files if os.path.isfile(os.path.join(plain_root, x))]
        plain_listfile = os.path.join(work, f"files-{base}-unbuilt.list")
        with open(plain_listfile, "w") as f:
            f.write("".join(x + "\n" for x in plain_files))
        build_options, build_name = configuration(binary, db, top, cfg)
        runs = min(a.runs, cfg.get("runs", a.runs))
        # (inputs, configuration's name, options, root, list, top or None)
        # The unbuilt copy holds no configuration; a binary that looks for one is told not to.
        none = ["--no-build-config"] if offers(binary, "--no-build-config") else []
        views = [
            ("files", "none", none, plain_root, plain_listfile, None),
            ("files", build_name, build_options, root, listfile, None),
            ("whole", "none", none, plain_root, None, plain_top),
            ("whole", build_name, build_options, root, None, top),
        ]
        if "classic" in extra:
            views.append(("files, classic", "none", none + ["--scan=classic"], plain_root, plain_listfile, None))
        for inputs, config_name, options, view_root, view_list, view_top in views:
            log(f"corvane-graph on {base}: {inputs}, configuration {config_name}")
            answer, seconds = answer_of(binary, options, view_root, view_list, runs, view_top)
            # With left-out, each answer is scored again without what it marks left_out.
            for configured in (False, True) if "left-out" in extra and "classic" not in inputs else (False,):
                figures, misses, wrong = score.score(truth, answer, configured)
                slug = inputs.replace(", ", "-") + ("-none" if config_name == "none" else "-build")
                slug += "-left-out" if configured else ""
                name = config_name + (", left_out dropped" if configured else "")
                score.write_lists(os.path.join(work, f"misses-{base}-{slug}.txt"), base,
                                  f"{inputs}, configuration {name}", misses, wrong, figures)
                rows.append([
                    base, inputs, name,
                    f"{len(truth['units'])} / {len(answer['files'])}", str(figures["functions"]),
                    f"{figures['edges_a']} / {figures['edges_ab']}", percent(figures["recall_a"]),
                    percent(figures["recall_ab"]), percent(figures["precision"]), str(figures["unlinked"]),
                    str(figures["outside"]),
                    f"{percent(figures['functions_precision'])} / {percent(figures['functions_recall'])}",
                    f"{seconds:.3f}", f"{truth['seconds']:.1f}",
                ])
                del misses, wrong
            del answer
        t = steps.times
        times.append([base] + [f"{t[k]:.1f}" if k in t else "" for k in
                               ("fetch", "unpack", "unpack again", "build", "compile_commands.json", "truth")]
                     + [f"{truth['seconds']:.1f}", f"{truth.get('wall_seconds', 0):.1f}",
                        f"{truth.get('linked_seconds', 0):.1f}"])
    head = ["code base", "inputs", "configuration", "units / files", "functions", "calls a / a+b", "recall a %",
            "recall a+b %", "precision %", "bound to unlinked", "set aside", "functions P / R %",
            "corvane-graph s", "clang dump s"]
    print_table(head, rows, 3)
    print()
    head = ["code base", "fetch s", "unpack s", "unpack again s", "build s", "compile_commands.json s", "truth s",
            "clang dumps s (sum)", "clang units s (wall)", "clang -M s (wall)"]
    print_table(head, times, 1)
    print(f"\nmisses and wrong calls: {work}/misses-*.txt", file=sys.stderr)


def print_table(head, rows, text_columns):
    print("| " + " | ".join(head) + " |")
    print("|" + "|".join("---" if i < text_columns else "---:" for i in range(len(head))) + "|")
    for r in rows:
        print("| " + " | ".join(r) + " |")


if __name__ == "__main__":
    main()
