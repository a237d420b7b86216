#!/usr/bin/env python3
"""The call graph clang sees in a build: the ground truth of the accuracy bench.

For each entry of a compile_commands.json whose source lies under the code base, runs clang
with the entry's own arguments plus -fsyntax-only and a JSON dump of the AST, and collects:

- every function definition (a FunctionDecl with a body) located in a file of the code base,
  with its name, file (relative to the root), line and linkage;
- every call inside such a definition whose callee is a function (implicit casts and
  parentheses looked through) defined in the code base, bound as the linker binds it: a
  static callee to the definition its translation unit holds, an external one to the
  non-static definitions of that name among the build's units (all of them when several);
- every other use of a defined function's name inside a definition (a reference).

Each occurrence of a call is "written" when the callee's name and both ends of the call are
in the text of the file (outside any macro, or in a macro's argument written at the
invocation), else it was made by a macro's expansion. A second run of clang with -E -dD
tells which lines of each file the build compiled and which macros the code base defines
(for guessing the causes of wrong calls). Calls of a function defined outside the measured
units are kept apart, as outside calls; and every compile command of the build, measured or
not, gives the files it compiles and reads (clang -M): the files the build links from.

Writes one JSON document (see write()) that score.py reads.
"""

import argparse
import codecs
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

# Arguments that name outputs or dependency files, dropped with the value that follows.
_DROP_WITH_VALUE = {"-o", "-MF", "-MT", "-MQ"}
_DROP = {"-c", "-MD", "-MMD", "-M", "-MM", "-MP", "-S", "-E"}


def clang_arguments(entry, clang):
    """The entry's compiler arguments for clang, without outputs; the source stays."""
    args = entry.get("arguments")
    if args is None:
        args = shlex.split(entry["command"])
    out = [clang]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in _DROP_WITH_VALUE:
            skip = True
            continue
        if a in _DROP or a.startswith("-o") and len(a) > 2 and not a.startswith("-open"):
            continue
        if a.startswith(("-MF", "-MT", "-MQ", "-Wp,-MD", "-Wp,-MMD")):
            continue
        out.append(a)
    # gcc-only warning flags must not stop clang; the warnings themselves are not wanted.
    out += ["-w", "-Wno-unknown-warning-option", "-Qunused-arguments"]
    return out


class _Loc:
    """A resolved source location: spelling and expansion file, line and offset."""

    __slots__ = ("sfile", "sline", "soff", "efile", "eline", "eoff", "etok", "macro", "arg")

    def written_in_text(self):
        """Outside any macro, or a macro argument spelled at the invocation in the file."""
        if not self.macro:
            return True
        return self.arg and self.sfile == self.efile and self.soff > self.eoff


class _LocState:
    """clang's JSON dump leaves out a location's file and line when they are those of the
    location printed before it; this replays that order to restore them."""

    def __init__(self):
        self.file = None
        self.line = 0

    def _bare(self, obj):
        if "offset" not in obj:
            return None
        if "file" in obj:
            self.file = obj["file"]
        if "line" in obj:
            self.line = obj["line"]
        return self.file, self.line, obj["offset"], obj.get("tokLen", 0)

    def resolve(self, obj):
        """The location of a "loc" or range end object; None when it is invalid."""
        if not obj:
            return None
        loc = _Loc()
        if "spellingLoc" in obj:
            s = self._bare(obj["spellingLoc"])
            e = self._bare(obj["expansionLoc"])
            if e is None:
                return None
            if s is None:
                s = e
            loc.macro = True
            loc.arg = bool(obj["expansionLoc"].get("isMacroArgExpansion"))
        else:
            s = e = self._bare(obj)
            if e is None:
                return None
            loc.macro = False
            loc.arg = False
        loc.sfile, loc.sline, loc.soff, _ = s
        loc.efile, loc.eline, loc.eoff, loc.etok = e
        return loc


def _callee_ref(call):
    """The DeclRefExpr naming the function a CallExpr calls, or None."""
    inner = call.get("inner")
    if not inner:
        return None
    node = inner[0]
    while node.get("kind") in ("ImplicitCastExpr", "ParenExpr") and node.get("inner"):
        node = node["inner"][0]
    if node.get("kind") == "DeclRefExpr":
        ref = node.get("referencedDecl", {})
        if ref.get("kind") == "FunctionDecl":
            return node
    return None


def _top_level_decls(stream, chunk=1 << 23):
    """The members of the translation unit's "inner" array, decoded one at a time from a
    byte stream (a unit's dump can take gigabytes; one declaration at a time does not)."""
    text = ""
    pos = 0
    eof = False
    decode = codecs.getincrementaldecoder("utf-8")("replace").decode

    def more():
        nonlocal text, pos, eof
        data = stream.read(max(chunk, len(text) - pos))
        eof = not data
        text = text[pos:] + decode(data, final=eof)
        pos = 0

    while True:
        start = text.find('"inner":', pos)
        if start >= 0:
            pos = start + len('"inner":')
            break
        if eof:
            return
        pos = max(0, len(text) - 8)
        more()
    while True:
        while pos < len(text) and text[pos] in " \t\r\n[":
            pos += 1
        if pos < len(text) or eof:
            break
        more()
    decoder = json.JSONDecoder()
    while True:
        while pos < len(text) and text[pos] in " \t\r\n,":
            pos += 1
        if pos >= len(text):
            if eof:
                return
            more()
            continue
        if text[pos] == "]":
            return
        try:
            obj, end = decoder.raw_decode(text, pos)
        except json.JSONDecodeError:
            if eof:
                raise
            more()
            continue
        if end >= len(text) and not eof:
            more()  # a number or literal may go on in the next chunk
            continue
        pos = end
        yield obj


class _Unit:
    """What one translation unit holds of the code base."""

    def __init__(self, directory, root):
        self.directory = directory
        self.root = root
        self._paths = {}
        self._texts = {}
        self.definitions = {}  # name -> (file, line, static)
        self.static_names = set()
        self.calls = []  # [caller, caller_file, callee, written, file, line, macro]
        self.references = []  # [caller, caller_file, callee, file, line]

    def relative(self, raw):
        """The path of a file clang names, relative to the root, or None outside it."""
        if raw is None or raw.startswith("<"):
            return None  # <built-in>, <scratch space>, <command line>
        got = self._paths.get(raw)
        if got is None and raw not in self._paths:
            full = os.path.realpath(os.path.join(self.directory, raw))
            got = os.path.relpath(full, self.root)
            if got.startswith(".."):
                got = None
            self._paths[raw] = got
        return got

    def shown(self, raw):
        """A file's path for messages: relative to the root, even outside it."""
        if raw.startswith("<"):
            return raw
        return os.path.relpath(os.path.realpath(os.path.join(self.directory, raw)), self.root)

    def macro_name(self, loc):
        """The name of the macro whose invocation a location lies in, read from the file."""
        text = self._texts.get(loc.efile)
        if text is None:
            try:
                with open(os.path.join(self.directory, loc.efile), "rb") as f:
                    text = f.read()
            except OSError:
                text = b""
            self._texts[loc.efile] = text
        name = text[loc.eoff : loc.eoff + max(loc.etok, 1)]
        return name.decode("utf-8", "replace")


def _walk_unit(stream, unit):
    state = _LocState()
    for decl in _top_level_decls(stream):
        owner = None
        if decl.get("kind") == "FunctionDecl":
            loc = state.resolve(decl.get("loc"))
            name = decl.get("name")
            if decl.get("storageClass") == "static":
                unit.static_names.add(name)
            body = any(c.get("kind") == "CompoundStmt" for c in decl.get("inner", ()))
            if body and loc is not None:
                rel = unit.relative(loc.efile)
                if rel is not None:
                    owner = (name, rel)
                    unit.definitions[name] = (rel, loc.eline, name in unit.static_names)
        else:
            state.resolve(decl.get("loc"))
        rng = decl.get("range") or {}
        state.resolve(rng.get("begin"))
        state.resolve(rng.get("end"))
        _walk_inner(decl, owner, state, unit)


def _walk_inner(decl, owner, state, unit):
    pending = {}  # id(DeclRefExpr node) -> (begin, end) of its call
    stack = list(reversed(decl.get("inner", ())))
    while stack:
        node = stack.pop()
        state.resolve(node.get("loc"))
        rng = node.get("range")
        begin = end = None
        if rng:
            begin = state.resolve(rng.get("begin"))
            end = state.resolve(rng.get("end"))
        kind = node.get("kind")
        if owner is not None:
            if kind == "CallExpr":
                ref = _callee_ref(node)
                if ref is not None:
                    pending[id(ref)] = (begin, end)
            elif kind == "DeclRefExpr" and node.get("referencedDecl", {}).get("kind") == "FunctionDecl":
                callee = node["referencedDecl"]["name"]
                call = pending.pop(id(node), None)
                if call is None:
                    if begin is not None:
                        unit.references.append([owner[0], owner[1], callee, unit.relative(begin.efile), begin.eline])
                else:
                    cbegin, cend = call
                    ends = [x for x in (begin, cbegin, cend) if x is not None]
                    written = all(x.written_in_text() for x in ends)
                    at = cbegin or begin
                    macro = None
                    if not written:
                        macro_at = next((x for x in (begin, cbegin, cend) if x is not None and x.macro), at)
                        macro = unit.macro_name(macro_at)
                    unit.calls.append(
                        [owner[0], owner[1], callee, written, unit.relative(at.efile) if at else None,
                         at.eline if at else 0, macro]
                    )
        inner = node.get("inner")
        if inner:
            stack.extend(reversed(inner))


_MARKER = re.compile(r'^# (\d+) "((?:[^"\\]|\\.)*)"')
_DEFINE = re.compile(r"^#define ([A-Za-z_][A-Za-z0-9_]*)")


def _preprocessed(text, unit):
    """From the output of -E -dD: file -> set of lines that hold tokens, and the macros the
    unit defines (in the code base, the system or anywhere), name -> set of files."""
    lines = {}
    macros = {}
    current = None
    shown = None
    line = 0
    for raw in text.split("\n"):
        if raw.startswith("#"):
            m = _MARKER.match(raw)
            if m:
                line = int(m.group(1))
                raw_name = m.group(2).encode().decode("unicode_escape")
                rel = unit.relative(raw_name)
                shown = unit.shown(raw_name)
                current = lines.setdefault(rel, set()) if rel is not None else None
                continue
            d = _DEFINE.match(raw)
            if d or raw.startswith("#undef ") or raw.startswith("#pragma "):
                if d and shown is not None:
                    macros.setdefault(d.group(1), set()).add(shown)
                line += 1
                continue
        if current is not None and raw.strip():
            current.add(line)
        line += 1
    return lines, macros


def _dedup_calls(calls):
    """One record per (caller, file, callee, written, macro): its first place is all that the
    truth keeps of it."""
    seen = set()
    out = []
    for c in calls:
        key = (c[0], c[1], c[2], c[3], c[6])
        if key not in seen:
            seen.add(key)
            out.append(c)
    return out


def analyse(entry, clang, root):
    """The findings of one compile command, as plain data for the parent process."""
    args = clang_arguments(entry, clang)
    directory = entry["directory"]
    unit = _Unit(directory, root)
    started = time.perf_counter()
    with tempfile.TemporaryFile() as err:
        dump = subprocess.Popen(args + ["-fsyntax-only", "-Xclang", "-ast-dump=json"], cwd=directory,
                                stdout=subprocess.PIPE, stderr=err)
        counted = _Counted(dump.stdout)
        try:
            _walk_unit(counted, unit)
        finally:
            dump.stdout.read()
            dump.stdout.close()
            status = dump.wait()
        seconds = time.perf_counter() - started
        if status != 0:
            err.seek(0)
            return {"file": entry["file"], "error": err.read().decode("utf-8", "replace")[-2000:]}
    pre = subprocess.run(args + ["-E", "-dD"], cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    compiled, macros = ({}, {}) if pre.returncode else _preprocessed(pre.stdout.decode("utf-8", "replace"), unit)
    return {
        "file": unit.relative(entry["file"]),
        "seconds": seconds,
        "dump_bytes": counted.bytes,
        "definitions": unit.definitions,
        "static_names": sorted(unit.static_names),
        "calls": _dedup_calls(unit.calls),
        "references": sorted({tuple(r[:3]) for r in unit.references}),
        "compiled": {f: _ranges(sorted(s)) for f, s in compiled.items()},
        "macros": {n: sorted(f) for n, f in macros.items()},
    }


class _Counted:
    """A byte stream that counts what is read from it."""

    def __init__(self, stream):
        self.stream = stream
        self.bytes = 0

    def read(self, n):
        data = self.stream.read(n)
        self.bytes += len(data)
        return data


def read_files(entry, clang, root, top):
    """The files of the code base's top directory that one compile command compiles and
    reads (clang -M), relative to the root (a measured part below the top) even when outside
    it; None when clang cannot read it."""
    args = clang_arguments(entry, clang)
    r = subprocess.run(args + ["-M", "-MG"], cwd=entry["directory"], stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL)
    if r.returncode != 0:
        return None
    text = r.stdout.decode("utf-8", "replace").replace("\\\n", " ")
    words = text.split(":", 1)[1].split() if ":" in text else []
    out = set()
    for w in words:
        full = os.path.realpath(os.path.join(entry["directory"], w))
        if full.startswith(top + os.sep):
            out.add(os.path.relpath(full, root))
    return sorted(out)


def _ranges(lines):
    out = []
    for n in lines:
        if out and out[-1][1] + 1 == n:
            out[-1][1] = n
        elif not out or out[-1][1] < n:
            out.append([n, n])
    return out


def _merge_ranges(ranges):
    out = []
    for lo, hi in sorted(ranges):
        if out and lo <= out[-1][1] + 1:
            out[-1][1] = max(out[-1][1], hi)
        else:
            out.append([lo, hi])
    return out


def fold(unit, compiled, macros):
    """Moves a unit's compiled lines and macros into the running totals (so that a build of
    hundreds of units does not hold every unit's copies)."""
    for f, ranges in unit.pop("compiled", {}).items():
        compiled.setdefault(f, []).extend(ranges)
    for name, files in unit.pop("macros", {}).items():
        macros.setdefault(name, set()).update(files)


def combine(units, compiled=None, macros=None):
    """The truth document from the findings of every unit (and the compiled lines and
    macros fold() took from them)."""
    functions = {}  # (name, file) -> {name, file, line, static}
    external = {}  # name -> set of files of non-static definitions
    for u in units:
        for name, (rel, line, static) in u["definitions"].items():
            functions.setdefault((name, rel), {"name": name, "file": rel, "line": line, "static": static})
            if not static:
                external.setdefault(name, set()).add(rel)
    edges = {}
    outside = set()
    for u in units:
        defs = u["definitions"]
        statics = set(u["static_names"])
        for caller, caller_file, callee, written, file, line, macro in u["calls"]:
            if callee in statics:
                if callee not in defs:
                    continue
                targets = (defs[callee][0],)
            else:
                targets = tuple(sorted(external.get(callee, ())))
            if not targets:
                outside.add((caller, caller_file, callee))  # defined outside the measured units
                continue
            key = (caller, caller_file, callee, targets)
            e = edges.get(key)
            if e is None:
                e = edges[key] = {"caller": caller, "caller_file": caller_file, "callee": callee,
                                  "callee_files": list(targets), "written": False, "macros": [],
                                  "at": [file, line]}
            if written and not e["written"]:
                e["written"] = True
                e["at"] = [file, line]
            if macro and macro not in e["macros"]:
                e["macros"].append(macro)
    references = set()
    for u in units:
        defs = u["definitions"]
        statics = set(u["static_names"])
        for caller, caller_file, callee, *_ in u["references"]:
            if callee in statics:
                targets = (defs[callee][0],) if callee in defs else ()
            else:
                targets = tuple(sorted(external.get(callee, ())))
            if targets:
                references.add((caller, caller_file, callee, targets))
    compiled = {} if compiled is None else compiled
    macros = {} if macros is None else macros
    for u in units:
        fold(u, compiled, macros)
    return {
        "units": sorted({u["file"] for u in units}),
        "seconds": sum(u["seconds"] for u in units),
        "dump_bytes": sum(u["dump_bytes"] for u in units),
        "functions": sorted(functions.values(), key=lambda f: (f["file"], f["line"], f["name"])),
        "edges": sorted(edges.values(), key=lambda e: (e["caller_file"], e["caller"], e["callee"])),
        "references": [{"caller": c, "caller_file": cf, "callee": n, "callee_files": list(t)}
                       for c, cf, n, t in sorted(references)],
        "outside_calls": [list(k) for k in sorted(outside)],
        "compiled_lines": {f: _merge_ranges(r) for f, r in sorted(compiled.items())},
        "macros": {n: sorted(f) for n, f in sorted(macros.items())},
    }


def entries_under(compile_commands, root, under, units=()):
    """The compile commands of sources below root/under (and below one of the `units`
    directories of that, when any are given), in their order, each once; and all the build's
    compile commands of C sources."""
    with open(compile_commands) as f:
        entries = json.load(f)
    base = os.path.realpath(os.path.join(root, under)) if under else os.path.realpath(root)
    bases = [os.path.join(base, u) for u in units] or [base]
    seen = set()
    out = []
    every = []
    for e in entries:
        path = os.path.realpath(os.path.join(e["directory"], e["file"]))
        if not path.endswith(".c"):
            continue
        every.append(e)
        if not any(path.startswith(b + os.sep) for b in bases):
            continue
        args = tuple(clang_arguments(e, "clang"))
        if (path, args) in seen:
            continue
        seen.add((path, args))
        out.append(e)
    return out, every


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("compile_commands")
    p.add_argument("--root", required=True, help="the code base's top directory")
    p.add_argument("--under", default="", help="measure only sources below this subdirectory, the root of paths")
    p.add_argument("--units", default="", help="comma-separated: measure only the units below these directories "
                   "of the root (paths stay relative to the root)")
    p.add_argument("--clang", default="clang-14")
    p.add_argument("-j", "--jobs", type=int, default=3)
    p.add_argument("-o", "--output", required=True)
    a = p.parse_args()
    root = os.path.realpath(os.path.join(a.root, a.under)) if a.under else os.path.realpath(a.root)
    units_under = [u for u in a.units.split(",") if u]
    entries, every = entries_under(a.compile_commands, a.root, a.under, units_under)
    if not entries:
        sys.exit(f"clang_truth: no compile command under {root}")
    started = time.perf_counter()
    units = []
    compiled = {}
    macros = {}
    linked = set()
    with concurrent.futures.ProcessPoolExecutor(max_workers=a.jobs) as pool:
        for u in pool.map(analyse, entries, [a.clang] * len(entries), [root] * len(entries)):
            fold(u, compiled, macros)
            units.append(u)
        truth_seconds = time.perf_counter() - started
        # The files every compile command reads, measured or not: where the build's linked
        # definitions can stand (a build of several programs and libraries links them all).
        top = os.path.realpath(a.root)
        for files in pool.map(read_files, every, [a.clang] * len(every), [root] * len(every),
                              [top] * len(every), chunksize=8):
            linked.update(files or ())
    failed = [u for u in units if "error" in u]
    for u in failed:
        print(f"clang_truth: {u['file']} failed:\n{u['error']}", file=sys.stderr)
    if failed:
        sys.exit(1)
    doc = combine(units, compiled, macros)
    doc["root"] = root
    doc["linked_files"] = sorted(linked | set(doc["compiled_lines"]) | set(doc["units"]))
    doc["wall_seconds"] = truth_seconds
    doc["linked_seconds"] = time.perf_counter() - started - truth_seconds
    with open(a.output, "w") as f:
        json.dump(doc, f, indent=0)
        f.write("\n")


if __name__ == "__main__":
    main()
