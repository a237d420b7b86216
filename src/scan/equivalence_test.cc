// The passes take word-at-a-time and library-search roads; on random texts and on the C
// files of the test data they must leave exactly the bytes that the plain byte-at-a-time
// versions leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/table/name_lines.h"
#include "scan/comments.h"
#include "scan/names.h"
#include "scan/punctuation.h"
#include "scan/scan_source.h"
#include "scan/source_text.h"
#include "scan/structure.h"
#include "support/reference_passes.h"
#include "support/source_texts.h"
#include "test_support.h"

namespace corvane {
namespace {

// Pieces that the random texts are made of: every byte that some pass treats on its own,
// with the pairs and words that start constructs, and unmatched parentheses, which take the
// walk over a declarator's groups below level zero.
constexpr std::string_view kPieces[] = {"a",        "f",      "_x",
                                        "if",       "int",    "while",
                                        "do",       "sizeof", "9",
                                        " ",        " ",      "    ",
                                        "\t",       "\n",     "(",
                                        ")",        "{",      "}",
                                        ",",        ";",      "*",
                                        "/",        "/*",     "*/",
                                        "//",       "\"",     "'",
                                        "\\",       "#",      "?",
                                        "??",       "?\?=",   "?\?/",
                                        "?\?(",     "\r",     "\r\n",
                                        "=",        "<",      "-",
                                        ".",        "!",      "~",
                                        "$",        "@",      "`",
                                        "\x95",     "\xE0",   "\x81\\",
                                        "\xFD",     "\x1A",   std::string_view("\0", 1),
                                        "        ", "f(a) ",  "x,y,z,",
                                        "f(a))",    "))",     ")(",
                                        "(("};

std::string random_text(std::mt19937& random, std::size_t pieces) {
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) text += kPieces[random() % std::size(kPieces)];
  return text;
}

// The random texts: many short ones, and some long enough for the word loops and the
// library searches to cross many words and runs.
std::vector<std::string> random_texts() {
  std::mt19937 random(1992);
  std::vector<std::string> texts;
  texts.reserve(3280);
  for (int i = 0; i < 3000; ++i) texts.push_back(random_text(random, random() % 40));
  for (int i = 0; i < 200; ++i) texts.push_back(random_text(random, 500 + random() % 3000));
  // Long blank runs and plain runs of every length around a word.
  for (std::size_t n = 0; n < 40; ++n) {
    texts.push_back(std::string(n, ' ') + "f(x) {" + std::string(n, ' ') + "g(); }");
    texts.push_back(std::string(n, 'a') + "/*" + std::string(n, '*') + "*/" + std::string(n, '#'));
  }
  return texts;
}

// The C files of the test data, and the texts they become without their NUL bytes and
// 0x1A bytes, so that the whole of each reaches every pass.
std::vector<std::string> data_files() {
  std::vector<std::string> texts;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(CORVANE_TEST_DATA_DIR)) {
    if (entry.path().extension() == ".c") texts.push_back(testing::read_bytes(entry.path()));
  }
  return texts;
}

std::string buffer(const SourceText& text) {
  return {text.bytes.get(), text.length + 1};
}

// Runs each pass on the text that the reference left before it, and compares all bytes;
// scan_source must then leave the same bytes as the three passes.
void expect_passes_match(const std::string& raw, bool c_switch) {
  MemoryReader in(raw);
  SourceText text;
  text.bytes = std::make_unique<char[]>(raw.size() + 1);
  text.length = read_source(in, {text.bytes.get(), raw.size() + 1});
  std::string expected = reference::dos_text_of(raw);
  ASSERT_EQ(std::string_view(text.bytes.get(), text.length), expected) << "load";
  SourceText whole = testing::source_text_of(expected);
  expected += '\0';

  blank_comments_and_literals(text, c_switch);
  reference::blank_comments_and_literals(expected, c_switch);
  ASSERT_EQ(buffer(text), expected) << "comments";
  fold_punctuation(text);
  reference::fold_punctuation(expected);
  ASSERT_EQ(buffer(text), expected) << "punctuation";
  filter_structure(text);
  reference::filter_structure(expected);
  ASSERT_EQ(buffer(text), expected) << "structure";
  scan_source(whole, c_switch);
  ASSERT_EQ(buffer(whole), expected) << "the passes as one sequence";
  StringSink lines;
  emit_names(text, lines);
  ASSERT_EQ(lines.str(), reference::emit_names(expected)) << "names";
}

TEST(PassEquivalenceTest, RandomTextsMatchTheBytewisePasses) {
  for (const std::string& raw : random_texts()) {
    for (const bool c_switch : {false, true}) {
      expect_passes_match(raw, c_switch);
      if (HasFatalFailure()) {
        ADD_FAILURE() << ::testing::PrintToString(raw) << (c_switch ? " with -c" : "");
        return;
      }
    }
  }
}

TEST(PassEquivalenceTest, DataFilesMatchTheBytewisePasses) {
  const std::vector<std::string> files = data_files();
  ASSERT_FALSE(files.empty());
  for (const std::string& raw : files) {
    expect_passes_match(raw, false);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace corvane
