#!/usr/bin/env python3
"""Self-test of the accuracy bench: the scoring on fixtures with a known result, the
binding of the truth's calls, the reading of clang's dump in pieces, the build's
configuration as options, and (when clang-14 is installed) the truth of a small file."""

import io
import json
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "testdata")
sys.path.insert(0, HERE)

import accuracy  # noqa: E402
import clang_truth  # noqa: E402
import score  # noqa: E402


def load(name):
    with open(os.path.join(DATA, name)) as f:
        return json.load(f)


class Scoring(unittest.TestCase):
    def setUp(self):
        self.figures, self.misses, self.wrong = score.score(load("truth.json"), load("answer.json"))

    def test_figures(self):
        f = self.figures
        self.assertEqual((f["edges_a"], f["edges_ab"]), (4, 6))
        # main -> f, g and k (k through a candidate of two definitions); not g -> f, g -> h.
        self.assertEqual((f["found_a"], f["found_ab"]), (3, 3))
        self.assertAlmostEqual(f["recall_a"], 3 / 4)
        self.assertAlmostEqual(f["recall_ab"], 3 / 6)
        # Bound calls of truth callers: printf (undefined), the indirect and reference calls,
        # and the caller in a file not built are left out.
        self.assertEqual((f["right"], f["bound"]), (3, 9))
        self.assertAlmostEqual(f["precision"], 3 / 9)
        # lost() is in a file the build did not read; spare() and h@d.c are not compiled;
        # h@b.c, k@c.c and n are missed.
        self.assertAlmostEqual(f["functions_precision"], 6 / 8)
        self.assertAlmostEqual(f["functions_recall"], 6 / 9)
        self.assertEqual(f["function_misses"], [(("h", "b.c"), 12), (("k", "c.c"), 1), (("n", "a.c"), 8)])
        self.assertEqual(f["function_wrong"], [(("h", "d.c"), 2, "not a definition the compiler sees"),
                                             (("spare", "b.c"), 9, "not a definition the compiler sees")])

    def test_causes(self):
        misses = {(e["caller"], e["callee"]): cause for e, cause in self.misses}
        self.assertEqual(misses, {
            ("g", "f"): "bound to a.c",
            ("g", "h"): "bound to d.c",
            ("main", "n"): "made by the expansion of CALL_N",
        })
        wrong = {(k[0], k[2]): cause for k, _, cause in self.wrong}
        self.assertEqual(wrong, {
            ("g", "f"): "bound to the wrong definition (the linker takes b.c)",
            ("g", "h"): "bound to a definition the build leaves out (the linker takes b.c)",
            ("g", "k"): "a use of the function as a value taken as a call",
            ("g", "spare"): "callee's definition not compiled (#if branch or a file not built)",
            ("g", "main"): "the call's lines are not compiled (#if branch, or a macro's body)",
            ("main", "m"): "the name is a macro in the build (defined in a.h)",
        })

    def test_lists(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "misses.txt")
            score.write_lists(path, "fixture", "default", self.misses, self.wrong, self.figures)
            with open(path) as f:
                lines = f.read().splitlines()
        self.assertIn("function-miss b.c:12 h", lines)
        self.assertIn("miss b.c:3 g -> f (b.c) [written] bound to a.c", lines)
        self.assertIn("wrong b.c:6 g -> main (a.c) the call's lines are not compiled "
                      "(#if branch, or a macro's body)", lines)


class Linkage(unittest.TestCase):
    """Calls bound outside the measured part: set aside when the build links the file and the
    truth sees the callee defined outside its units; counted when the build does not link
    the definition."""

    def test_set_aside_and_unlinked(self):
        figures, _, wrong = score.score(load("linked/truth.json"), load("linked/answer.json"))
        # main -> f is right though one of its candidates is tools/'s; lib_call (lib/ is
        # linked, the callee outside the measured units) is set aside; helper (tools/) and
        # g (no such call) are wrong.
        self.assertEqual((figures["right"], figures["bound"], figures["outside"]), (1, 3, 1))
        self.assertEqual(sorted(k[2] for k, _, _ in wrong), ["g", "helper"])
        unlinked = {(k[2], tuple(files)) for k, _, files in figures["unlinked_calls"]}
        self.assertEqual(unlinked, {("f", ("../tools/f.c",)), ("helper", ("../tools/helper.c",))})
        self.assertEqual(figures["unlinked"], 2)
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "misses.txt")
            score.write_lists(path, "fixture", "whole", [], wrong, figures)
            with open(path) as f:
                self.assertIn("unlinked a.c:4 main -> helper (../tools/helper.c)", f.read().splitlines())

    def test_outside_calls_recorded(self):
        unit = {"file": "a.c", "seconds": 0.0, "dump_bytes": 0, "definitions": {"main": ("a.c", 1, False)},
                "static_names": [], "calls": [["main", "a.c", "printf", True, "a.c", 2, None]],
                "references": [], "compiled": {"a.c": [[1, 3]], "a.h": [[1, 1]]}, "macros": {"M": ["a.h"]}}
        doc = clang_truth.combine([unit])
        self.assertEqual(doc["outside_calls"], [["main", "a.c", "printf"]])
        self.assertEqual(doc["edges"], [])
        self.assertEqual(doc["compiled_lines"], {"a.c": [[1, 3]], "a.h": [[1, 1]]})


class Configuration(unittest.TestCase):
    def test_shared_flags(self):
        flags = accuracy.shared_flags(os.path.join(DATA, "compile_commands.json"), "/nonexistent/top",
                                      {"under": "", "units": "kernel"})
        self.assertEqual(flags, ["-I/nonexistent/top/include", "-D__KERNEL__"])

    def test_kconfig(self):
        self.assertEqual(accuracy.kconfig_flags(os.path.join(DATA, "kconfig.config")),
                         ["-DCONFIG_PRINTK=1", "-DCONFIG_EXT4_FS_MODULE=1", "-DCONFIG_LOG_BUF_SHIFT=18",
                          '-DCONFIG_DEFAULT_HOSTNAME="(none)"'])

    def test_dependency_files_dropped(self):
        entry = {"directory": "/d", "file": "a.c", "command": "clang -Wp,-MMD,.a.o.d -MD -MF a.d -c -o a.o a.c"}
        self.assertEqual(clang_truth.clang_arguments(entry, "clang-14")[:2], ["clang-14", "a.c"])


class Dump(unittest.TestCase):
    def test_read_in_pieces(self):
        decls = [{"kind": "TypedefDecl", "name": "\u00e9t\u00e9", "loc": {"offset": 1}},
                 {"kind": "FunctionDecl", "name": "f", "inner": [{"kind": "CompoundStmt", "value": 1.5e3}]},
                 {"kind": "VarDecl", "name": "n", "init": 12345678901234567890}]
        text = json.dumps({"id": "0x1", "kind": "TranslationUnitDecl", "loc": {}, "range": {"begin": {}},
                           "inner": decls}, indent=1, ensure_ascii=False).encode()
        for chunk in (1, 3, 7, 64, 1 << 20):
            got = list(clang_truth._top_level_decls(io.BytesIO(text), chunk))
            self.assertEqual(got, decls, chunk)
        self.assertEqual(list(clang_truth._top_level_decls(io.BytesIO(b'{"kind": "TranslationUnitDecl"}'))), [])


class Binding(unittest.TestCase):
    def unit(self, file, definitions, statics, calls):
        return {"file": file, "seconds": 0.0, "dump_bytes": 0, "definitions": definitions,
                "static_names": statics, "calls": calls, "references": [], "compiled": {}}

    def test_static_and_external(self):
        units = [
            self.unit("a.c", {"main": ("a.c", 1, False), "s": ("a.c", 5, True)}, ["s"],
                      [["main", "a.c", "s", True, "a.c", 2, None],
                       ["main", "a.c", "x", False, "a.c", 3, "M"],
                       ["main", "a.c", "printf", True, "a.c", 4, None]]),
            self.unit("b.c", {"s": ("b.c", 1, True), "x": ("b.c", 3, False)}, ["s"], []),
            self.unit("c.c", {"x": ("c.c", 1, False)}, [], []),
        ]
        doc = clang_truth.combine(units)
        got = {(e["caller"], e["callee"]): (e["callee_files"], e["written"], e["macros"]) for e in doc["edges"]}
        self.assertEqual(got, {("main", "s"): (["a.c"], True, []),
                               ("main", "x"): (["b.c", "c.c"], False, ["M"])})
        self.assertEqual(len(doc["functions"]), 5)


class Configured(unittest.TestCase):
    def test_left_out_code_is_dropped(self):
        doc = {"files": [{"path": "a.c"}], "functions": [
            {"id": 0, "name": "main", "file": 0, "line": 1, "calls": [
                {"name": "g", "to": 1, "lines": [3, 4], "conditional": [True, True],
                 "left_out": [True, False]},
                {"name": "h", "to": 2, "lines": [5], "left_out": [True]},
                {"name": "f", "to": 3, "lines": [6]}]},
            {"id": 1, "name": "g", "file": 0, "line": 8, "calls": []},
            {"id": 2, "name": "h", "file": 0, "line": 9, "calls": []},
            {"id": 3, "name": "f", "file": 0, "line": 10, "left_out": True, "calls": [
                {"name": "g", "to": 1, "lines": [11]}]}]}
        functions, calls = score.read_answer(doc, configured=True)
        self.assertEqual(sorted(functions), [("g", "a.c"), ("h", "a.c"), ("main", "a.c")])
        self.assertEqual(calls, {("main", "a.c", "g"): {"files": {"a.c"}, "lines": [4]},
                                 ("main", "a.c", "f"): {"files": set(), "lines": [6]}})
        functions, calls = score.read_answer(doc)
        self.assertEqual(len(functions), 4)
        self.assertEqual(calls[("main", "a.c", "g")]["lines"], [3, 4])


class Locations(unittest.TestCase):
    def test_file_and_line_carried_over(self):
        state = clang_truth._LocState()
        first = state.resolve({"offset": 10, "file": "a.c", "line": 3, "col": 1, "tokLen": 1})
        macro = state.resolve({"spellingLoc": {"offset": 40, "col": 5, "tokLen": 1},
                               "expansionLoc": {"offset": 12, "line": 4, "col": 3, "tokLen": 5,
                                                "isMacroArgExpansion": True}})
        self.assertEqual((first.efile, first.eline), ("a.c", 3))
        self.assertEqual((macro.sfile, macro.sline, macro.efile, macro.eline), ("a.c", 3, "a.c", 4))
        self.assertTrue(first.written_in_text())
        self.assertTrue(macro.written_in_text())  # an argument spelled after the macro's name
        body = state.resolve({"spellingLoc": {"offset": 2, "line": 1, "col": 3, "tokLen": 1},
                              "expansionLoc": {"offset": 12, "line": 4, "col": 3, "tokLen": 5}})
        self.assertFalse(body.written_in_text())
        self.assertIsNone(state.resolve({}))


@unittest.skipUnless(shutil.which("clang-14"), "clang-14 is not installed")
class Truth(unittest.TestCase):
    def test_small_build(self):
        units = [clang_truth.analyse({"directory": DATA, "file": os.path.join(DATA, name),
                                      "arguments": ["cc", "-c", "-o", "x.o", name]}, "clang-14", DATA)
                 for name in ("macros.c", "b.c")]
        doc = clang_truth.combine(units)
        functions = {(f["name"], f["file"], f["line"], f["static"]) for f in doc["functions"]}
        self.assertEqual(functions, {("f", "macros.c", 1, True), ("h", "macros.c", 6, False),
                                     ("g", "macros.c", 7, False), ("f", "b.c", 1, True),
                                     ("k", "b.c", 2, False)})
        edges = {(e["caller"], e["callee"], tuple(e["callee_files"]), e["written"], tuple(e["macros"]))
                 for e in doc["edges"]}
        # f(y) and ID(f)(y) are written, CALLF(y) made by a macro; DROP(h(y)) calls nothing.
        self.assertEqual(edges, {("h", "f", ("macros.c",), True, ("CALLF",)),
                                 ("h", "g", ("macros.c",), True, ()),
                                 ("k", "f", ("b.c",), True, ())})
        self.assertEqual([(r["caller"], r["callee"]) for r in doc["references"]], [("g", "h")])
        self.assertEqual(doc["macros"]["CALLF"], ["macros.c"])
        lines = doc["compiled_lines"]["macros.c"]
        self.assertFalse(any(lo <= 13 <= hi for lo, hi in lines))
        self.assertTrue(any(lo <= 6 <= hi for lo, hi in lines))


if __name__ == "__main__":
    unittest.main()
