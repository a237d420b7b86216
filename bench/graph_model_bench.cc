// corvane-graph's binding of calls when one name is defined in many files: N files, each
// defining the same static name and a function that calls it, built and bound as the
// program does with the names interned once, by the classic rule and by linkage (where
// each file also calls an external name defined in every hundredth file, chosen by path).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "corvane_graph/model/call_graph.h"
#include "corvane_graph/model/graph_builder.h"

namespace corvane {
namespace {

void bind_name_defined_in_every_file(benchmark::State& state, BindingMode mode) {
  const auto files = static_cast<std::uint32_t>(state.range(0));
  BindingRules rules;
  rules.mode = mode;
  for (auto _ : state) {
    GraphBuilder builder;
    const NameId shared = builder.names().intern("shared");
    const NameId common = builder.names().intern("common");
    for (std::uint32_t i = 0; i < files; ++i) {
      const std::string stem = "f" + std::to_string(i);
      builder.begin_file("d" + std::to_string(i % 100) + "/" + stem + ".c", 4);
      builder.add_definition(shared, 1, 0, {.is_static = true});
      if (i % 100 == 0) builder.add_definition(common, 1);
      builder.add_definition(builder.names().intern(stem), 2);
      builder.add_call(shared, 3);
      if (mode == BindingMode::kLinkage) builder.add_call(common, 3);
      builder.end_file();
    }
    const CallGraph graph = builder.finish(rules);
    benchmark::DoNotOptimize(graph.callees.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * files);
}
void BM_BindNameDefinedInEveryFile(benchmark::State& state) {
  bind_name_defined_in_every_file(state, BindingMode::kClassic);
}
void BM_BindByLinkage(benchmark::State& state) {
  bind_name_defined_in_every_file(state, BindingMode::kLinkage);
}
BENCHMARK(BM_BindByLinkage)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BindNameDefinedInEveryFile)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

BENCHMARK_MAIN();
