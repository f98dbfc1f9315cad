// The cost of one evaluation as the windows make it: EncodeAndEvaluate on the one shared engine,
// for expressions from a few characters to a million, and how it grows with the length of the
// text. Reported per expression (the time column and time_per_expr) and per input
// byte (time_per_byte, bytes_per_second); the label is the result, a check that the whole
// expression was evaluated.
//
// The varied sets hold many different texts of a family, taken in turn, with every operator the
// engine has: their "names" twins add function names, which the direct route leaves to the
// general one. Each set is also read by the floor, a plain loop over the same bytes, and the run
// ends with a table of the engine's time over the floor's. The single-text sets repeat one text,
// which the processor's branch predictor learns: they are kept beside the others for comparison
// with earlier runs.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/expressions.h"
#include "bench/fastest.h"
#include "bench/floor.h"
#include "engine/engine.h"

namespace {

namespace texts = calvex::bench;
namespace varied = calvex::bench::varied;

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

BENCHMARK_CAPTURE(BM_Evaluate, single_short_10_chars, texts::Short())
    ->ComputeStatistics("min", calvex::bench::Fastest);
BENCHMARK_CAPTURE(BM_Evaluate, single_medium_60_chars, kMedium)
    ->ComputeStatistics("min", calvex::bench::Fastest);
BENCHMARK_CAPTURE(BM_Evaluate, single_flat_chain_500_chars, texts::Chain())
    ->ComputeStatistics("min", calvex::bench::Fastest);

// Cost growth: the time per byte of each kind of text from a thousand characters to a million.
void Growth(benchmark::internal::Benchmark* benchmark) {
  benchmark->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
  benchmark->ComputeStatistics("min", calvex::bench::Fastest);
}

void BM_SingleNested(benchmark::State& state) {
  BM_Evaluate(state, texts::Nested(static_cast<std::size_t>(state.range(0))));
}
void BM_SingleGrouped(benchmark::State& state) {
  BM_Evaluate(state, texts::Grouped(static_cast<std::size_t>(state.range(0))));
}
void BM_SingleFlat(benchmark::State& state) {
  BM_Evaluate(state, texts::Flat(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_SingleNested)->Apply(Growth);
BENCHMARK(BM_SingleGrouped)->Apply(Growth);
BENCHMARK(BM_SingleFlat)->Apply(Growth);

// The floor, as in peers_bench.
std::size_t PlainLoop(const std::string& text) {
  return static_cast<std::size_t>(calvex::bench::PlainLoop(text));
}

std::size_t Calvex(const std::string& text) {
  static calvex::Engine engine;
  return engine.EncodeAndEvaluate(text).size();
}

// Evaluates the texts of a set in turn, each once before any comes again.
template <std::size_t (*kEvaluate)(const std::string&)>
void BM_Set(benchmark::State& state, const std::vector<std::string>* set) {
  std::size_t next = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const std::string& text = (*set)[next];
    next = next + 1 == set->size() ? 0 : next + 1;
    bytes += static_cast<std::int64_t>(text.size());
    benchmark::DoNotOptimize(kEvaluate(text));
  }
  state.SetBytesProcessed(bytes);
  const auto per = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
  state.counters["time_per_expr"] =
      benchmark::Counter(static_cast<double>(state.iterations()), per);
  state.counters["time_per_byte"] = benchmark::Counter(static_cast<double>(bytes), per);
}

// Keeps the fastest repetition of each set's engine and floor runs for the closing table.
class RatioReporter : public calvex::bench::FastestReporter {
 public:
  void Keep(const calvex::bench::FastestRun& fastest, const Run& run) override {
    if (!fastest.family.starts_with("BM_Set")) return;
    const std::string& name = fastest.family;
    Row& row = rows_[fastest.set];
    const double seconds = fastest.seconds;
    // The fastest repetition's time per byte: the counter is already seconds per byte.
    const double byte_seconds = run.counters.at("time_per_byte").value;
    (name.starts_with("BM_SetFloor") ? row.floor_byte : row.calvex_byte) = byte_seconds;
    if (!name.starts_with("BM_SetFloor")) row.calvex_text = seconds;
  }

  // Prints the engine's time per text and per byte, and per byte over the floor's.
  void PrintTable(const std::vector<std::string>& order) const override {
    std::printf(
        "\n| set | per text | per byte | floor per byte | / floor |\n|---|---:|---:|---:|---:|\n");
    for (const auto& name : order) {
      const auto row = rows_.find(name);
      if (row == rows_.end() || row->second.calvex_byte == 0 || row->second.floor_byte == 0) {
        continue;
      }
      const Row& r = row->second;
      std::printf("| %s | %.4g us | %.2f ns | %.3f ns | %.1f |\n", name.c_str(),
                  r.calvex_text * 1e6, r.calvex_byte * 1e9, r.floor_byte * 1e9,
                  r.calvex_byte / r.floor_byte);
    }
  }

 private:
  struct Row {
    double calvex_text = 0;
    double calvex_byte = 0;
    double floor_byte = 0;
  };
  std::map<std::string, Row> rows_;
};

constexpr std::size_t kTexts = 16;
constexpr std::size_t kShortTexts = 256;

}  // namespace

int main(int argc, char** argv) {
  // Built before the benchmarks are registered, which keep pointers to them; in a map, whose
  // elements never move.
  std::map<std::string, std::vector<std::string>> sets;
  std::vector<std::string> order;
  const auto add = [&](const std::string& name, std::size_t count, auto make) {
    order.push_back(name);
    sets[name] = varied::Set(1, count, make);
  };
  for (const bool names : {false, true}) {
    const std::string suffix = names ? "_names" : "";
    add("short" + suffix, kShortTexts, [=](varied::Random& r) { return varied::Short(r, names); });
    add("medium" + suffix, kTexts * 4, [=](varied::Random& r) { return varied::Medium(r, names); });
    for (std::size_t bytes = 1 << 10; bytes <= 1 << 20; bytes *= 4) {
      const std::string size = std::to_string(bytes >> 10) + "K" + suffix;
      add("flat_" + size, kTexts, [=](varied::Random& r) { return varied::Flat(r, names, bytes); });
      add("grouped_" + size, kTexts,
          [=](varied::Random& r) { return varied::Grouped(r, names, bytes); });
      add("nested_" + size, kTexts,
          [=](varied::Random& r) { return varied::Nested(r, names, bytes); });
    }
  }
  for (const auto& name : order) {
    const auto* set = &sets[name];
    const auto unit = set->front().size() > 1000 ? benchmark::kMicrosecond : benchmark::kNanosecond;
    benchmark::RegisterBenchmark(("BM_Set/" + name).c_str(), BM_Set<Calvex>, set)
        ->ComputeStatistics("min", calvex::bench::Fastest)
        ->Unit(unit);
    benchmark::RegisterBenchmark(("BM_SetFloor/" + name).c_str(), BM_Set<PlainLoop>, set)
        ->ComputeStatistics("min", calvex::bench::Fastest)
        ->Unit(unit);
  }
  RatioReporter reporter;
  return calvex::bench::RunWithTable(argc, argv, reporter, order);
}
