#!/usr/bin/env python3
"""Runs random C-ish sources and the repository's own sources through both corvane and
corvane-graph and checks that they see the same graph: corvane's printed tree must equal
the tree that corvane's printing rules draw from corvane-graph's JSON, read with the same
scan (--scan=classic).

Inputs outside corvane's limits (a file of 65536 bytes or more, a name longer than 77
bytes, a name defined twice) and inputs with calls before a file's first definition (which
corvane hands to the function before, and corvane-graph to none) are not compared; the
run fails if too few inputs were compared.

usage: graph_vs_corvane.py CORVANE CORVANE_GRAPH SOURCE_DIR [RANDOM_CASES]
"""
import json
import os
import random
import subprocess
import sys
import tempfile

NEST = 32  # corvane's default nesting limit
KEYWORDS = ["if", "while", "for", "switch", "return", "sizeof", "int", "char", "static"]
LIBRARY = ["printf", "malloc", "free", "strlen", "memcpy", "exit"]


def raw(obj, key):
    return bytes.fromhex(obj[key + "_hex"]) if key + "_hex" in obj else obj[key].encode()


def corvane_tree(graph):
    """Returns the lines, as bytes, and the number of depth cuts that corvane prints for
    the graph: every subtree in full, recursion closed along the path, cut at NEST - 2."""
    functions = graph["functions"]
    lines = []
    cuts = 0
    flags = [False] * (NEST + 1)
    path = [b""] * (NEST + 1)

    def prefix(depth):
        text = b""
        for c in range(1, depth):
            text += b"  |   " if flags[c] else b"      "
        return text + (b"  +---" if depth > 0 else b"")

    def subtree(nodes, depth):
        nonlocal cuts
        if depth >= NEST - 1:
            cuts += 1
            return
        for i, (name, target) in enumerate(nodes):
            flags[depth] = i + 1 < len(nodes)
            line = prefix(depth) + name
            if target is None:
                lines.append(line + b"(*)")
                continue
            calls = calls_of(target)
            if not calls:
                lines.append(line + b"()")
            elif name in path[:depth]:
                lines.append(line + b"()")
                flags[depth + 1] = False
                lines.append(prefix(depth + 1) + b"(recursion)")
            else:
                lines.append(line + b"()")
                path[depth] = name
                subtree(calls, depth + 1)

    def calls_of(f):
        return [(raw(c, "name"), c["to"]) for c in functions[f]["calls"]]

    subtree([(raw(functions[r], "name"), r) for r in graph["roots"]], 0)
    return lines, cuts


def comparable(graph, paths):
    if graph["duplicates"]:
        return False
    if any(f.get("unowned_calls", 0) for f in graph["files"]):
        return False
    if any(os.path.getsize(p) >= 65536 for p in paths):
        return False
    names = [raw(f, "name") for f in graph["functions"]]
    names += [raw(u, "name") for u in graph["undefined"]]
    return all(len(n) <= 77 for n in names)


def compare(corvane, graph_program, paths, cwd, label):
    """Returns True when compared and equal, None when not comparable; raises on a
    difference."""
    # The classic scan is corvane's; the C reader sees what a compiler sees instead.
    graph_run = subprocess.run([graph_program, "--scan=classic", "--format=json", "--"] + paths,
                               cwd=cwd, capture_output=True, check=False)
    if graph_run.returncode not in (0, 1):
        raise AssertionError(f"{label}: corvane-graph failed: {graph_run.stderr!r}")
    graph = json.loads(graph_run.stdout)
    if not comparable(graph, [os.path.join(cwd, p) for p in paths]):
        return None
    env = {"PATH": "/usr/bin:/bin", "TMP": cwd}
    run = subprocess.run([corvane] + paths, cwd=cwd, env=env, capture_output=True, check=False)
    expected = run.stdout.split(b"\n")[:-1]
    got, cuts = corvane_tree(graph)
    if got != expected:
        for i, (a, b) in enumerate(zip(expected, got)):
            if a != b:
                raise AssertionError(f"{label}: line {i + 1}: corvane {a!r}, graph {b!r}")
        raise AssertionError(f"{label}: corvane {len(expected)} lines, graph {len(got)}")
    if run.stderr.count(b"nest too deep\n") != cuts:
        raise AssertionError(f"{label}: corvane cut {run.stderr.count(b'nest too deep')} "
                             f"times, graph {cuts}")
    return True


def random_body(rng, pool):
    parts = []
    for _ in range(rng.randint(0, 5)):
        kind = rng.random()
        callee = rng.choice(pool + LIBRARY)
        if kind < 0.45:
            parts.append(f"{callee}(x);")
        elif kind < 0.55:
            parts.append(f"if ({rng.choice(pool)}(1)) {{ {callee}(); }}")
        elif kind < 0.62:
            parts.append(f'printf("{callee}() %d", {callee}(2)); /* {rng.choice(pool)}() */')
        elif kind < 0.68:
            parts.append(f"// {rng.choice(pool)}();\n")
        elif kind < 0.74:
            parts.append(f"x = a ??( 1 ??) + {callee}(3);")
        elif kind < 0.80:
            parts.append(f"{callee}(\\\n  y);")
        elif kind < 0.86:
            parts.append(f"while (n--) {{ {callee}(n); {rng.choice(pool)}(n); }}")
        elif kind < 0.90:
            parts.append(f"p->{rng.choice(pool)} = {callee};")
        else:
            parts.append(f"{rng.choice(KEYWORDS)} ({callee}(z));")
    return " ".join(parts)


def chain_sources(rng):
    """A chain deeper than corvane's nesting limit, over two files."""
    n = rng.randint(NEST - 3, NEST + 8)
    lines = [f"int c{i}(void) {{ c{i + 1}(); {rng.choice(LIBRARY)}(); }}\n" for i in range(n)]
    cut = rng.randrange(1, n)
    return ["".join(lines[:cut]), "".join(lines[cut:])]


def random_sources(rng):
    if rng.random() < 0.05:
        return chain_sources(rng)
    pool = [rng.choice("abcdefgh") + str(i) for i in range(rng.randint(1, 9))]
    pool = sorted(set(pool), key=pool.index)
    rng.shuffle(pool)
    files = [[] for _ in range(rng.randint(1, 4))]
    for name in pool:
        files[rng.randrange(len(files))].append(name)
    texts = []
    for names in files:
        out = ["#include <stdio.h>\n"]
        if rng.random() < 0.15:
            out.append(f"int table[] = {{ {rng.choice(pool)}(1) }};\n")  # before any definition
        for name in names:
            style = rng.random()
            if style < 0.2:
                out.append(f"static int\n{name}(a, b)\nint a; char *b;\n{{\n")
            elif style < 0.3:
                out.append(f"void {name}(void) ??<\n")
            else:
                out.append(f"int {name}(int x)\n{{\n")
            out.append("  " + random_body(rng, pool) + "\n")
            if rng.random() < 0.2:
                out.append("  { int inner; " + random_body(rng, pool) + " }\n")
            out.append("??>\n" if style >= 0.2 and style < 0.3 else "}\n")
            if rng.random() < 0.15:
                out.append(f"struct s {{ int (*f)(void); }} v = {{ {rng.choice(pool)} }};\n")
        text = "".join(out)
        if rng.random() < 0.3:
            text = text.replace("\n", "\r\n")
        texts.append(text)
    return texts


def repository_groups(source):
    groups = [[os.path.join(source, "examples", "calc", n)
               for n in sorted(os.listdir(os.path.join(source, "examples", "calc")))
               if n.endswith(".c")]]
    for directory in [os.path.join(source, "examples", "limits"),
                      os.path.join(source, "tests", "e2e", "inputs")]:
        for n in sorted(os.listdir(directory)):
            if n.endswith(".c"):
                groups.append([os.path.join(directory, n)])
    cases = os.path.join(source, "tests", "e2e", "cases")
    for case in sorted(os.listdir(cases)):
        input_dir = os.path.join(cases, case, "input")
        if os.path.isdir(input_dir):
            files = sorted(os.path.join(input_dir, n) for n in os.listdir(input_dir)
                           if n.endswith(".c") and os.path.isfile(os.path.join(input_dir, n)))
            if files:
                groups.append(files)
    return groups


def main():
    corvane, graph_program, source = sys.argv[1:4]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 300
    compared = skipped = 0
    with tempfile.TemporaryDirectory(prefix="corvane-differential-") as work:
        for group in repository_groups(source):
            case_dir = tempfile.mkdtemp(dir=work)
            names = []
            for i, path in enumerate(group):
                name = f"{i}_{os.path.basename(path)}"
                with open(path, "rb") as src, open(os.path.join(case_dir, name), "wb") as dst:
                    dst.write(src.read())
                names.append(name)
            result = compare(corvane, graph_program, names, case_dir, " ".join(group))
            compared += result is True
            skipped += result is None
        real = compared
        rng = random.Random(20261220)
        for n in range(count):
            case_dir = tempfile.mkdtemp(dir=work)
            names = []
            for i, text in enumerate(random_sources(rng)):
                names.append(f"f{i}.c")
                with open(os.path.join(case_dir, names[-1]), "wb") as out:
                    out.write(text.encode())
            result = compare(corvane, graph_program, names, case_dir, f"random case {n}")
            compared += result is True
            skipped += result is None
    print(f"compared {compared} inputs ({real} from the repository), skipped {skipped}")
    if real < 5 or compared < count // 2:
        raise AssertionError("too few inputs were within corvane's limits")


if __name__ == "__main__":
    main()
