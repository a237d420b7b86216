/*
 * Checks the saved index from both ends: one small index, built by sample(), is encoded and then
 * read back whole, read part by part, damaged, or asked about inputs. Encoding and decoding are
 * tested against each other, so no bytes are spelled out here except the version's place. The
 * sample pairs a file that was read with one that was skipped, so both kinds of entry pass through
 * each test that uses it.
 */
#include "corvane_graph/workspace/saved_index.h"

#include <gtest/gtest.h>

#include <string>

#include "corvane_graph/model/graph_builder.h"
#include "corvane_graph/sources/classic_scan.h"

namespace corvane {
namespace {

// Scans one line of C for real facts, then sets by hand fields that this source would not give, so
// that they too are carried through the form.
SavedIndex sample() {
  SavedIndex index;
  index.settings = 42;
  SavedFile a{"src/a.c", 120, 7, {}, 9, scan_file("int f(void) { g(); h(); }\n", false)};
  a.facts.includes.push_back({"a.h", false, 1});
  a.facts.macros.push_back({0, 3, true, 0, 1});
  a.facts.declared.push_back(1);
  a.facts.unexpanded = 2;
  a.facts.unexpanded_line = 5;
  a.facts.unexpanded_macro = "M";
  // The scan yields three names in source order, f, g and h, so index 1 is the call of g.
  a.facts.names[1].unexpanded = true;
  a.facts.names[0].column = 5;
  index.files.push_back(a);
  index.files.push_back({"gone.c", 0, 0, "No such file or directory", 0, {}});
  // The outer list goes by file number, so the skipped file needs its own empty list.
  index.includes = {{{"a.h", false, 1}}, {}};
  GraphBuilder builder;
  // The graph's files are added in the order of index.files, which keeps file 1 the skipped one in
  // both.
  add_scanned(builder, "src/a.c", index.files[0].facts);
  builder.add_skipped("gone.c", "No such file or directory");
  index.graph = builder.finish();
  index.graph_key = 5;
  return index;
}

TEST(SavedIndexTest, ReadsBackWhatItWrote) {
  const SavedIndex index = sample();
  // The encoded string is gone after this statement; the result stays usable because decode_index
  // copies the graph out of it.
  const DecodedIndex back = decode_index(encode_index(index));
  ASSERT_TRUE(back.index) << back.why;
  // Written again, the same bytes: nothing was lost or changed on the way.
  EXPECT_EQ(encode_index(*back.index), encode_index(index));
  // A field the encoder omitted would be absent from both strings compared above, so some are also
  // checked by value.
  const SavedFile& a = back.index->files[0];
  EXPECT_EQ(a.path, "src/a.c");
  EXPECT_EQ(a.modified, 7U);
  EXPECT_EQ(a.facts.names.size(), index.files[0].facts.names.size());
  EXPECT_EQ(a.facts.text(a.facts.names[2]), "h");
  EXPECT_TRUE(a.facts.names[1].unexpanded);
  EXPECT_EQ(a.facts.unexpanded_macro, "M");
  EXPECT_EQ(back.index->files[1].skipped, "No such file or directory");
  EXPECT_EQ(back.index->includes[0][0].path, "a.h");
  ASSERT_TRUE(back.index->graph);
  EXPECT_EQ(back.index->graph_key, 5U);
  // Only f has a body; g and h are undefined names and add no function.
  EXPECT_EQ(back.index->graph->functions.size(), 1U);
  EXPECT_EQ(back.index->graph->files[1].reason, "No such file or directory");
}

// The head alone is read first; the facts and the graph each when asked, each checked.
TEST(SavedIndexTest, ReadsItsPartsWhenAsked) {
  // Kept in a named string because the head refers to these bytes when it reads the other parts
  // later.
  const std::string bytes = encode_index(sample());
  std::string why;
  std::optional<IndexHead> head = IndexHead::read(bytes, why);
  ASSERT_TRUE(head) << why;
  EXPECT_TRUE(head->index().files[0].facts.names.empty());
  EXPECT_EQ(head->index().files[0].facts.unexpanded_macro, "M");  // for the warning
  ASSERT_TRUE(head->has_graph());
  ASSERT_TRUE(head->read_graph(why)) << why;
  EXPECT_EQ(head->index().graph->names[head->index().graph->functions[0].name], "f");
  ASSERT_TRUE(head->read_facts(why)) << why;
  EXPECT_EQ(head->index().files[0].facts.names.size(), 3U);
  // A byte changed in the graph spoils the graph, not the head.
  std::string changed = bytes;
  // The graph is the last part, so a byte this near the end belongs to it.
  changed[changed.size() - 5] ^= 0x10;
  head = IndexHead::read(changed, why);
  ASSERT_TRUE(head) << why;
  EXPECT_FALSE(head->read_graph(why));
  EXPECT_EQ(why, "corrupt or truncated (its checksum does not match)");
}

// A cut or changed byte anywhere is found, never read as facts.
TEST(SavedIndexTest, RefusesEveryTruncationAndChangedByte) {
  const std::string bytes = encode_index(sample());
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(decode_index(bytes.substr(0, n)).index) << n;
    std::string changed = bytes;
    // Flipping one bit always gives a different byte, whatever was there.
    changed[n] = static_cast<char>(changed[n] ^ 0x40);
    EXPECT_FALSE(decode_index(changed).index) << n;
  }
  std::string other = bytes;
  other[8] = 9;  // the form's version
  EXPECT_EQ(decode_index(other).why, "an index of another version (9)");
  EXPECT_EQ(decode_index("not an index").why, "not an index of corvane-graph");
}

TEST(SavedIndexTest, TakesAFileOnlyWithTheSizeAndTimeItWasSavedWith) {
  const SavedIndex index = sample();
  const SavedFacts facts(index);
  // Matches the saved size 120 and time 7; the next two lines each change one of them by one.
  EXPECT_NE(facts.unchanged({"src/a.c", std::nullopt, 120, {}, 7}), nullptr);
  EXPECT_EQ(facts.unchanged({"src/a.c", std::nullopt, 121, {}, 7}), nullptr);
  EXPECT_EQ(facts.unchanged({"src/a.c", std::nullopt, 120, {}, 8}), nullptr);
  EXPECT_EQ(facts.unchanged({"src/a.c", std::nullopt, 120, {}, 0}), nullptr);  // time unknown
  EXPECT_EQ(facts.unchanged({"gone.c", std::nullopt, 0, {}, 0}), nullptr);     // was skipped
  EXPECT_NE(settings_fingerprint({}, "1.07"), settings_fingerprint({}, "1.08"));
  ReadSettings defined;
  defined.defines.emplace_back("X", "1");
  EXPECT_NE(settings_fingerprint({}, "1.07"), settings_fingerprint(defined, "1.07"));
}

}  // namespace
}  // namespace corvane
