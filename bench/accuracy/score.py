#!/usr/bin/env python3
"""Scores a corvane-graph JSON document against the truth clang_truth.py wrote.

Functions are matched by (name, file); calls by (caller name, caller file, callee name,
callee file), a callee with several candidate definitions on either side matching when any
of them does. Calls of kind "indirect" or "reference" are left out; members the scorer does
not know are ignored.
"""

import argparse
import json
import os
import sys


def _norm(path):
    return os.path.normpath(path)


def _target_ids(call):
    """The ids of the definitions a call binds to: "to" and any "candidates"."""
    ids = []
    if call.get("to") is not None:
        ids.append(call["to"])
    for c in call.get("candidates") or ():
        if isinstance(c, dict):
            c = c.get("id", c.get("to"))
        if isinstance(c, int) and c not in ids:
            ids.append(c)
    return ids


def read_answer(doc, configured=False):
    """(functions, calls) of a corvane-graph document: functions (name, file) -> line;
    calls a dict (caller name, caller file, callee name) -> {"files": set, "lines": list}.
    With `configured`, what the document marks "left_out" (code the inputs' own
    configuration leaves out) is left out here too."""
    files = [_norm(f["path"]) for f in doc["files"]]
    by_id = {}
    functions = {}
    for f in doc["functions"]:
        key = (f["name"], files[f["file"]])
        by_id[f["id"]] = key
        if configured and f.get("left_out"):
            continue
        functions.setdefault(key, f.get("line", 0))
    calls = {}
    for f in doc["functions"]:
        if configured and f.get("left_out"):
            continue
        caller = by_id[f["id"]]
        for c in f.get("calls", ()):
            if c.get("kind") in ("indirect", "reference"):
                continue
            lines = list(c.get("lines", ()))
            if configured and c.get("left_out"):
                lines = [n for n, out in zip(lines, c["left_out"]) if not out]
                if not lines:
                    continue
            targets = [i for i in _target_ids(c) if i in by_id]
            if configured:
                targets = [i for i in targets if not doc["functions"][i].get("left_out")]
            key = (caller[0], caller[1], c["name"])
            got = calls.setdefault(key, {"files": set(), "lines": []})
            got["files"].update(by_id[i][1] for i in targets)
            got["lines"].extend(lines)
    return functions, calls


def _in_ranges(ranges, line):
    return any(lo <= line <= hi for lo, hi in ranges)


def score(truth, answer_doc, configured=False):
    """The figures, and the lists of misses and wrong calls and of missed and wrong
    definitions (in "functions" of the figures) of one answer (read as read_answer reads
    it)."""
    functions, calls = read_answer(answer_doc, configured)
    truth_functions = {(f["name"], f["file"]): f for f in truth["functions"]}
    compiled = truth.get("compiled_lines", {})
    # Definitions are judged in the files the build read.
    seen_files = set(compiled) | {f for _, f in truth_functions}
    answer_in_build = {k for k in functions if k[1] in seen_files}
    found_functions = answer_in_build & set(truth_functions)
    function_misses = [(k, truth_functions[k]["line"]) for k in sorted(set(truth_functions) - set(functions))]
    function_wrong = []
    for k in sorted(answer_in_build - set(truth_functions)):
        line = functions[k]
        lines = compiled.get(k[1])
        if lines is not None and not _in_ranges(lines, line):
            cause = "its line is not compiled (#if branch, or a macro's body)"
        elif k[0] in truth.get("macros", {}):
            cause = "the name is a macro in the build"
        else:
            cause = "not a definition the compiler sees"
        function_wrong.append((k, line, cause))

    truth_names = {}
    for name, file in truth_functions:
        truth_names.setdefault(name, set()).add(file)
    truth_calls = {}
    for e in truth["edges"]:
        truth_calls.setdefault((e["caller"], e["caller_file"], e["callee"]), []).append(e)
    references = {(r["caller"], r["caller_file"], r["callee"]) for r in truth.get("references", ())}

    found_a = found_ab = total_a = 0
    misses = []
    for e in truth["edges"]:
        key = (e["caller"], e["caller_file"], e["callee"])
        got = calls.get(key)
        hit = got is not None and bool(got["files"] & set(e["callee_files"]))
        total_a += e["written"]
        found_ab += hit
        found_a += hit and e["written"]
        if not hit:
            misses.append((e, _miss_cause(e, key, got, functions, truth_functions)))

    linked_files = set(truth.get("linked_files", ())) - seen_files
    outside = {tuple(k) for k in truth.get("outside_calls", ())}

    def linked(name, file):
        return (name, file) in truth_functions or file in linked_files

    bound = right = set_aside = 0
    wrong = []
    unlinked = []
    for key, got in calls.items():
        caller = key[:2]
        if caller not in truth_functions or not got["files"]:
            continue
        edges = truth_calls.get(key, ())
        not_linked = sorted(f for f in got["files"] if not linked(key[2], f))
        if not_linked:
            unlinked.append((key, got, not_linked))
        if any(got["files"] & set(e["callee_files"]) for e in edges):
            right += 1
        elif not edges and key in outside and not not_linked and not got["files"] & seen_files:
            set_aside += 1
            continue
        else:
            wrong.append((key, got, _wrong_cause(key, got, edges, truth_functions, truth_names, references, compiled,
                                                 truth.get("macros", {}))))
        bound += 1

    def ratio(n, d):
        return n / d if d else 1.0

    figures = {
        "units": len(truth.get("units", ())),
        "functions": len(truth_functions),
        "edges_a": total_a,
        "edges_ab": len(truth["edges"]),
        "recall_a": ratio(found_a, total_a),
        "recall_ab": ratio(found_ab, len(truth["edges"])),
        "precision": ratio(right, bound),
        "unlinked": len(unlinked),
        "outside": set_aside,
        "found_a": found_a,
        "found_ab": found_ab,
        "bound": bound,
        "right": right,
        "functions_precision": ratio(len(found_functions), len(answer_in_build)),
        "functions_recall": ratio(len(found_functions), len(truth_functions)),
        "function_misses": function_misses,
        "function_wrong": function_wrong,
        "unlinked_calls": unlinked,
    }
    return figures, misses, wrong


def _miss_cause(e, key, got, functions, truth_functions):
    caller = (e["caller"], e["caller_file"])
    if caller not in functions:
        return "caller's definition not found"
    if got is not None:
        if got["files"]:
            return "bound to " + ", ".join(sorted(got["files"]))
        return "callee left undefined"
    if not e["written"]:
        return "made by the expansion of " + ", ".join(e["macros"] or ["a macro"])
    callee = truth_functions.get((e["callee"], e["callee_files"][0]))
    if callee and callee["static"] and e["callee_files"][0] != e["caller_file"]:
        return "callee static in " + e["callee_files"][0]
    if e["macros"]:
        return "also made by " + ", ".join(e["macros"]) + "; written call not seen"
    return "written call not seen"


def _wrong_cause(key, got, edges, truth_functions, truth_names, references, compiled, macros):
    caller, caller_file, callee = key
    if edges:
        linked = ", ".join(sorted({f for e in edges for f in e["callee_files"]}))
        if not any((callee, f) in truth_functions for f in got["files"]):
            return "bound to a definition the build leaves out (the linker takes " + linked + ")"
        return "bound to the wrong definition (the linker takes " + linked + ")"
    if callee not in truth_names:
        return "callee's definition not compiled (#if branch or a file not built)"
    if key in references:
        return "a use of the function as a value taken as a call"
    lines = compiled.get(caller_file)
    if lines is not None and got["lines"] and not any(_in_ranges(lines, n) for n in got["lines"]):
        return "the call's lines are not compiled (#if branch, or a macro's body)"
    if callee in macros:
        return "the name is a macro in the build (defined in " + ", ".join(macros[callee]) + ")"
    return "no such call in the build (in a macro's argument that its expansion drops, or a member)"


def write_lists(path, base, variant, misses, wrong, figures=None):
    """Writes the remaining misses and wrong calls (and definitions, given the figures), one
    a line, with file:line and a guessed cause."""
    with open(path, "w") as f:
        if figures is not None:
            f.write(f"# {base}, corvane-graph {variant}: definitions missed and found wrongly\n")
            for (name, file), line in figures["function_misses"]:
                f.write(f"function-miss {file}:{line} {name}\n")
            for (name, file), line, cause in figures["function_wrong"]:
                f.write(f"function-wrong {file}:{line} {name} {cause}\n")
            f.write(f"# {base}, corvane-graph {variant}: calls bound to a definition the build does not link\n")
            for key, got, files in sorted(figures["unlinked_calls"], key=lambda u: (u[0][1], min(u[1]["lines"] or [0]))):
                line = min(got["lines"]) if got["lines"] else 0
                f.write(f"unlinked {key[1]}:{line} {key[0]} -> {key[2]} ({', '.join(files)})\n")
        f.write(f"# {base}, corvane-graph {variant}: calls the compiler makes that were missed\n")
        for e, cause in sorted(misses, key=lambda m: (m[0]["at"][0] or "", m[0]["at"][1])):
            kind = "written" if e["written"] else "macro"
            f.write(f"miss {e['at'][0]}:{e['at'][1]} {e['caller']} -> {e['callee']} "
                    f"({', '.join(e['callee_files'])}) [{kind}] {cause}\n")
        f.write(f"# {base}, corvane-graph {variant}: calls found that the compiler does not make\n")
        for key, got, cause in sorted(wrong, key=lambda w: (w[0][1], min(w[1]["lines"] or [0]))):
            line = min(got["lines"]) if got["lines"] else 0
            f.write(f"wrong {key[1]}:{line} {key[0]} -> {key[2]} "
                    f"({', '.join(sorted(got['files']))}) {cause}\n")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("truth")
    p.add_argument("answer")
    a = p.parse_args()
    with open(a.truth) as f:
        truth = json.load(f)
    with open(a.answer) as f:
        answer = json.load(f)
    figures, _, _ = score(truth, answer)
    del figures["function_misses"], figures["function_wrong"], figures["unlinked_calls"]
    json.dump(figures, sys.stdout, indent=1, sort_keys=True)
    print()


if __name__ == "__main__":
    main()
