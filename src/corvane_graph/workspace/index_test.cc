/*
 * Checks that giving a loaded workspace state one edited file leads to the same graph as reading
 * the whole tree again. The fixture loads three small files from a scratch directory and looks at
 * the kind of change with_file returns and at the calls in the state it gives back. The
 * parameterized test carries one state through a series of edits, writes each edit to disk as
 * well, and compares the text that answers makes of the carried graph with that of a fresh load.
 * The last test covers the digest of a file's directives, which should change with a directive or
 * its line but not with the code around it.
 */
#include "corvane_graph/workspace/index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bytes/byte_sink.h"
#include "test_support.h"

namespace corvane {
namespace {

// A state of the files of `dir`, read as C, and what changing one of them asks.
class WorkspaceStateTest : public ::testing::Test {
 protected:
  // In a.c the call of helper is written only as TWICE(1), so it shows up in the graph only if the
  // macro of util.h is expanded. b.c has no directive, which lets a test take it away without a
  // reading of the other files.
  void SetUp() override {
    dir_.write("util.h", "#define TWICE(x) helper(x)\nint helper(int x);\n");
    dir_.write("a.c", "#include \"util.h\"\nint a(void)\n{\n  return TWICE(1);\n}\n");
    dir_.write("b.c", "int helper(int x)\n{\n  return x;\n}\n");
    InputCollector collector(1, err_);
    collector.add({dir_.path().string()});
    state_ = load_workspace(
        collector.paths(), collector.taken(), {}, 1,
        {.err = err_, .progress = false, .err_is_terminal = false, .clock = {}, .on_file = {}});
  }
  // Returns the path the state knows the file `name` by, as the walk wrote it.
  [[nodiscard]] std::string path(const char* name) const {
    // The name has to fill the last part of the path: "a.c" matches "x/a.c" but not "x/ba.c". The
    // equal-size test comes before the index because size - length - 1 would wrap around when the
    // path is the bare name.
    for (const GraphFile& f : state_->graph().files) {
      if (f.path.ends_with(name) && (f.path.size() == std::strlen(name) ||
                                     f.path[f.path.size() - std::strlen(name) - 1] == '/' ||
                                     f.path[f.path.size() - std::strlen(name) - 1] == '\\')) {
        return f.path;
      }
    }
    // A file the state does not have: beside the others.
    const std::string& any = state_->graph().files.front().path;
    // With no separator in the path, npos + 1 wraps to 0 and the result is the bare name. The
    // state must hold at least one file, as its first one gives the directory.
    return any.substr(0, any.find_last_of("/\\") + 1) + name;
  }
  // Returns the names `f` calls in the state's graph.
  [[nodiscard]] static std::vector<std::string> calls(const WorkspaceState& s, std::string_view f) {
    std::vector<std::string> names;
    // Several definitions can share a name; their calls are then listed one definition after the
    // other.
    for (FunctionId id : definitions_named(s.graph(), f)) {
      for (const Callee& c : s.graph().calls_of(id)) names.emplace_back(s.graph().names[c.name]);
    }
    return names;
  }

  testing::ScratchDir dir_;
  StringSink err_;
  std::shared_ptr<const WorkspaceState> state_;
};

TEST_F(WorkspaceStateTest, ReadsAFileThatKeepsItsDirectivesAgainAlone) {
  ASSERT_EQ(calls(*state_, "a"), (std::vector<std::string>{"helper"}));
  const WorkspaceState::Changed changed = state_->with_file(
      path("a.c"), "#include \"util.h\"\nint a(void)\n{\n  return TWICE(1) + b();\n}\n", {});
  ASSERT_EQ(changed.change, WorkspaceState::Change::kRead);
  // The macro of the header it includes is still expanded.
  EXPECT_EQ(calls(*changed.state, "a"), (std::vector<std::string>{"helper", "b"}));
  EXPECT_EQ(calls(*state_, "a"), (std::vector<std::string>{"helper"}));  // the old state stays
}

TEST_F(WorkspaceStateTest, AsksForEveryFileWhenADirectiveChangesMovesComesOrGoes) {
  using Change = WorkspaceState::Change;
  // Each case starts from the state of SetUp and drops the state it gets, so the cases don't build
  // on one another.
  const auto change = [&](const char* name, std::optional<std::string_view> text) {
    return state_->with_file(path(name), text, {}).change;
  };
  // The new macro body would turn TWICE(1) in a.c into a call of other, so files besides the
  // edited one are affected.
  EXPECT_EQ(change("util.h", "#define TWICE(x) other(x)\nint helper(int x);\n"), Change::kReadAll);
  EXPECT_EQ(change("a.c", "\n#include \"util.h\"\nint a(void) { return 0; }\n"), Change::kReadAll);
  // The state has no such file, so path places it beside the others; it is new and brings a
  // directive.
  EXPECT_EQ(change("new.h", "#define N 1\n"), Change::kReadAll);
  EXPECT_EQ(change("a.c", std::nullopt), Change::kReadAll);  // it included a header
  // A file with no directives comes and goes alone.
  EXPECT_EQ(change("b.c", std::nullopt), Change::kRead);
  const WorkspaceState::Changed added =
      state_->with_file(path("c.c"), "int c(void) { a(); }\n", {});
  // Asserted rather than expected, since the lines below use the state that comes with the change.
  ASSERT_EQ(added.change, Change::kRead);
  EXPECT_EQ(calls(*added.state, "c"), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(added.state->find(path("c.c")));
}

// Returns what the language server answers from `g`, by path and name, not by number: each
// function with its calls (bound, with their sites, macros and marks, and the others as
// good), its callers, referrers and references from file scope; the names no input defines
// with their callers and macro; the roots and the macros.
std::string answers(const CallGraph& g) {
  // Names a function by path, name and position, as in "x/a.c:a:2:5-5", because its number depends
  // on the order in which a graph was built.
  const auto fn = [&](FunctionId f) {
    const Function& d = g.functions[f];
    return g.files[d.file].path + ":" + std::string(g.names[d.name]) + ":" +
           std::to_string(d.line) + ":" + std::to_string(d.column) + "-" +
           std::to_string(d.end_line) + (d.is_static ? " static" : "");
  };
  // Gives the name of the macro a call came through, or "-" when it came through none.
  const auto via = [&](NameId v) {
    return v == kNoId ? std::string("-") : std::string(g.names[v]);
  };
  std::vector<std::string> lines;
  for (FunctionId f = 0; f < g.functions.size(); ++f) {
    std::ostringstream out;
    out << fn(f) << " unowned " << g.unowned_references[f] << "\n";
    // The calls keep the graph's order inside a function's block, so two graphs that list them in
    // different orders don't compare equal.
    for (const Callee& c : g.calls_of(f)) {
      out << "  calls " << g.names[c.name] << " kind " << static_cast<int>(c.kind) << " -> "
          << (c.target == kNoId ? std::string("none") : fn(c.target));
      for (std::size_t i = 0; i < g.lines_of(c).size(); ++i) {
        // lines_of, columns_of and vias_of give the slice of this callee and are indexed from 0,
        // while call_conditional is one array for the whole graph, so the callee's lines_begin is
        // added there.
        out << " @" << g.lines_of(c)[i] << ":" << g.columns_of(c)[i] << ":" << via(g.vias_of(c)[i])
            << ":" << int{g.call_conditional[c.lines_begin + i]};
      }
      for (const FunctionId o : g.candidates_of(c)) out << " or " << fn(o);
      out << "\n";
    }
    for (const FunctionId c : g.callers_of(f)) out << "  called by " << fn(c) << "\n";
    for (const FunctionId r : g.referrers_of(f)) out << "  referred to by " << fn(r) << "\n";
    // The block goes in as one string: the sort below moves it whole and never mixes the lines of
    // two functions.
    lines.push_back(out.str());
  }
  for (UndefinedId u = 0; u < g.undefined.size(); ++u) {
    std::ostringstream out;
    // The macro is given by its line, not its number, or as "-" when there is none.
    out << "undefined " << g.names[g.undefined[u].name] << " macro "
        << (g.undefined[u].macro == kNoId ? std::string("-")
                                          : std::to_string(g.macros[g.undefined[u].macro].line));
    for (const FunctionId c : g.callers_of_undefined(u)) out << " from " << fn(c);
    lines.push_back(out.str() + "\n");
  }
  for (const FunctionId r : g.roots) lines.push_back("root " + fn(r) + "\n");
  for (const MacroInfo& m : g.macros) {
    lines.push_back("macro " + std::string(g.names[m.name]) + " " + g.files[m.file].path + ":" +
                    std::to_string(m.line) + "\n");
  }
  for (const GraphFile& f : g.files) {
    // A file entry that was not scanned adds no line, so it makes no difference to the comparison.
    if (f.scanned()) {
      lines.push_back("file " + f.path + " " + std::to_string(f.lines) + " " +
                      std::to_string(f.unowned_calls) + "\n");
    }
  }
  // Sorting takes away the order in which each graph numbers its functions, names and files, which
  // may differ between a patched graph and a fresh one.
  std::sort(lines.begin(), lines.end());
  std::string all;
  for (const std::string& line : lines) all += line;
  return all;
}

// Each edit of a series given to the state, as the server gives it, answers as a fresh
// reading of the edited tree does; read as C, the edits that keep every definition bind one
// file again.
class WorkspaceEditTest : public ::testing::TestWithParam<ScanMode> {};

// Before each edit the carried state and the directory hold the same tree. An edit goes to the
// state first and to the disk after, and then the two must give the same answers.
TEST_P(WorkspaceEditTest, AnswersAsAFreshReadingAfterEachEdit) {
  WorkspaceSettings settings;
  settings.read.scan = GetParam();
  testing::ScratchDir dir;
  StringSink err;
  // The header has a macro that hides a call, a function defined in one branch and only declared
  // in the other, and an inline body that calls, so that an edit of any file meets these cases.
  const std::string util_h =
      "#define TWICE(x) helper(x)\n"
      "int helper(int x);\n"
      "int other(void);\n"
      "#ifdef NEVER\n"
      "static inline int stub(void) { return 0; }\n"
      "#else\n"
      "int stub(void);\n"
      "#endif\n"
      "static inline int wrap(int x) { return helper(x); }\n";
  dir.write("util.h", util_h);
  dir.write("a.c",
            "#include \"util.h\"\nint a(void)\n{\n  ext();\n  return TWICE(1) + stub();\n}\n");
  dir.write("b.c",
            "int helper(int x)\n{\n  ext();\n  return x;\n}\nint other(void) { return 2; }\n");
  dir.write("c.c",
            "#include \"util.h\"\nint c(void)\n{\n  return helper(3);\n}\n"
            "int (*table[])(void) = { other };\n");
  dir.write("d.c", "int stub(void) { return 1; }\nint d(void) { return a() + c(); }\n");
  const auto load = [&] {
    // A new collector for each load starts with no files taken; one carried over would leave out
    // files that an earlier load had seen. The sink is shared, so the check at the end covers the
    // messages of all the loads.
    InputCollector collector(1, err);
    collector.add({dir.path().string()});
    return load_workspace(
        collector.paths(), collector.taken(), settings, 1,
        {.err = err, .progress = false, .err_is_terminal = false, .clock = {}, .on_file = {}});
  };
  std::shared_ptr<const WorkspaceState> state = load();
  // Reads the variable `state` at the time of the call, so it searches the files of the latest
  // state.
  const auto path_of = [&](const char* name) {
    for (const GraphFile& f : state->graph().files) {
      if (std::filesystem::path(f.path).filename() == name) return f.path;
    }
    return dir.file(name);
  };
  struct Edit {
    const char* what;
    const char* file;
    std::optional<std::string> text;  // nullopt: the file is deleted
    // In the series below this is false where a function is added, removed or made static beside a
    // global, where a name that no input defines is newly called, and where a body without calls
    // gets its first one.
    bool alone;                       // its calls alone are bound again
  };
  // The edits add up, so their order matters. "and then calls more" can bind alone only because
  // the edit before it gave other() its first call, and the last edit calls an undefined d only
  // because d.c was deleted just before.
  const std::vector<Edit> edits = {
      {"a call added in a .c", "a.c",
       "#include \"util.h\"\nint a(void)\n{\n  ext();\n  return TWICE(1) + stub() + other() + "
       "c();\n}\n",
       true},
      {"a call moved and one removed", "a.c",
       "#include \"util.h\"\nint a(void)\n{\n  ext();\n\n  return c() + TWICE(1) +\n    "
       "stub();\n}\n",
       true},
      {"a reference added", "c.c",
       "#include \"util.h\"\nint c(void)\n{\n  return helper(3) + (other != 0);\n}\n"
       "int (*table[])(void) = { other };\n",
       true},
      {"a body that calls nothing comes to call", "b.c",
       "int helper(int x)\n{\n  ext();\n  return x;\n}\nint other(void) { return helper(2); }\n",
       false},
      {"and then calls more", "b.c",
       "int helper(int x)\n{\n  ext();\n  return x;\n}\nint other(void) { return helper(2) + c(); "
       "}\n",
       true},
      {"a header's body calls more", "util.h",
       [&] {
         std::string t = util_h;
         // 17 is the length of "return helper(x);". The new text stays on the same line, so no
         // directive of the header moves and the file can still be read alone.
         t.replace(t.find("return helper(x);"), 17, "return helper(x) + other();");
         return t;
       }(),
       true},
      {"a call of a name no input defines", "a.c",
       "#include \"util.h\"\nint a(void)\n{\n  ext();\n  return TWICE(1) + stub() + "
       "nowhere();\n}\n",
       false},
      {"a function added", "d.c",
       "int stub(void) { return 1; }\nint d(void) { return a() + c(); }\n"
       "int e(void) { return d(); }\n",
       false},
      {"a function removed", "d.c", "int d(void) { return a() + c(); }\n", false},
      {"a static of a global's name", "c.c",
       "#include \"util.h\"\nstatic int other(void) { return 4; }\nint c(void)\n{\n"
       "  return helper(3) + other();\n}\nint (*table[])(void) = { other };\n",
       false},
      {"a call added after the static", "c.c",
       "#include \"util.h\"\nstatic int other(void) { return 4; }\nint c(void)\n{\n"
       "  return helper(3) + other() + a();\n}\nint (*table[])(void) = { other, c };\n",
       true},
      {"a file deleted", "d.c", std::nullopt, false},
      {"a call added once it is gone", "a.c",
       "#include \"util.h\"\nint a(void)\n{\n  ext();\n  return TWICE(1) + stub() + d();\n}\n",
       false},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    const std::string path = path_of(edit.file);
    const WorkspaceState::Changed changed = state->with_file(
        path, edit.text ? std::optional<std::string_view>(*edit.text) : std::nullopt, settings);
    // No edit of the series changes or moves a directive, and the files added to or deleted have
    // none, so a full reading must never be asked for.
    ASSERT_EQ(changed.change, WorkspaceState::Change::kRead);
    // Whether the state was patched is checked for the C reading only; the classic scan has to
    // give the right answers, by whatever way.
    if (GetParam() == ScanMode::kC) {
      EXPECT_EQ(changed.state->patched(), edit.alone);
    }
    // The next edit starts from this state, so an error in one patch would carry on into the
    // comparisons after it.
    state = changed.state;
    if (edit.text) {
      dir.write(edit.file, *edit.text);
    } else {
      std::filesystem::remove(path);
    }
    // The disk now holds the edited tree, so load reads from nothing what the state reached by
    // steps.
    EXPECT_EQ(answers(state->graph()), answers(load()->graph()));
  }
  EXPECT_EQ(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Scans, WorkspaceEditTest,
                         ::testing::Values(ScanMode::kC, ScanMode::kClassic),
                         [](const ::testing::TestParamInfo<ScanMode>& scan) {
                           // The name becomes the end of the test's name, where GoogleTest takes
                           // only letters, digits and underscores and wants each one to be
                           // different.
                           return scan.param == ScanMode::kC ? "Reader" : "Classic";
                         });

TEST(DirectiveDigestTest, ChangesWithADirectiveOrItsLineOnly) {
  const std::string text = "#include <a.h>\n#define F(x) \\\n  g(x)\nint f(void) { return 1; }\n";
  const std::uint64_t digest = directive_digest(text);
  // Only the returned number differs, and it stands outside the directives.
  EXPECT_EQ(
      directive_digest("#include <a.h>\n#define F(x) \\\n  g(x)\nint f(void) { return 2; }\n"),
      digest);
  EXPECT_NE(
      directive_digest("#include <a.h>\n#define F(x) \\\n  h(x)\nint f(void) { return 1; }\n"),
      digest);                                       // a continuation line
  EXPECT_NE(directive_digest("\n" + text), digest);  // every directive a line down
  EXPECT_EQ(directive_digest("#include <a.h>\r\n#define F(x) \\\r\n  g(x)\r\nint f(void);\r\n"),
            digest);  // CR LF line ends
  // Code alone leaves no trace: a file without directives has the digest of an empty text.
  EXPECT_EQ(directive_digest("int f(void) { return 1; }\n"), directive_digest(""));
}

}  // namespace
}  // namespace corvane
