#include "corvane_graph/writers/tree_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graph_support.h"

namespace corvane {
namespace {

// main calls init, run, printf and init again; run calls step and itself; step calls
// init; report calls printf: the forest of Corvane's own worked example.
const char* const kWorked =
    "int main(void) { init(); run(); printf(); init(); }\n"
    "int init(void) { }\n"
    "int run(void) { step(); run(); }\n"
    "int step(void) { init(); }\n"
    "int report(void) { printf(); }\n";

std::string tree(const CallGraph& g, std::span<const FunctionId> starts, TreeOptions options = {}) {
  StringSink out;
  write_tree(g, starts, options, out);
  return out.str();
}

TEST(TreeWriterTest, DrawsCorvanesForestWhenNothingIsReachedTwice) {
  const CallGraph g = testing::graph_of({{"a.c", kWorked}});
  EXPECT_EQ(tree(g, g.roots),
            "main()\n"
            "  +---init()\n"
            "  +---run()\n"
            "  |     +---step()\n"
            "  |     |     +---init()\n"
            "  |     +---run()\n"
            "  |           +---(recursion)\n"
            "  +---printf(*)\n"
            "report()\n"
            "  +---printf(*)\n");
}

TEST(TreeWriterTest, ExpandsEachFunctionOnceAndPointsBackToIt) {
  const CallGraph g =
      testing::graph_of({{"a.c",
                          "int a(void) { b(); c(); }\nint b(void) { c(); }\nint c(void) { d(); }\n"
                          "int z(void) { b(); }\n"}});
  EXPECT_EQ(tree(g, g.roots),
            "a()\n"
            "  +---b()\n"
            "  |     +---c()\n"
            "  |           +---d(*)\n"
            "  +---c() [see 3]\n"
            "z()\n"
            "  +---b() [see 2]\n");
  TreeOptions jis;
  jis.glyphs = &kShiftJisGlyphs;
  EXPECT_EQ(tree(g, std::vector<FunctionId>{0}, jis),
            "a()\n"
            "  \x84\xA5\x84\x9F"
            "b()\n"
            "  \x84\xA0    \x84\xA4\x84\x9F"
            "c()\n"
            "  \x84\xA0          \x84\xA4\x84\x9F"
            "d(*)\n"
            "  \x84\xA4\x84\x9F"
            "c() [see 3]\n");
}

TEST(TreeWriterTest, MarksTheNodesThatTheDepthCuts) {
  const CallGraph g =
      testing::graph_of({{"a.c",
                          "int a(void) { b(); x(); }\nint b(void) { c(); }\nint c(void) { d(); }\n"
                          "int e(void) { c(); }\n"}});
  TreeOptions cut;
  cut.depth = 2;
  // A function cut at one place points to where it comes again within reach, and is
  // expanded there.
  EXPECT_EQ(tree(g, g.roots, cut),
            "a()\n"
            "  +---b()\n"
            "  |     +---c() [see 6]\n"
            "  +---x(*)\n"
            "e()\n"
            "  +---c()\n"
            "        +---d(*)\n");
  cut.depth = 0;
  EXPECT_EQ(tree(g, std::vector<FunctionId>{2}, cut), "c() [...]\n");
}

TEST(TreeWriterTest, ExpandsAFunctionAtItsShallowestLevel) {
  // y comes first two calls deep, then one: expanded there, z's call of w is within reach.
  const CallGraph g =
      testing::graph_of({{"a.c",
                          "int r(void) { a(); y(); }\nint a(void) { y(); }\nint y(void) { z(); }\n"
                          "int z(void) { w(); }\n"}});
  TreeOptions cut;
  cut.depth = 3;
  EXPECT_EQ(tree(g, g.roots, cut),
            "r()\n"
            "  +---a()\n"
            "  |     +---y() [see 4]\n"
            "  +---y()\n"
            "        +---z()\n"
            "              +---w(*)\n");
}

TEST(TreeWriterTest, DrawsTheMostCalledChildrenAndCountsTheRest) {
  const CallGraph g =
      testing::graph_of({{"a.c",
                          "int a(void) { b(); c(); c(); d(); d(); d(); e(); }\nint b(void) { }\n"
                          "int c(void) { b(); }\nint z(void) { c(); }\n"}});
  TreeOptions limit;
  limit.max_children = 2;
  EXPECT_EQ(tree(g, std::vector<FunctionId>{0}, limit),
            "a()\n"
            "  +---d(*)\n"
            "  +---c()\n"
            "  |     +---b()\n"
            "  +---(+2 more)\n");
  limit.callers = true;
  limit.max_children = 1;
  EXPECT_EQ(tree(g, std::vector<FunctionId>{1}, limit),
            "b()\n"
            "  +---a()\n"
            "  +---(+1 more)\n");
  StringSink out;
  write_undefined_callers_tree(g, 0, limit, out);
  EXPECT_EQ(out.str(), "1 caller of d\nd(*)\n  +---a()\n");
}

// One parsed line of a tree drawn with the ASCII glyphs.
struct TreeLine {
  std::size_t level = 0;
  std::string name;     // empty for "(recursion)" and "(+N more)"
  std::size_t see = 0;  // the line a " [see N]" points to, from 1
  bool cut = false;
  std::size_t more = 0;               // N of "(+N more)"
  std::vector<std::size_t> children;  // indexes of the lines below
};

std::vector<TreeLine> parse_tree(const std::string& text) {
  std::vector<TreeLine> lines;
  std::vector<std::size_t> open;  // by level: the last line there
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    TreeLine t;
    const std::size_t begin = line.find_first_not_of(" |+-");
    t.level = begin / 6;
    const std::string rest = line.substr(begin);
    if (rest.starts_with("(+")) {
      t.more = std::stoul(rest.substr(2));
    } else if (rest != "(recursion)") {
      t.name = rest.substr(0, rest.find('('));
    }
    if (const std::size_t see = rest.find(" [see "); see != std::string::npos) {
      t.see = std::stoul(rest.substr(see + 6));
    }
    t.cut = rest.ends_with(" [...]");
    open.resize(t.level + 1);
    open[t.level] = lines.size();
    if (t.level > 0) lines[open[t.level - 1]].children.push_back(lines.size());
    lines.push_back(t);
  }
  return lines;
}

// The children a tree draws below `f`, most calls first with a limit, and how many it
// leaves out.
struct Expected {
  std::vector<std::pair<std::string, FunctionId>> children;
  std::size_t left_out = 0;
};

Expected expected_children(const CallGraph& g, FunctionId f, const TreeOptions& options) {
  struct Entry {
    std::string name;
    FunctionId target;
    std::size_t calls;
  };
  std::vector<Entry> all;
  if (options.callers) {
    for (const FunctionId caller : g.callers_of(f)) {
      for (const Callee& c : g.calls_of(caller)) {
        if (c.target == f)
          all.push_back({std::string(g.name_of(caller)), caller, g.lines_of(c).size()});
      }
    }
  } else {
    for (const Callee& c : g.calls_of(f)) {
      all.push_back({std::string(g.names[c.name]), c.target, g.lines_of(c).size()});
    }
  }
  Expected e;
  if (options.max_children != kNoId) {
    std::stable_sort(all.begin(), all.end(),
                     [](const Entry& a, const Entry& b) { return a.calls > b.calls; });
    if (all.size() > options.max_children) {
      e.left_out = all.size() - options.max_children;
      all.resize(options.max_children);
    }
  }
  for (const Entry& entry : all) e.children.emplace_back(entry.name, entry.target);
  return e;
}

// Returns what is wrong with `text`, the tree of `starts` (defined functions named f0,
// f1, ... and undefined u0, u1, ...) to `depth`: every call within the depth of each
// start must be seen from its line, through the lines below and the [see N] pointers; no
// function is expanded twice, and none is cut where it is expanded elsewhere.
std::string check_tree(const CallGraph& g, std::span<const FunctionId> starts,
                       const TreeOptions& options, const std::string& text) {
  const std::vector<TreeLine> lines = parse_tree(text);
  std::map<std::string, std::size_t> expansion;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line whose one line below is "(recursion)" stands on the path of its expansion.
    const std::vector<std::size_t>& below = lines[i].children;
    if (below.empty() || lines[i].name.empty() || lines[below.front()].name.empty()) continue;
    if (!expansion.emplace(lines[i].name, i).second) return lines[i].name + " expanded twice";
  }
  std::map<std::string, FunctionId> id;
  for (FunctionId f = 0; f < g.functions.size(); ++f) id[std::string(g.name_of(f))] = f;
  for (const auto& [name, at] : expansion) {
    // An expansion draws the children in their order and counts those left out.
    const Expected e = expected_children(g, id.at(name), options);
    std::vector<std::string> want;
    for (const auto& child : e.children) want.push_back(child.first);
    if (e.left_out > 0) want.push_back("+" + std::to_string(e.left_out));
    std::vector<std::string> got;
    for (const std::size_t c : lines[at].children) {
      got.push_back(lines[c].more > 0 ? "+" + std::to_string(lines[c].more) : lines[c].name);
    }
    if (got != want) return "the children of line " + std::to_string(at + 1);
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TreeLine& l = lines[i];
    if (l.cut && expansion.contains(l.name)) return "line " + std::to_string(i + 1) + " is cut";
    if (l.see != 0 &&
        (l.see > lines.size() || !expansion.contains(l.name) || expansion[l.name] != l.see - 1)) {
      return "line " + std::to_string(i + 1) + " points astray";
    }
    if (l.level != 0) continue;
    // The calls seen from this start's line.
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<std::size_t> todo{i};
    std::set<std::size_t> visited;
    while (!todo.empty()) {
      const std::size_t k = todo.back();
      todo.pop_back();
      if (!visited.insert(k).second) continue;
      if (lines[k].see != 0) todo.push_back(lines[k].see - 1);
      // "(recursion)" below a name leads to its expansion on the path above.
      const std::vector<std::size_t>& below = lines[k].children;
      if (!below.empty() && lines[below.front()].name.empty()) {
        todo.push_back(expansion.at(lines[k].name));
      }
      for (const std::size_t c : lines[k].children) {
        if (!lines[c].name.empty()) seen.emplace(lines[k].name, lines[c].name);
        todo.push_back(c);
      }
    }
    // The calls within the depth, breadth first.
    std::map<FunctionId, std::uint32_t> level{{starts[start], 0}};
    std::vector<FunctionId> queue{starts[start]};
    ++start;
    for (std::size_t q = 0; q < queue.size(); ++q) {
      const FunctionId f = queue[q];
      if (level[f] >= options.depth) continue;
      for (const auto& [name, target] : expected_children(g, f, options).children) {
        if (!seen.contains({std::string(g.name_of(f)), name})) {
          return "the call " + std::string(g.name_of(f)) + " -> " + name + " is not seen from " +
                 lines[i].name;
        }
        if (target != kNoId && level.emplace(target, level[f] + 1).second) queue.push_back(target);
      }
    }
  }
  return {};
}

TEST(TreeWriterTest, ShowsEveryCallWithinTheDepthOfRandomGraphs) {
  std::mt19937 random(7);  // 32-bit results
  for (int round = 0; round < 400; ++round) {
    const int n = 2 + static_cast<int>(random() % 12);
    std::string text;
    for (int f = 0; f < n; ++f) {
      text += "int f" + std::to_string(f) + "(void) {";
      const auto calls = static_cast<std::uint32_t>(random() % 5);
      for (std::uint32_t c = 0; c < calls; ++c) {
        const auto callee =
            static_cast<std::uint32_t>(random() % static_cast<std::uint32_t>(n + 2));
        text += callee < static_cast<std::uint32_t>(n)
                    ? " f" + std::to_string(callee) + "();"
                    : " u" + std::to_string(callee - static_cast<std::uint32_t>(n)) + "();";
      }
      text += " }\n";
    }
    const CallGraph g = testing::graph_of({{"a.c", text}});
    std::vector<FunctionId> starts;
    for (FunctionId f = 0; f < g.functions.size(); ++f) {
      if (random() % 3 == 0) starts.push_back(f);
    }
    if (starts.empty()) starts.push_back(0);
    std::shuffle(starts.begin(), starts.end(), random);
    TreeOptions options;
    options.callers = random() % 4 == 0;
    options.depth = random() % 5 == 0 ? kNoId : static_cast<std::uint32_t>(random() % 5);
    options.max_children = random() % 2 == 0 ? kNoId : static_cast<std::uint32_t>(1 + random() % 3);
    const std::string out = tree(g, starts, options);
    const std::string fault = check_tree(g, starts, options, out);
    EXPECT_EQ(fault, "") << text << "depth " << options.depth << " max " << options.max_children
                         << (options.callers ? " callers" : "") << "\n"
                         << out;
    if (!fault.empty()) break;
  }
}

TEST(TreeWriterTest, DrawsCallersTheSameWay) {
  const CallGraph g = testing::graph_of({{"a.c", kWorked}});
  TreeOptions callers;
  callers.callers = true;
  EXPECT_EQ(tree(g, std::vector<FunctionId>{1}, callers),
            "init()\n"
            "  +---main()\n"
            "  +---step()\n"
            "        +---run()\n"
            "              +---main()\n"
            "              +---run()\n"
            "                    +---(recursion)\n");
  StringSink out;
  write_undefined_callers_tree(g, 0, callers, out);
  EXPECT_EQ(out.str(), "2 callers of printf\nprintf(*)\n  +---main()\n  +---report()\n");
}

TEST(TreeWriterTest, LeadsTheCallersOfANameWithACountAndItsMostCalledDefinition) {
  // Three definitions of s: a.c's with one caller, b.c's with two, c.c's with none.
  const CallGraph g = testing::graph_of(
      {{"a.c", "static int s(void) { }\nint a(void) { s(); }\n"},
       {"b.c", "static int s(void) { }\nint b(void) { s(); t(); }\nint t(void) { s(); b(); }\n"},
       {"c.c", "static int s(void) { }\n"}});
  const std::vector<FunctionId> s = definitions_named(g, "s");
  TreeOptions options;
  options.locations = true;
  StringSink out;
  write_callers_tree(g, s, options, out);
  // Line 1 is the count: t's expansion is at line 4. A caller shows the lines of its calls.
  EXPECT_EQ(out.str(),
            "3 callers of s (3 definitions, the most called first)\n"
            "s() <b.c:1>\n"
            "  +---b() <b.c:2>\n"
            "  |     +---t() <b.c:3>\n"
            "  |           +---b() <b.c:2>\n"
            "  |                 +---(recursion)\n"
            "  +---t() <b.c:3> [see 4]\n"
            "s() <a.c:1>\n"
            "  +---a() <a.c:2>\n"
            "s() <c.c:1>\n");
  options.locations = false;
  options.max_children = 1;
  StringSink limited;
  write_callers_tree(g, s, options, limited);
  EXPECT_EQ(limited.str(),
            "3 callers of s (3 definitions, the most called first)\n"
            "s() <b.c:1>\n"
            "  +---b()\n"
            "  |     +---t()\n"
            "  |           +---b()\n"
            "  |                 +---(recursion)\n"
            "  +---(+1 more)\n"
            "(+2 more definitions)\n");
  StringSink one;
  write_callers_tree(g, std::vector<FunctionId>{s[1]}, {}, one);
  EXPECT_EQ(one.str().substr(0, one.str().find('\n')), "2 callers of s");
}

TEST(TreeWriterTest, SaysWhichDefinitionOfARepeatedName) {
  const CallGraph g =
      testing::graph_of({{"a.c", "static int s(void) { }\nint a(void) { s(); }\n"},
                         {"b.c", "static int s(void) { q(); }\nint b(void) { s(); }\n"}});
  EXPECT_EQ(tree(g, g.roots),
            "a()\n"
            "  +---s() <a.c:1>\n"
            "b()\n"
            "  +---s() <b.c:1>\n"
            "        +---q(*)\n");
}

TEST(TreeWriterTest, MarksCallsMadeByMacrosAndFollowsDirectCallsOnly) {
  // main's calls of read (through a pointer) and of handler (a reference) are not children.
  const CallGraph g = testing::graph_with_macros();
  EXPECT_EQ(tree(g, g.roots),
            "main()\n"
            "  +---helper() <a.c:1> [via WRAP]\n"
            "  |     +---fail(*) [via ASSERT]\n"
            "  +---fail(*)\n"
            "handler()\n"
            "helper() <b.c:1>\n");
  TreeOptions callers;
  callers.callers = true;
  StringSink out;
  write_undefined_callers_tree(g, 0, callers, out);
  EXPECT_EQ(out.str(),
            "2 callers of fail\n"
            "fail(*)\n"
            "  +---helper() <a.c:1> [via ASSERT]\n"
            "  |     +---main() [via WRAP]\n"
            "  +---main()\n");
  // The same with the children ranked, and cut by depth.
  callers.max_children = 5;
  callers.depth = 1;
  StringSink ranked;
  write_undefined_callers_tree(g, 0, callers, ranked);
  EXPECT_EQ(ranked.str(),
            "2 callers of fail\n"
            "fail(*)\n"
            "  +---helper() <a.c:1> [via ASSERT] [...]\n"
            "  +---main()\n");
  TreeOptions located;
  located.locations = true;
  EXPECT_TRUE(tree(g, std::vector<FunctionId>{1}, located)
                  .starts_with("main() <a.c:3>\n"
                               "  +---helper() <a.c:1> [via WRAP]\n"
                               "  |     +---fail(*) [via ASSERT]\n"));
  TreeOptions limited;
  limited.max_children = 1;
  EXPECT_EQ(tree(g, std::vector<FunctionId>{1}, limited),
            "main()\n"
            "  +---helper() <a.c:1> [via WRAP]\n"
            "  |     +---fail(*) [via ASSERT]\n"
            "  +---(+1 more)\n");
}

TEST(TreeWriterTest, WritesADeepChainWhole) {
  std::string text;
  const int n = 1000;
  for (int i = 0; i < n; ++i) {
    text += "int f" + std::to_string(i) + "(void) { f" + std::to_string(i + 1) + "(); }\n";
  }
  const CallGraph g = testing::graph_of({{"a.c", text}});
  const std::string out = tree(g, g.roots);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), n + 1);
  // Indented no deeper than 100 levels, the line says its depth.
  EXPECT_TRUE(out.ends_with("\n" + std::string(596, ' ') + "+---[depth 1000] f1000(*)\n"));
}

}  // namespace
}  // namespace corvane
