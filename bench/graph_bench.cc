// Reading, linking and printing a large generated call graph, phase by phase.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "bytes/byte_reader.h"
#include "bytes/byte_sink.h"
#include "corvane/table/link.h"
#include "corvane/table/read_parts.h"
#include "corvane/table/read_table.h"
#include "corvane/tree/printer.h"
#include "platform/intermediate_file.h"
#include "texts/glyphs.h"

// Every allocation of the program is counted, so that a benchmark can show how many happen
// while it runs.
namespace {
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<std::uint64_t> allocations{0};
}  // namespace

// The replacements are not inlined, so that the compiler does not pair a malloc() seen
// through one with a delete, or a new with a free().
[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
  std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t /*size*/) noexcept {
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory)
  std::free(p);
}

namespace corvane {
namespace {

constexpr int kCallsPerDefinition = 5;

// Returns intermediate-file text of `definitions` definitions with five calls each: mostly
// calls of other definitions, one in five of a library function that nothing defines.
std::string generate(int definitions) {
  std::uint32_t state = 1992;
  const auto random = [&state](int bound) {
    state = state * 1103515245U + 12345U;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(bound));
  };
  std::string text;
  for (int i = 0; i < definitions; ++i) {
    text += "*function_" + std::to_string(i) + "\n";
    for (int k = 0; k < kCallsPerDefinition; ++k) {
      if (random(5) == 0) {
        text += " library_" + std::to_string(random(50)) + "\n";
      } else {
        text += " function_" + std::to_string(random(definitions)) + "\n";
      }
    }
  }
  return text;
}

// Counts the bytes written to it (and the lines, when asked to) and drops them.
class CountingSink final : public ByteSink {
 public:
  explicit CountingSink(bool count_lines = false)
      : ByteSink(std::size_t{64} * 1024), count_lines_(count_lines) {}
  std::uint64_t bytes() const { return bytes_; }
  std::uint64_t lines() const { return lines_; }

 protected:
  bool drain(std::span<const char> bytes) override {
    bytes_ += bytes.size();
    if (count_lines_) {
      lines_ += static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    }
    return true;
  }

 private:
  bool count_lines_;
  std::uint64_t bytes_ = 0;
  std::uint64_t lines_ = 0;
};

std::unique_ptr<DefTable> read_text(const std::string& text, int definitions) {
  CountingSink err;
  std::optional<std::unique_ptr<DefTable>> table =
      read_def_table_on_threads(text, definitions, "bench", 1, err);
  return table ? std::move(*table) : nullptr;
}

void BM_ReadTable(benchmark::State& state) {
  const int definitions = static_cast<int>(state.range(0));
  const std::string text = generate(definitions);
  for (auto _ : state) {
    std::unique_ptr<DefTable> table = read_text(text, definitions);
    benchmark::DoNotOptimize(table.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadTable)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// Returns intermediate-file text of `definitions` long bodies, each of `calls` call lines
// drawn from `calls` / 2 names, so that half of them repeat a name already in the body.
std::string generate_long_bodies(int definitions, int calls) {
  std::uint32_t state = 1992;
  std::string text;
  for (int i = 0; i < definitions; ++i) {
    text += "*body_" + std::to_string(i) + "\n";
    for (int k = 0; k < calls; ++k) {
      state = state * 1103515245U + 12345U;
      text +=
          " callee_" + std::to_string((state >> 8) % static_cast<std::uint32_t>(calls / 2)) + "\n";
    }
  }
  return text;
}

// The duplicate test of long bodies: 20 bodies of `range(0)` calls each.
void BM_ReadTableLongBodies(benchmark::State& state) {
  const int calls = static_cast<int>(state.range(0));
  const std::string text = generate_long_bodies(20, calls);
  for (auto _ : state) {
    std::unique_ptr<DefTable> table = read_text(text, 20);
    benchmark::DoNotOptimize(table.get());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 20 * calls);
}
BENCHMARK(BM_ReadTableLongBodies)
    ->Arg(16)
    ->Arg(64)
    ->Arg(1000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

void BM_BuildDefTableFromFile(benchmark::State& state) {
  const int definitions = static_cast<int>(state.range(0));
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("corvane_bench_" + std::to_string(::getpid()) + ".tmp");
  Result<IntermediateFile> file = IntermediateFile::create(path.string());
  if (!file) return;
  const std::string text = generate(definitions);
  if (file->append([&text](ByteSink& sink) { sink.write(text); }) != AppendResult::kWritten) return;
  for (auto _ : state) {
    CountingSink err;
    std::unique_ptr<DefTable> table = read_intermediate_file(*file, definitions, err);
    benchmark::DoNotOptimize(table.get());
  }
  (void)file->remove();
}
BENCHMARK(BM_BuildDefTableFromFile)->Arg(30000)->Unit(benchmark::kMillisecond);

// range(1): the threads that bind the calls (the run's CORVANE_THREADS).
void BM_LinkCalls(benchmark::State& state) {
  const int definitions = static_cast<int>(state.range(0));
  const auto threads = static_cast<std::size_t>(state.range(1));
  const std::string text = generate(definitions);
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<DefTable> table = read_text(text, definitions);
    state.ResumeTiming();
    benchmark::DoNotOptimize(link_calls(*table, threads));
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * definitions *
                          kCallsPerDefinition);
}
BENCHMARK(BM_LinkCalls)
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({30000, 1})
    ->Args({30000, 8})
    ->Args({300000, 1})
    ->Args({300000, 8})
    ->Unit(benchmark::kMillisecond);

void BM_PrintForest(benchmark::State& state) {
  const int definitions = static_cast<int>(state.range(0));
  const int nest = static_cast<int>(state.range(1));
  const std::unique_ptr<DefTable> table = read_text(generate(definitions), definitions);
  const NameNode* const roots = link_calls(*table);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    CountingSink out;
    CountingSink err;
    print_forest(roots, nest, kAsciiGlyphs, 1, out, err);
    out.flush();
    bytes = out.bytes();
  }
  // Once more, untimed, for the lines and the allocations of one forest: its work buffers,
  // and nothing per printed line.
  CountingSink out(true);
  CountingSink err;
  const std::uint64_t before = allocations.load(std::memory_order_relaxed);
  print_forest(roots, nest, kAsciiGlyphs, 1, out, err);
  state.counters["allocations"] =
      static_cast<double>(allocations.load(std::memory_order_relaxed) - before);
  out.flush();
  state.counters["lines"] = static_cast<double>(out.lines());
  state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_PrintForest)->Args({30000, 6})->Args({30000, 8})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
