// The cost of one evaluation as the windows make it: EncodeFunctions, then Evaluate on the one
// shared engine, for expressions from a few characters to a million. Reported per expression
// (the time column and time_per_expr) and per input byte (time_per_byte, bytes_per_second); the
// label is the result, a check that the whole expression was evaluated.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.h"

namespace {

// About 10 characters, one group.
const std::string kShort = "2*(3+4)/5-1";

// About 60 characters with four groups and two function names to encode.
const std::string kMedium = "(SIN(30))*(12.5+7.25)/(3-1.5)+(ACOS(.5))-2^10/8*1.25+9R";

// One flat group of about 500 characters that fills 99 of the 100 token slots.
std::string FlatChain() {
  constexpr const char* kOperators = "+-*/";
  std::string chain = "1234.5678";
  for (int i = 0; i < 49; ++i) {
    chain += kOperators[i % 4];
    chain += "1234.5678";
  }
  return chain;
}

// A hundred thousand nested groups, a million characters; each group adds 1.5 to the one inside.
std::string Nested() {
  constexpr int kGroups = 100000;
  std::string nested(kGroups, '(');
  nested += '1';
  for (int i = 0; i < kGroups; ++i) nested += ")*3/3+1.5";
  return nested;
}

void BM_Evaluate(benchmark::State& state, const std::string& expression) {
  calvex::Engine engine;
  std::string result;
  for (auto _ : state) {
    result = engine.Evaluate(calvex::EncodeFunctions(expression));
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

BENCHMARK_CAPTURE(BM_Evaluate, short_10_chars, kShort);
BENCHMARK_CAPTURE(BM_Evaluate, medium_60_chars, kMedium);
BENCHMARK_CAPTURE(BM_Evaluate, flat_chain_500_chars, FlatChain());
BENCHMARK_CAPTURE(BM_Evaluate, nested_1M_chars, Nested())->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
