#!/usr/bin/env python3
"""Counts the calls of a corvane-graph JSON document that C's linkage rules out.

A call (direct, or a reference: a function's name used as a value) that binds to a
function marked "static" in a file that is neither the caller's file nor one the caller's
file includes, directly or through others (the closure of the files' "includes"), is one
that no compiler would make. The script prints how many there are, as caller-callee pairs
and as call sites, with the first examples, and exits 1 when there are any.

It also prints how many calls bind to another file's static whatever the includes, how
many calls of printk bind to a definition under arch/um, and how many calls bind under an
arch/ directory other than the caller's (the caller under another arch, or outside arch/).

A document of --scan=classic marks no function static and names no includes:
--facts-from takes both from a document of the default scan of the same files (functions
matched by path, name and line; files by path).

The document is read as a stream, one element of its long arrays at a time, so that the
whole of Linux (some hundreds of MB) is checked in a few hundred MB of memory.

Usage: bench/linkage_check.py GRAPH.json [--facts-from DEFAULT.json] [--examples 20]
"""
import argparse
import json
import re
import sys
from array import array

CHUNK = 1 << 24


class Stream:
    """The members of a JSON document's top-level object, read a piece at a time."""

    def __init__(self, path):
        self.file = open(path, encoding="utf-8", errors="surrogateescape")
        self.buf = ""
        self.pos = 0
        self.eof = False
        self.decoder = json.JSONDecoder()

    def fill(self):
        more = self.file.read(CHUNK)
        self.eof = more == ""
        self.buf = self.buf[self.pos:] + more
        self.pos = 0

    def peek(self):
        """Returns the next character that is not white space, or "" at the end."""
        while True:
            while self.pos < len(self.buf) and self.buf[self.pos] in " \t\r\n":
                self.pos += 1
            if self.pos < len(self.buf) or self.eof:
                return self.buf[self.pos:self.pos + 1]
            self.fill()

    def expect(self, char):
        if self.peek() != char:
            raise ValueError(f"expected {char!r} in the document, found {self.peek()!r}")
        self.pos += 1

    def value(self):
        """Returns the next JSON value, read whole."""
        self.peek()
        while True:
            try:
                value, end = self.decoder.raw_decode(self.buf, self.pos)
            except json.JSONDecodeError:
                if self.eof:
                    raise
                self.fill()
                continue
            if end == len(self.buf) and not self.eof:  # a number may go on
                self.fill()
                continue
            self.pos = end
            return value

    def elements(self):
        """Yields the elements of the array that starts here, one by one."""
        self.expect("[")
        if self.peek() == "]":
            self.pos += 1
            return
        while True:
            yield self.value()
            char = self.peek()
            self.pos += 1
            if char == "]":
                return
            if char != ",":
                raise ValueError(f"expected ',' or ']' in an array, found {char!r}")

    def members(self):
        """Yields (key, value) for each top-level member; a value that is an array is an
        iterator over its elements, to be read before the next member."""
        self.expect("{")
        if self.peek() == "}":
            return
        while True:
            key = self.value()
            self.expect(":")
            if self.peek() == "[":
                elements = self.elements()
                yield key, elements
                for _ in elements:  # what the reader left
                    pass
            else:
                yield key, self.value()
            char = self.peek()
            self.pos += 1
            if char == "}":
                return
            if char != ",":
                raise ValueError(f"expected ',' or '}}' in the document, found {char!r}")


class Graph:
    """What the check needs of a document: files, functions and the calls that bind."""

    def __init__(self, path):
        self.paths = []
        self.includes = []  # by file: a tuple of file ids
        self.names = []  # by function
        self.file = array("I")  # by function
        self.line = array("I")
        self.static = bytearray()
        self.call_from = array("I")  # by call entry that binds to a definition
        self.call_to = array("I")
        self.call_sites = array("I")
        self.call_reference = bytearray()
        for key, value in Stream(path).members():
            if key == "files":
                for f in value:
                    self.paths.append(f["path"])
                    self.includes.append(tuple(f.get("includes", ())))
            elif key == "functions":
                for fn in value:
                    self.names.append(fn["name"])
                    self.file.append(fn["file"])
                    self.line.append(fn["line"])
                    self.static.append(1 if fn.get("static") else 0)
                    for call in fn["calls"]:
                        kind = call.get("kind")
                        if call["to"] is None or kind == "indirect":
                            continue
                        self.call_from.append(fn["id"])
                        self.call_to.append(call["to"])
                        self.call_sites.append(len(call["lines"]))
                        self.call_reference.append(1 if kind == "reference" else 0)

    def take_facts(self, other):
        """Takes the static marks and the includes of `other`, a document of the same
        files; returns how many of this document's functions it matched."""
        by_path = {p: i for i, p in enumerate(other.paths)}
        statics = set()
        for f in range(len(other.names)):
            if other.static[f]:
                statics.add((other.paths[other.file[f]], other.names[f], other.line[f]))
        matched = 0
        for f in range(len(self.names)):
            key = (self.paths[self.file[f]], self.names[f], self.line[f])
            if key in statics:
                self.static[f] = 1
                matched += 1
        mine = {p: i for i, p in enumerate(self.paths)}
        for i, p in enumerate(self.paths):
            if not self.includes[i] and p in by_path:
                theirs = other.includes[by_path[p]]
                self.includes[i] = tuple(mine[other.paths[j]] for j in theirs
                                         if other.paths[j] in mine)
        return matched

    def closure(self, file):
        """Returns the set of files `file` includes, directly or through others."""
        seen = set()
        todo = list(self.includes[file])
        while todo:
            f = todo.pop()
            if f not in seen:
                seen.add(f)
                todo.extend(self.includes[f])
        seen.discard(file)
        return seen

    def where(self, f):
        return f"{self.names[f]} ({self.paths[self.file[f]]}:{self.line[f]})"


ARCH = re.compile(r"^(.*?(?:^|/)arch/[^/]+)/")


def arch_of(path):
    """Returns the arch/NAME directory `path` is under (with what leads to it), or None."""
    m = ARCH.match(path)
    return m.group(1) if m else None


class Count:
    def __init__(self):
        self.pairs = 0
        self.sites = 0
        self.examples = []

    def add(self, graph, k, limit):
        self.pairs += 1
        self.sites += graph.call_sites[k]
        if len(self.examples) < limit:
            kind = " [reference]" if graph.call_reference[k] else ""
            self.examples.append(
                f"  {graph.where(graph.call_from[k])} -> {graph.where(graph.call_to[k])}{kind}")

    def report(self, what):
        """Prints the count under `what`, then its examples."""
        print(f"{what}: {self.pairs} caller-callee pairs, {self.sites} call sites")
        for example in self.examples:
            print(example)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("graph", help="a corvane-graph --format json document")
    parser.add_argument("--facts-from", metavar="JSON",
                        help="take static marks and includes from this document")
    parser.add_argument("--examples", type=int, default=20)
    args = parser.parse_args()

    graph = Graph(args.graph)
    if args.facts_from:
        matched = graph.take_facts(Graph(args.facts_from))
        print(f"static marks taken from {args.facts_from}: {matched} functions matched")

    unseen, other_static, printk_um, cross_arch, outside_arch = (
        Count(), Count(), Count(), Count(), Count())
    current, seen = None, set()
    for k in range(len(graph.call_to)):
        caller, callee = graph.call_from[k], graph.call_to[k]
        caller_file, callee_file = graph.file[caller], graph.file[callee]
        if graph.static[callee] and callee_file != caller_file:
            other_static.add(graph, k, 0)
            if caller_file != current:  # calls come file by file: one closure at a time
                current, seen = caller_file, graph.closure(caller_file)
            if callee_file not in seen:
                unseen.add(graph, k, args.examples)
        callee_arch = arch_of(graph.paths[callee_file])
        if callee_arch is None:
            continue
        if graph.names[callee] == "printk" and callee_arch.split("/")[-2:] == ["arch", "um"]:
            printk_um.add(graph, k, 3)
        caller_arch = arch_of(graph.paths[caller_file])
        if caller_arch is None:
            outside_arch.add(graph, k, 3)
        elif caller_arch != callee_arch:
            cross_arch.add(graph, k, 3)

    print(f"files: {len(graph.paths)}, functions: {len(graph.names)}, "
          f"statics: {sum(graph.static)}, calls bound: {len(graph.call_to)}")
    unseen.report("bound to a static the caller's file does not see")
    other_static.report("bound to another file's static (includes or not)")
    printk_um.report("printk bound to arch/um")
    cross_arch.report("bound under another arch than the caller's")
    outside_arch.report("bound under arch/ from a caller outside arch/")
    return 1 if unseen.pairs else 0


if __name__ == "__main__":
    sys.exit(main())
