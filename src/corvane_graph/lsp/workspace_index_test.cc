#include "corvane_graph/lsp/workspace_index.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "corvane_graph/lsp/file_scan.h"
#include "graph_support.h"

namespace corvane::lsp {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// The index of `files`, each a path and text, fed in the order given, which need not be
// input order.
WorkspaceIndex index_of(const Files& files) {
  WorkspaceIndex index;
  for (const auto& [path, text] : files)
    index.update(path, "", 0, scan_text(text, Encoding::kUtf16));
  return index;
}

// Checks that `index` binds every call as the batch run's graph of `files` (in input
// order) does: the same callees with as many calls, the same callers.
void expect_same_graph(const WorkspaceIndex& index, Files files) {
  std::sort(files.begin(), files.end());
  const CallGraph graph = testing::graph_of(files);
  // The batch's functions are numbered file by file in input order.
  std::map<std::pair<FileId, std::uint32_t>, FunctionId> number;
  std::vector<FunctionRef> refs;
  for (const auto& [path, text] : files) {
    const FileId file = *index.find(path);
    for (std::uint32_t d = 0; d < index.file(file).definitions.size(); ++d) {
      number[{file, d}] = static_cast<FunctionId>(refs.size());
      refs.push_back({file, d});
    }
  }
  ASSERT_EQ(refs.size(), graph.functions.size());
  for (FunctionId f = 0; f < graph.functions.size(); ++f) {
    const std::string name(graph.name_of(f));
    EXPECT_EQ(index.name(index.file(refs[f].file).definitions[refs[f].definition].name), name);
    std::vector<std::pair<FunctionId, std::size_t>> expected_out;
    for (const Callee& c : graph.calls_of(f)) {
      if (c.target != kNoId) expected_out.emplace_back(c.target, graph.lines_of(c).size());
    }
    std::vector<std::pair<FunctionId, std::size_t>> out;
    for (const WorkspaceIndex::Calls& c : index.outgoing(refs[f])) {
      out.emplace_back(number.at({c.function.file, c.function.definition}), c.calls.size());
    }
    EXPECT_EQ(out, expected_out) << "callees of " << name << " #" << f;
    const auto callers = graph.callers_of(f);
    std::vector<FunctionId> in;
    for (const WorkspaceIndex::Calls& c : index.incoming(refs[f])) {
      in.push_back(number.at({c.function.file, c.function.definition}));
    }
    EXPECT_EQ(in, std::vector<FunctionId>(callers.begin(), callers.end()))
        << "callers of " << name << " #" << f;
  }
}

const std::vector<Files> kGraphs = {
    // Calls across files, recursion, an undefined name.
    {{"a.c", "int main(void) { f(); g(); puts(); main(); }\n"},
     {"b.c", "int f(void) { g(); g(); }\nint g(void) { }\n"}},
    // A name defined in two files: a call binds in its own file first, else to the first.
    {{"c.c", "int dup(void) { }\nint u(void) { dup(); }\n"},
     {"a.c", "int v(void) { dup(); }\n"},
     {"b.c", "int dup(void) { }\nint w(void) { dup(); }\n"}},
    // Twice in one file: only the first takes calls.
    {{"a.c", "int d(void) { }\nint d(void) { d(); }\nint e(void) { d(); }\n"},
     {"b.c", "int x(void) { d(); }\n"}},
};

TEST(WorkspaceIndexTest, BindsCallsAsTheBatchGraphDoes) {
  for (const Files& files : kGraphs) {
    // Fed backwards: input order is the paths' order, not the order files arrive in.
    const Files backwards(files.rbegin(), files.rend());
    expect_same_graph(index_of(backwards), files);
  }
}

TEST(WorkspaceIndexTest, ReplacesOneFileAndKeepsTheRest) {
  Files files = kGraphs[1];
  WorkspaceIndex index = index_of(files);
  const FileId b = *index.find("b.c");
  // b.c no longer defines dup: w's call goes to the first definition, c.c's.
  files[2].second = "int w(void) { dup(); v(); }\n";
  index.update("b.c", "", 0, scan_text(files[2].second, Encoding::kUtf16));
  EXPECT_EQ(*index.find("b.c"), b);
  expect_same_graph(index, files);
  // Taken out, and put back.
  index.remove("a.c");
  expect_same_graph(index, {files[0], files[2]});
  index.update("a.c", "", 0, scan_text(files[1].second, Encoding::kUtf16));
  expect_same_graph(index, files);
}

TEST(WorkspaceIndexTest, FindsTheNameAtAPosition) {
  const WorkspaceIndex index = index_of({{"a.c", "int main(void)\n{\n  foo(1);\n}\n"}});
  const FileId a = *index.find("a.c");
  const auto def = index.at(a, {0, 6});
  ASSERT_TRUE(def);
  EXPECT_TRUE(def->definition);
  for (const std::uint32_t character : {2U, 4U, 5U}) {  // its start, inside, just after
    const auto call = index.at(a, {2, character});
    ASSERT_TRUE(call) << character;
    EXPECT_FALSE(call->definition);
    EXPECT_EQ(index.file(a).calls[call->index].range, (Range{{2, 2}, {2, 5}}));
  }
  EXPECT_FALSE(index.at(a, {2, 7}));
  EXPECT_FALSE(index.at(a, {9, 0}));
}

TEST(WorkspaceIndexTest, FindsSymbolsByPrefixThenBySubstring) {
  const WorkspaceIndex index =
      index_of({{"a.c", "int read_x(void) { }\nint xread(void) { }\nint Read(void) { }\n"},
                {"b.c", "int other(void) { read_x(); }\n"}});
  std::vector<std::string> names;
  for (const FunctionRef f : index.symbols("read", 10)) {
    names.emplace_back(index.name(index.file(f.file).definitions[f.definition].name));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Read", "read_x", "xread"}));
  EXPECT_EQ(index.symbols("", 2).size(), 2U);
}

TEST(FileScanTest, PlacesNamesInTheFilesOwnBytes) {
  // CR LF line ends, a trigraph and a two-unit character before a call.
  const FileScan scan =
      scan_text("int f(void)\r\n{ ?\?< \"\xF0\x9F\x98\x80\"; g(); ?\?> }\r\n", Encoding::kUtf16);
  ASSERT_EQ(scan.definitions.size(), 1U);
  EXPECT_EQ(scan.definitions[0].range, (Range{{0, 4}, {0, 5}}));
  ASSERT_EQ(scan.calls.size(), 1U);
  EXPECT_EQ(scan.name(scan.calls[0].name), "g");
  EXPECT_EQ(scan.calls[0].range, (Range{{1, 12}, {1, 13}}));
}

}  // namespace
}  // namespace corvane::lsp
