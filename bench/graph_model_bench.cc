// corvane-graph's binding of calls when one name is defined in many files: N files, each
// defining the same static name and a function that calls it, built and bound as the
// program does with the names interned once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/graph_builder.h"

namespace corvane {
namespace {

void BM_BindNameDefinedInEveryFile(benchmark::State& state) {
  const auto files = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    GraphBuilder builder;
    const NameId shared = builder.names().intern("shared");
    for (std::uint32_t i = 0; i < files; ++i) {
      const std::string stem = "f" + std::to_string(i);
      builder.begin_file(stem + ".c", 4);
      builder.add_definition(shared, 1);
      builder.add_definition(builder.names().intern(stem), 2);
      builder.add_call(shared, 3);
      builder.end_file();
    }
    const CallGraph graph = builder.finish();
    benchmark::DoNotOptimize(graph.callees.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * files);
}
BENCHMARK(BM_BindNameDefinedInEveryFile)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
