// What finding one variable costs, on the library's example equations: the whole search, as the
// variable dialog and `calvex --compute ... --solve` run it, with its number of evaluations.
#include <benchmark/benchmark.h>

#include "engine/solve.h"

namespace {

struct Example {
  const char* name;
  const char* equation;
  const char* variable;
  const char* wanted;
};

constexpr Example kExamples[] = {
    {"circle_area_for_r", "3.1416 * r ^ 2", "r", "10"},
    {"power_for_its_exponent", "2 ^ n", "n", "1024"},
    {"sum_for_a_term", "(a + 18) / 14", "a", "10.7143"},
    {"cone_volume_for_h", "3.1416 * 3 ^ 2 * (h / 3)", "h", "50"},
    {"no_solution", "x * x + 1", "x", "0"},
    {"error_everywhere", "x / 0", "x", "5"},
};

void BM_Solve(benchmark::State& state) {
  const Example& example = kExamples[state.range(0)];
  state.SetLabel(example.name);
  int evaluations = 0;
  for (auto _ : state) {
    const calvex::Solution found =
        calvex::Solve(example.equation, example.variable, example.wanted);
    evaluations = found.evaluations;
    benchmark::DoNotOptimize(found.value_text.data());
  }
  state.counters["evaluations"] = evaluations;
}
BENCHMARK(BM_Solve)->DenseRange(0, std::size(kExamples) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
