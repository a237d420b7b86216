// GraphBuilder's binding: the classic rule against its plain form on random graphs (many
// files, names defined in many of them, some twice in one file, calls from everywhere), and
// the rules of linkage on small multi-file cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/graph_builder.h"
#include "corvane_graph/model/path_glob.h"
#include "support/reference_binding.h"

namespace corvane {
namespace {

struct RandomGraph {
  std::uint32_t seed;
  std::uint32_t files;
  std::uint32_t names;
  std::uint32_t max_definitions;  // per file
  std::uint32_t max_calls;        // per body
};

// Returns a graph of `shape`'s files, with names drawn so that the low-numbered ones are
// defined in most files and called most, the last quarter never defined, and some files
// skipped.
CallGraph random_graph(const RandomGraph& shape, const BindingRules& rules = {}) {
  std::mt19937 random(shape.seed);
  const auto below = [&](std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random);
  };
  // The smaller of two draws: low numbers come often.
  const auto name = [&](std::uint32_t n) { return std::min(below(n), below(n)); };
  const std::uint32_t defined = shape.names - shape.names / 4;
  GraphBuilder builder;
  std::vector<NameId> ids;
  for (std::uint32_t n = 0; n < shape.names; ++n) {
    ids.push_back(builder.names().intern("n" + std::to_string(n)));
  }
  for (std::uint32_t file = 0; file < shape.files; ++file) {
    const std::string path = "f" + std::to_string(file) + ".c";
    if (below(10) == 0) {
      builder.add_skipped(path, "Permission denied");
      continue;
    }
    builder.begin_file(path, 100);
    std::uint32_t line = 1;
    for (std::uint32_t k = below(3); k > 0; --k) builder.add_call(ids[name(shape.names)], line++);
    for (std::uint32_t d = below(shape.max_definitions + 1); d > 0; --d) {
      builder.add_definition(ids[name(defined)], line++);
      for (std::uint32_t k = below(shape.max_calls + 1); k > 0; --k) {
        builder.add_call(ids[name(shape.names)], line++);
      }
    }
    builder.end_file();
  }
  return builder.finish(rules);
}

void PrintTo(const RandomGraph& shape, std::ostream* out) {
  *out << "seed " << shape.seed;
}

class BindingTest : public ::testing::TestWithParam<RandomGraph> {};

TEST_P(BindingTest, ChoosesWhatThePlainRuleChooses) {
  const CallGraph g = random_graph(GetParam());
  ASSERT_GT(g.duplicates.size(), 0U);
  std::size_t own_file = 0;
  std::size_t elsewhere = 0;
  std::size_t undefined = 0;
  for (FunctionId f = 0; f < g.functions.size(); ++f) {
    for (const Callee& c : g.calls_of(f)) {
      const FunctionId expected = reference::bound_definition(g, f, c.name);
      ASSERT_EQ(c.target, expected) << "call of " << g.names[c.name] << " in " << f;
      if (expected == kNoId) {
        ASSERT_NE(c.undefined, kNoId);
        EXPECT_EQ(g.undefined[c.undefined].name, c.name);
        ++undefined;
      } else if (g.functions[expected].file == g.functions[f].file) {
        ++own_file;
      } else {
        ++elsewhere;
      }
    }
  }
  // Every way of choosing was taken.
  EXPECT_GT(own_file, 0U);
  EXPECT_GT(elsewhere, 0U);
  EXPECT_GT(undefined, 0U);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BindingTest,
                         ::testing::Values(RandomGraph{1, 2000, 60, 6, 5},
                                           RandomGraph{2, 500, 12, 10, 8},
                                           RandomGraph{3, 3000, 400, 4, 6},
                                           RandomGraph{4, 50, 30, 20, 3}),
                         [](const ::testing::TestParamInfo<RandomGraph>& p) {
                           return "seed" + std::to_string(p.param.seed);
                         });

// One input of a small case: its path, the paths its #include directives name, and its
// items separated by ';': `[cond ][static |out ]name: call call` defines a function whose body
// calls each name (`&name` refers to it, `*name` calls through a pointer; `out` marks a
// definition the configuration leaves out, `cond` one under an undecided condition), `@name` refers
// to `name` outside any body, `!name` declares it (a prototype).
struct Input {
  std::string path;
  std::vector<std::string> includes;
  std::string items;
};

struct LinkCase {
  std::string name;
  std::vector<Input> inputs;
  // Each callee as caller.callee=the file of its target ('-' for none), its candidates'
  // files after '+'; then each function that file-scope references count for, as
  // name#count.
  std::string linkage;
  std::string classic;
  std::vector<std::string> prefer = {};
  std::vector<std::string> exclude = {};
  std::vector<std::string> directories = {};
  std::vector<std::string> compiled = {};
};

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

CallGraph build(const LinkCase& c, BindingMode mode) {
  GraphBuilder builder;
  NameTable& names = builder.names();
  for (const Input& input : c.inputs) {
    builder.begin_file(input.path, 10);
    std::vector<IncludeDirective> includes;
    for (const std::string& path : input.includes) includes.push_back({path, false, 1});
    builder.add_includes(includes);
    std::uint32_t line = 1;
    std::string_view rest = input.items;
    while (!rest.empty()) {
      const std::size_t semi = rest.find(';');
      const std::string_view item = rest.substr(0, semi);
      rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
      const std::size_t colon = item.find(':');
      if (colon == std::string_view::npos) {
        for (const std::string& w : words(item)) {
          if (w[0] == '!') {
            builder.add_declaration(names.intern(w.substr(1)));
          } else {
            builder.add_unowned_reference(names.intern(w.substr(1)));
          }
        }
        continue;
      }
      std::vector<std::string> head = words(item.substr(0, colon));
      DefinitionFacts facts;
      for (std::size_t w = 0; w + 1 < head.size(); ++w) {
        facts.is_static |= head[w] == "static";
        facts.left_out |= head[w] == "out";
        facts.conditional |= head[w] == "cond" || head[w] == "out";
      }
      builder.add_definition(names.intern(head.back()), line++, 0, facts);
      for (const std::string& w : words(item.substr(colon + 1))) {
        CallFacts call;
        std::string_view called = w;
        if (w[0] == '&' || w[0] == '*') {
          call.kind = w[0] == '&' ? CallKind::kReference : CallKind::kIndirect;
          called.remove_prefix(1);
        }
        builder.add_call(names.intern(called), line++, 1, call);
      }
    }
    builder.end_file();
  }
  BindingRules rules;
  rules.mode = mode;
  rules.prefer = c.prefer;
  rules.exclude = c.exclude;
  rules.include_directories = c.directories;
  rules.compiled = c.compiled;
  return builder.finish(rules);
}

std::string bindings(const CallGraph& g) {
  std::string out;
  const auto add = [&](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
  for (FunctionId f = 0; f < g.functions.size(); ++f) {
    for (const Callee& c : g.calls_of(f)) {
      std::string word = std::string(g.name_of(f)) + "." + std::string(g.names[c.name]) + "=" +
                         (c.target == kNoId ? "-" : g.files[g.functions[c.target].file].path);
      for (const FunctionId other : g.candidates_of(c))
        word += "+" + g.files[g.functions[other].file].path;
      add(word);
    }
  }
  for (FunctionId f = 0; f < g.functions.size(); ++f) {
    if (g.unowned_references[f] != 0) {
      add(std::string(g.name_of(f)) + "#" + std::to_string(g.unowned_references[f]));
    }
  }
  return out;
}

void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << c.name;
}

class LinkageTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkageTest, BindsAsTheCaseSays) {
  EXPECT_EQ(bindings(build(GetParam(), BindingMode::kLinkage)), GetParam().linkage);
  EXPECT_EQ(bindings(build(GetParam(), BindingMode::kClassic)), GetParam().classic);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkageTest,
    ::testing::Values(
        LinkCase{
            "LeftOutByTheConfigurationOnlyFromCodeLeftOut",
            {{"gzlib.c", {}, "gzopen:"},
             {"test/mini.c", {}, "out gzopen:; out gzhelp:; main: gzopen gzhelp; out alt: gzhelp"},
             {"test/ex.c", {}, "ex: gzopen gzhelp; out exalt: gzhelp gzopen"}},
            "main.gzopen=gzlib.c main.gzhelp=- alt.gzhelp=test/mini.c ex.gzopen=gzlib.c "
            "ex.gzhelp=- exalt.gzhelp=test/mini.c exalt.gzopen=gzlib.c",
            "main.gzopen=test/mini.c main.gzhelp=test/mini.c alt.gzhelp=test/mini.c "
            "ex.gzopen=gzlib.c ex.gzhelp=test/mini.c exalt.gzhelp=test/mini.c "
            "exalt.gzopen=gzlib.c"},
        LinkCase{"AReferenceBindsOutsideOnlyToWhatIsDeclaredInSight",
                 {{"t_string.c", {}, "getCommand:"},
                  {"boot/main.c", {}, "start:"},
                  {"server.h", {}, "!getCommand"},
                  {"commands.c", {"server.h"}, "@getCommand; table: &getCommand &start"},
                  {"block/bad.c", {}, "clear: &start"}},
                 "table.getCommand=t_string.c getCommand#1",
                 "table.getCommand=t_string.c table.start=boot/main.c "
                 "clear.start=boot/main.c getCommand#1"},
        LinkCase{"StaticOfAnotherFileRefused",
                 {{"a.c", {}, "static init: ; fa: init"}, {"b.c", {}, "fb: init"}},
                 "fa.init=a.c fb.init=-",
                 "fa.init=a.c fb.init=a.c"},
        LinkCase{"OwnFileFirstStaticOrNot",
                 {{"a.c", {}, "init:"}, {"b.c", {}, "fb: init; static init:"}},
                 "fb.init=b.c",
                 "fb.init=b.c"},
        LinkCase{"StaticInlineOfAHeaderThroughAChain",
                 {{"other.c", {}, "static helper:"},
                  {"inc/h1.h", {}, "static helper:"},
                  {"inc/h2.h", {"h1.h"}, ""},
                  {"m.c", {"inc/h2.h"}, "main: helper"},
                  {"n.c", {}, "alone: helper"}},
                 "main.helper=inc/h1.h alone.helper=-",
                 "main.helper=other.c alone.helper=other.c"},
        LinkCase{"ExternalNearestByPath",
                 {{"fs/a/x.c", {}, "probe:"},
                  {"drivers/b/y.c", {}, "probe:"},
                  {"drivers/b/z.c", {}, "use: probe"}},
                 "use.probe=drivers/b/y.c",
                 "use.probe=fs/a/x.c"},
        LinkCase{"EquallyNearOnesAreCandidates",
                 {{"drivers/c/p.c", {}, "run:"},
                  {"drivers/d/q.c", {}, "run:"},
                  {"lib/r.c", {}, "run:"},
                  {"drivers/e/z.c", {}, "u: run"}},
                 "u.run=drivers/c/p.c+drivers/d/q.c",
                 "u.run=drivers/c/p.c"},
        LinkCase{"ExcludedDirectoriesAreLeftOut",
                 {{"lib/x.c", {}, "put:"},
                  {"tools/lib/x.c", {}, "put:"},
                  {"tools/perf/u.c", {}, "u: put"}},
                 "u.put=lib/x.c",
                 "u.put=lib/x.c",
                 {},
                 {"tools/"}},
        LinkCase{"PreferredOnesComeFirst",
                 {{"arch/arm/a.c", {}, "setup:"},
                  {"kernel/k.c", {}, "setup:"},
                  {"arch/x86/a.c", {}, "setup:"},
                  {"kernel/m.c", {}, "m: setup"}},
                 "m.setup=arch/x86/a.c",
                 "m.setup=arch/arm/a.c",
                 {"arch/x86/*"}},
        LinkCase{"EverythingExcludedIsUndefined",
                 {{"tools/x.c", {}, "put:"}, {"u.c", {}, "u: put"}},
                 "u.put=-",
                 "u.put=tools/x.c",
                 {},
                 {"tools/*"}},
        LinkCase{"ARealDefinitionOverAHeadersStub",
                 {{"include/printk.h",
                   {},
                   "!_printk !warn !lock; cond static _printk:; cond static warn: report"},
                  {"include/spin.h", {}, "cond static lock:; cond static unlock:"},
                  {"kernel/printk.c", {}, "out _printk: vprintk; out vprintk:; warn:"},
                  {"tools/spin.c", {}, "lock:; unlock:"},
                  {"drivers/d.c",
                   {"include/printk.h", "include/spin.h"},
                   "probe: _printk warn lock unlock"},
                  {"lib/s.c", {}, "static _printk:; own: _printk"}},
                 "warn.report=- _printk.vprintk=kernel/printk.c "
                 "probe._printk=kernel/printk.c+include/printk.h "
                 "probe.warn=include/printk.h probe.lock=include/spin.h "
                 "probe.unlock=include/spin.h own._printk=lib/s.c",
                 "warn.report=- _printk.vprintk=kernel/printk.c probe._printk=include/printk.h "
                 "probe.warn=include/printk.h probe.lock=include/spin.h "
                 "probe.unlock=include/spin.h own._printk=lib/s.c"},
        LinkCase{"FilesTheBuildDoesNotCompileDefineLast",
                 {{"src/legacy.c", {}, "handler:; only_old:"},
                  {"lib/h.c", {}, "handler:"},
                  {"src/main.c", {}, "main: handler only_old"}},
                 "main.handler=lib/h.c main.only_old=src/legacy.c",
                 "main.handler=src/legacy.c main.only_old=src/legacy.c",
                 {},
                 {},
                 {},
                 {"lib/h.c", "src/main.c"}},
        LinkCase{"ABuildThatCompilesNoneOfTheFilesSaysNothing",
                 {{"src/legacy.c", {}, "handler:"},
                  {"lib/h.c", {}, "handler:"},
                  {"src/main.c", {}, "main: handler"}},
                 "main.handler=src/legacy.c",
                 "main.handler=src/legacy.c",
                 {},
                 {},
                 {},
                 {"other/x.c"}},
        LinkCase{"ReferencesBindLikeCallsAndFileScopeOnesAreCounted",
                 {{"a.c", {}, "static cb: ; @cb @cb @gone"},
                  {"b.c", {}, "static cb: ; f: &cb &gone *op"}},
                 "f.cb=b.c f.op=- cb#2",
                 "f.cb=b.c f.op=- cb#2"}),
    [](const ::testing::TestParamInfo<LinkCase>& p) { return p.param.name; });

TEST(PathGlobTest, MatchesThePathOrAnyEndAfterASlash) {
  struct Row {
    std::string_view glob;
    std::string_view path;
    bool matches;
  };
  for (const Row& row : std::vector<Row>{{"tools/*", "linux/tools/perf/main.c", true},
                                         {"tools/", "tools/a.c", true},
                                         {"tools/", "mytools/a.c", false},
                                         {"*.c", "fs/ext4/inode.c", true},
                                         {"fs/*/inode.c", "fs/ext4/inode.c", true},
                                         {"fs/ext?/in[a-o]de.c", "fs/ext4/inode.c", true},
                                         {"fs/ext[!4]/*", "fs/ext4/inode.c", false},
                                         {"arch/x86/*", "arch/x86_64/a.c", false},
                                         {"ext4/inode.c", "fs/ext4/inode.c", true},
                                         {"xt4/inode.c", "fs/ext4/inode.c", false}}) {
    EXPECT_EQ(path_matches(row.glob, row.path), row.matches) << row.glob << " " << row.path;
  }
}

}  // namespace
}  // namespace corvane
