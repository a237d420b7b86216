// Throughput of the source scan over a realistic C file of almost 64 KiB: the load from disk,
// each pass by itself, the name extraction, and the whole scan of one file; and of each pass
// over real sources of the Linux tree, when CORVANE_CORPUS names the corpus.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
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
#include "support/source_texts.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// One screenful of ordinary C: comments, directives, literals, declarations, an old-style
// and a prototype-style definition, nested blocks and calls through pointers.
constexpr std::string_view kSnippet = R"C(/*
 * buffer.c -- growable byte buffers { used by the reader }
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define BUF_MIN 64
#define GROW(n) ((n) < BUF_MIN ? BUF_MIN : (n) * 2)  /* double it */

struct buffer {
    char *data;
    size_t len, cap;
    int (*flush)(struct buffer *, FILE *);
};

static int buf_grow(struct buffer *b, size_t need);
extern void fatal(const char *fmt, ...);

int buf_append(b, s, n)
struct buffer *b;
const char *s;
size_t n;
{
    if (b->len + n > b->cap && buf_grow(b, b->len + n) != 0)
        return -1;
    memcpy(b->data + b->len, s, n);
    b->len += n;
    return 0;
}

static int buf_grow(struct buffer *b, size_t need)
{
    size_t cap = b->cap;
    char *p;

    while (cap < need)
        cap = GROW(cap);
    if ((p = realloc(b->data, cap)) == NULL) {
        fatal("out of memory: %lu bytes\n", (unsigned long) cap);
        return -1;
    }
    b->data = p;
    b->cap = cap;
    return 0;
}

int buf_write(struct buffer *b, FILE *fp)
{
    int rc = 0;
    if (b->flush != NULL) {
        rc = b->flush(b, fp);   // a hook set by the caller
    } else if (fwrite(b->data, 1, b->len, fp) != b->len) {
        perror("fwrite");
        rc = -1;
    }
    switch (rc) {
    case 0: b->len = 0; break;
    default: fprintf(stderr, "%s: '%c' \"%d\"\n", "buf", '}', rc);
    }
    return rc;
}

)C";

// Drops everything written to it.
class DiscardSink final : public ByteSink {
 public:
  DiscardSink() : ByteSink(4096) {}

 protected:
  bool drain(std::span<const char> /*bytes*/) override { return true; }
};

// The source file on disk, built once: as many copies of the snippet as stay under the
// size limit.
class SourceFile {
 public:
  SourceFile() {
    std::string bytes;
    while (bytes.size() + kSnippet.size() <= kMaxSourceSize) bytes += kSnippet;
    path_ = (fs::temp_directory_path() / "corvane-scan-bench.c").string();
    std::ofstream(path_, std::ios::binary) << bytes;
    size_ = bytes.size();
  }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }

  const std::string& path() const { return path_; }
  std::size_t size() const { return size_; }

 private:
  std::string path_;
  std::size_t size_ = 0;
};

const SourceFile& source_file() {
  static const SourceFile file;
  return file;
}

SourceText load() {
  DiscardSink err;
  return *load_source(source_file().path(), err);
}

enum class Stage { kLoaded, kBlanked, kFolded, kFiltered };

// Returns the text as it reaches the pass after `stage`.
SourceText text_after(Stage stage) {
  SourceText text = load();
  if (stage >= Stage::kBlanked) blank_comments_and_literals(text, false);
  if (stage >= Stage::kFolded) fold_punctuation(text);
  if (stage >= Stage::kFiltered) filter_structure(text);
  return text;
}

void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source_file().size()));
}

// Runs `pass` over a fresh copy of the text after `stage` in each iteration; the copy of
// 64 KiB is part of the time measured.
template <typename Pass>
void run_pass(benchmark::State& state, Stage stage, Pass pass) {
  const SourceText input = text_after(stage);
  SourceText work = testing::source_text_of({input.bytes.get(), input.length});
  for (auto _ : state) {
    std::memcpy(work.bytes.get(), input.bytes.get(), input.length);
    pass(work);
    benchmark::DoNotOptimize(work.bytes.get());
    benchmark::ClobberMemory();
  }
  set_bytes(state);
}

void BM_Load(benchmark::State& state) {
  DiscardSink err;
  for (auto _ : state) {
    std::optional<SourceText> text = load_source(source_file().path(), err);
    benchmark::DoNotOptimize(text->bytes.get());
  }
  set_bytes(state);
}
BENCHMARK(BM_Load);

void BM_BlankCommentsAndLiterals(benchmark::State& state) {
  run_pass(state, Stage::kLoaded, [](SourceText& t) { blank_comments_and_literals(t, false); });
}
BENCHMARK(BM_BlankCommentsAndLiterals);

void BM_FoldPunctuation(benchmark::State& state) {
  run_pass(state, Stage::kBlanked, [](SourceText& t) { fold_punctuation(t); });
}
BENCHMARK(BM_FoldPunctuation);

void BM_FilterStructure(benchmark::State& state) {
  run_pass(state, Stage::kFolded, [](SourceText& t) { filter_structure(t); });
}
BENCHMARK(BM_FilterStructure);

void BM_EmitNames(benchmark::State& state) {
  const SourceText input = text_after(Stage::kFiltered);
  for (auto _ : state) {
    StringSink out;
    benchmark::DoNotOptimize(emit_names(input, out));
  }
  set_bytes(state);
}
BENCHMARK(BM_EmitNames);

void BM_WholeScan(benchmark::State& state) {
  DiscardSink err;
  for (auto _ : state) {
    std::optional<SourceText> text = load_source(source_file().path(), err);
    scan_source(*text, false);
    StringSink out;
    benchmark::DoNotOptimize(emit_names(*text, out));
  }
  set_bytes(state);
}
BENCHMARK(BM_WholeScan);

// The texts of real sources: the first CORVANE_BENCH_MB megabytes (default 8) of the files
// of $CORVANE_CORPUS/medium.list (see bench/corpus.sh), as each pass receives them.
class CorpusTexts {
 public:
  CorpusTexts() {
    const char* dir = std::getenv("CORVANE_CORPUS");
    if (dir == nullptr) return;
    const char* mb = std::getenv("CORVANE_BENCH_MB");
    const std::size_t limit = std::size_t{1000000} * (mb != nullptr ? std::stoul(mb) : 8);
    std::ifstream list(fs::path(dir) / "medium.list");
    DiscardSink err;
    for (std::string name; bytes_ < limit && std::getline(list, name);) {
      std::optional<SourceText> text =
          load_source((fs::path(dir) / "linux-source-6.1" / name).string(), err);
      if (!text) continue;
      bytes_ += text->length;
      for (Stage stage : {Stage::kLoaded, Stage::kBlanked, Stage::kFolded, Stage::kFiltered}) {
        if (stage == Stage::kBlanked) blank_comments_and_literals(*text, false);
        if (stage == Stage::kFolded) fold_punctuation(*text);
        if (stage == Stage::kFiltered) filter_structure(*text);
        texts_[static_cast<std::size_t>(stage)].push_back(
            std::string(text->bytes.get(), text->length + 1));
      }
    }
  }

  bool empty() const { return bytes_ == 0; }
  std::size_t bytes() const { return bytes_; }
  const std::vector<std::string>& after(Stage stage) const {
    return texts_[static_cast<std::size_t>(stage)];
  }

 private:
  std::size_t bytes_ = 0;
  std::array<std::vector<std::string>, 4> texts_;
};

const CorpusTexts& corpus() {
  static const CorpusTexts texts;
  return texts;
}

// Runs `pass` over fresh copies of every corpus text after `stage`; the copies are part of
// the time measured.
template <typename Pass>
void run_corpus_pass(benchmark::State& state, Stage stage, Pass pass) {
  if (corpus().empty()) {
    state.SkipWithError("set CORVANE_CORPUS to the directory that bench/corpus.sh made");
    return;
  }
  std::vector<SourceText> work;
  for (const std::string& text : corpus().after(stage)) {
    work.push_back(testing::source_text_of({text.data(), text.size() - 1}));
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < work.size(); ++i) {
      const std::string& input = corpus().after(stage)[i];
      std::memcpy(work[i].bytes.get(), input.data(), input.size());
      pass(work[i]);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus().bytes()));
}

void BM_CorpusBlankComments(benchmark::State& state) {
  run_corpus_pass(state, Stage::kLoaded,
                  [](SourceText& t) { blank_comments_and_literals(t, false); });
}
BENCHMARK(BM_CorpusBlankComments);

void BM_CorpusFoldPunctuation(benchmark::State& state) {
  run_corpus_pass(state, Stage::kBlanked, [](SourceText& t) { fold_punctuation(t); });
}
BENCHMARK(BM_CorpusFoldPunctuation);

void BM_CorpusFilterStructure(benchmark::State& state) {
  run_corpus_pass(state, Stage::kFolded, [](SourceText& t) { filter_structure(t); });
}
BENCHMARK(BM_CorpusFilterStructure);

void BM_CorpusEmitNames(benchmark::State& state) {
  if (corpus().empty()) {
    state.SkipWithError("set CORVANE_CORPUS to the directory that bench/corpus.sh made");
    return;
  }
  std::vector<SourceText> texts;
  for (const std::string& text : corpus().after(Stage::kFiltered)) {
    texts.push_back(testing::source_text_of({text.data(), text.size() - 1}));
  }
  for (auto _ : state) {
    DiscardSink out;
    for (const SourceText& text : texts) benchmark::DoNotOptimize(emit_names(text, out));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus().bytes()));
}
BENCHMARK(BM_CorpusEmitNames);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
