/*
 * Checks that a call graph survives being encoded and decoded, and that damaged bytes are refused
 * or give a graph that can be walked. A small graph built from two C sources goes through
 * encode_graph and decode_graph and is compared array by array; the same bytes are then cut,
 * altered and byte-swapped. A last case builds a graph by hand, large enough to be checked by
 * several workers. Graphs decoded here are read in place, so each test keeps its byte string alive
 * and unchanged while it uses them.
 */
#include "corvane_graph/workspace/saved_graph.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "graph_support.h"

namespace corvane {
namespace {

// The sources are chosen so that few arrays stay empty: f is defined in both files, which gives
// the duplicates a later test insists on, table names f outside any function body, undefined_one
// has no definition, and gone.c is a file with a reason instead of facts.
CallGraph sample() {
  GraphBuilder builder;
  testing::add_source(builder, "a.c",
                      "static int helper(int x) { return x; }\n"
                      "int f(void) { helper(1); g(); return undefined_one(); }\n"
                      "int (*table[])(void) = { f };\n",
                      false);
  testing::add_source(builder, "b.c", "int g(void) { return f(); }\nint f(void) { return 0; }\n",
                      false);
  builder.add_skipped("gone.c", "No such file or directory");
  return builder.finish();
}

// Every array, as the writers read it.
void expect_same(const CallGraph& a, const CallGraph& b) {
  // A size mismatch ends this function at once, since the loop below indexes both graphs by the
  // size of the first. The calling test itself goes on.
  ASSERT_EQ(a.names.size(), b.names.size());
  for (NameId n = 0; n < a.names.size(); ++n) {
    EXPECT_EQ(a.names[n], b.names[n]);
    // Looking the text up in the decoded graph tests the saved hash table too, not only the stored
    // texts.
    EXPECT_EQ(b.names.find(a.names[n]), n);
  }
  ASSERT_EQ(a.files.size(), b.files.size());
  for (std::size_t f = 0; f < a.files.size(); ++f) {
    EXPECT_EQ(a.files[f].path, b.files[f].path);
    EXPECT_EQ(a.files[f].reason, b.files[f].reason);
    EXPECT_EQ(a.files[f].lines, b.files[f].lines);
    EXPECT_EQ(a.files[f].includes, b.files[f].includes);
  }
  ASSERT_EQ(a.functions.size(), b.functions.size());
  for (std::size_t f = 0; f < a.functions.size(); ++f) {
    const Function& x = a.functions[f];
    const Function& y = b.functions[f];
    // A field left out of these ties is not compared, so a new field of Function has to be added
    // on both sides.
    EXPECT_EQ(std::tie(x.name, x.file, x.line, x.column, x.end_line, x.callees_begin, x.callees_end,
                       x.is_static, x.conditional, x.via, x.left_out),
              std::tie(y.name, y.file, y.line, y.column, y.end_line, y.callees_begin, y.callees_end,
                       y.is_static, y.conditional, y.via, y.left_out));
  }
  ASSERT_EQ(a.callees.size(), b.callees.size());
  for (std::size_t c = 0; c < a.callees.size(); ++c) {
    const Callee& x = a.callees[c];
    const Callee& y = b.callees[c];
    EXPECT_EQ(std::tie(x.name, x.target, x.undefined, x.lines_begin, x.lines_end,
                       x.candidates_begin, x.candidates_end, x.kind),
              std::tie(y.name, y.target, y.undefined, y.lines_begin, y.lines_end,
                       y.candidates_begin, y.candidates_end, y.kind));
  }
  // Compared with the arrays' own equality, so a failure reports only that they differ, not where.
  EXPECT_TRUE(a.call_lines == b.call_lines);
  EXPECT_TRUE(a.call_columns == b.call_columns);
  EXPECT_TRUE(a.call_via == b.call_via);
  EXPECT_TRUE(a.call_conditional == b.call_conditional);
  EXPECT_TRUE(a.caller_offsets == b.caller_offsets);
  EXPECT_TRUE(a.caller_ids == b.caller_ids);
  EXPECT_TRUE(a.first_definition == b.first_definition);
  EXPECT_EQ(a.referrer_offsets, b.referrer_offsets);
  EXPECT_EQ(a.referrer_ids, b.referrer_ids);
  EXPECT_EQ(a.unowned_references, b.unowned_references);
  EXPECT_EQ(a.roots, b.roots);
  EXPECT_EQ(a.undefined_caller_ids, b.undefined_caller_ids);
  EXPECT_EQ(a.duplicate_ids, b.duplicate_ids);
  EXPECT_EQ(a.declarations, b.declarations);
  ASSERT_EQ(a.undefined.size(), b.undefined.size());
  for (std::size_t u = 0; u < a.undefined.size(); ++u) {
    EXPECT_EQ(a.undefined[u].name, b.undefined[u].name);
  }
  // Only the number is compared here; the ids behind the duplicates are compared above.
  EXPECT_EQ(a.duplicates.size(), b.duplicates.size());
}

// Read back, the graph is the one written; its large arrays lie in the bytes, wherever the
// bytes begin.
TEST(SavedGraphTest, ReadsBackInPlaceWhatItWrote) {
  const CallGraph graph = sample();
  ASSERT_FALSE(graph.callees.empty());
  ASSERT_FALSE(graph.duplicates.empty());
  // decode_graph is not told the base, so it must find the arrays from the bytes alone. With base
  // 3 the graph starts at an odd place, yet its arrays are aligned to the start of the whole
  // string.
  for (const std::size_t base : {std::size_t{0}, std::size_t{3}, std::size_t{8}}) {
    std::string bytes(base, '\0');
    encode_graph(graph, base, bytes);
    const std::string_view part = std::string_view(bytes).substr(base);
    std::string why;
    const std::optional<CallGraph> back = decode_graph(part, why);
    ASSERT_TRUE(back) << why;
    expect_same(graph, *back);
    // A pointer inside the encoded bytes shows that the array was not copied, as a copy would have
    // storage of its own.
    const auto* begin = reinterpret_cast<const char*>(back->callees.data());  // NOLINT
    EXPECT_TRUE(begin >= part.data() && begin < part.data() + part.size()) << base;
  }
}

// A cut or a changed byte anywhere is refused or read as some graph whose numbers all fit:
// never read outside an array (the suite's sanitizers watch).
TEST(SavedGraphTest, NeverReadsOutsideItsArrays) {
  std::string bytes;
  encode_graph(sample(), 0, bytes);
  std::string why;
  // Each n serves twice: as the length of a cut, which must always be refused, and as the place of
  // one changed byte. A byte 0x05 becomes 0x04, 0x85 and 0xFA in turn.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(decode_graph(std::string_view(bytes).substr(0, n), why)) << n;
    for (const char flip : {'\x01', '\x80', '\xff'}) {
      std::string changed = bytes;
      changed[n] = static_cast<char>(changed[n] ^ flip);
      // Acceptance is no failure, as a changed line number, say, can still fit. The graph is then
      // walked through its accessors, so that a bad range or index would show as a read out of
      // bounds.
      if (const std::optional<CallGraph> g = decode_graph(changed, why)) {
        for (FunctionId f = 0; f < g->functions.size(); ++f) {
          for (const Callee& c : g->calls_of(f)) {
            static_cast<void>(g->lines_of(c));
            static_cast<void>(g->names[c.name]);
          }
          static_cast<void>(g->callers_of(f));
        }
        for (NameId m = 0; m < g->names.size(); ++m) static_cast<void>(g->names.find(g->names[m]));
        static_cast<void>(g->names.find("no such name"));
      }
    }
  }
  // Reversing the first four bytes makes them look like a 32-bit number stored in the opposite
  // byte order: 04 03 02 01 turns into 01 02 03 04.
  std::string other = bytes;
  std::swap(other[0], other[3]);
  std::swap(other[1], other[2]);
  EXPECT_FALSE(decode_graph(other, why));
  EXPECT_EQ(why, "made on a machine of another byte order");
}

// A large array is checked on the workers, block by block: a number out of bounds in its
// last block is refused as in its first.
TEST(SavedGraphTest, ChecksLargeArraysOnTheWorkers) {
  constexpr std::uint32_t kCalls = 600000;
  CallGraph g;
  g.names.intern("f");
  g.files.push_back({"a.c", {}, 1, 0, {}});
  // The one function owns the callee range from 0 up to 600000, and each of those calls targets
  // function 0, itself. That is why the caller arrays below hold a single caller, 0, in the range
  // 0 to 1.
  g.functions = std::vector<Function>{{.name = 0, .file = 0, .line = 1, .callees_end = kCalls}};
  g.callees = std::vector<Callee>(kCalls, Callee{.name = 0, .target = 0});
  g.caller_offsets = std::vector<std::uint32_t>{0, 1};
  g.caller_ids = std::vector<FunctionId>{0};
  g.first_definition = std::vector<FunctionId>{0};
  std::string bytes;
  encode_graph(g, 0, bytes);
  std::string why;
  for (const std::size_t threads : {std::size_t{1}, std::size_t{4}}) {
    const std::optional<CallGraph> back = decode_graph(bytes, why, {}, threads);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->callees.size(), kCalls);
    for (const std::size_t at : {std::size_t{0}, std::size_t{kCalls - 1}}) {
      std::string changed = bytes;
      // The decoded array lies inside bytes, so the distance from its start is the item's offset
      // in the file, and the same offset holds in the changed copy.
      const std::size_t item = static_cast<std::size_t>(
          reinterpret_cast<const char*>(&back->callees[at]) - bytes.data());  // NOLINT
      // The graph has function 0 alone, so 5 is no valid target.
      const std::uint32_t wrong = 5;
      std::memcpy(changed.data() + item + offsetof(Callee, target), &wrong, 4);
      EXPECT_FALSE(decode_graph(changed, why, {}, threads)) << threads << " " << at;
    }
  }
}

}  // namespace
}  // namespace corvane
