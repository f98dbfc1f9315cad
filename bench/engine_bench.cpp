// The cost of one evaluation as the windows make it: EncodeAndEvaluate on the one shared engine,
// for expressions from a few characters to a million, and how it grows with the length of the
// text. Reported per expression (the time column and time_per_expr) and per input
// byte (time_per_byte, bytes_per_second); the label is the result, a check that the whole
// expression was evaluated.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/expressions.h"
#include "bench/fastest.h"
#include "engine/engine.h"

namespace {

namespace texts = calvex::bench;

// The engine's own texts: two function names to encode, and one group at the 100-slot limit.
const std::string kMedium = "(SIN(30))*(12.5+7.25)/(3-1.5)+(ACOS(.5))-2^10/8*1.25+9R";

void BM_Evaluate(benchmark::State& state, const std::string& expression) {
  calvex::Engine engine;
  std::string result;
  for (auto _ : state) {
    result = engine.EncodeAndEvaluate(expression);
    benchmark::DoNotOptimize(result);
  }
  try {
    calvex::StrictNumber(result);
  } catch (const calvex::ConversionError&) {
    state.SkipWithError(("not a number: " + result.substr(0, 40)).c_str());
    return;
  }
  const double expressions = static_cast<double>(state.iterations());
  const double bytes = static_cast<double>(expression.size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(expression.size()));
  // An inverted rate is seconds per unit, shown with its prefix: "1.2us" per expression.
  const auto per = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
  state.counters["time_per_expr"] = benchmark::Counter(expressions, per);
  state.counters["time_per_byte"] = benchmark::Counter(expressions * bytes, per);
  state.counters["input_bytes"] = bytes;
  state.SetLabel(result.substr(0, 20));
}

BENCHMARK_CAPTURE(BM_Evaluate, short_10_chars, texts::Short())
    ->ComputeStatistics("min", calvex::bench::Fastest);
BENCHMARK_CAPTURE(BM_Evaluate, medium_60_chars, kMedium)
    ->ComputeStatistics("min", calvex::bench::Fastest);
BENCHMARK_CAPTURE(BM_Evaluate, flat_chain_500_chars, texts::Chain())
    ->ComputeStatistics("min", calvex::bench::Fastest);

// Cost growth: the time per byte of each kind of text from a thousand characters to a million.
void Growth(benchmark::internal::Benchmark* benchmark) {
  benchmark->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
  benchmark->ComputeStatistics("min", calvex::bench::Fastest);
}

void BM_Nested(benchmark::State& state) {
  BM_Evaluate(state, texts::Nested(static_cast<std::size_t>(state.range(0))));
}
void BM_Grouped(benchmark::State& state) {
  BM_Evaluate(state, texts::Grouped(static_cast<std::size_t>(state.range(0))));
}
void BM_Flat(benchmark::State& state) {
  BM_Evaluate(state, texts::Flat(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_Nested)->Apply(Growth);
BENCHMARK(BM_Grouped)->Apply(Growth);
BENCHMARK(BM_Flat)->Apply(Growth);

}  // namespace

BENCHMARK_MAIN();
