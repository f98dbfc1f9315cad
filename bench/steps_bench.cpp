// The steps of a text, as --steps and the simplify window make them (GroupStepper with the
// engine's value of every group), against the engine's own evaluation of the same text, on the
// varied sets from 16 KB to 1 MB. The run ends with a table of the steps' time over the engine's:
// both read the text once, so the ratio stays the same as the text grows.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/expressions.h"
#include "bench/fastest.h"
#include "engine/engine.h"
#include "engine/steps.h"

namespace {

namespace varied = calvex::bench::varied;

calvex::Engine& SharedEngine() {
  static calvex::Engine engine;
  return engine;
}

std::size_t Evaluate(const std::string& text) { return SharedEngine().EncodeAndEvaluate(text).size(); }

std::size_t Steps(const std::string& text) {
  calvex::Engine& engine = SharedEngine();
  calvex::GroupStepper stepper(text, [&engine](const std::string& group) {
    return calvex::StrictNumber(engine.EncodeAndEvaluate(group));
  });
  calvex::GroupStep step;
  std::size_t steps = 0;
  while (stepper.Next(step)) ++steps;
  return steps;
}

// Takes the texts of a set in turn, each once before any comes again.
template <std::size_t (*kRun)(const std::string&)>
void BM_Set(benchmark::State& state, const std::vector<std::string>* set) {
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kRun((*set)[next]));
    next = next + 1 == set->size() ? 0 : next + 1;
  }
}

// Keeps the fastest repetition of each set's two runs for the closing table.
class RatioReporter : public calvex::bench::FastestReporter {
 public:
  void Keep(const calvex::bench::FastestRun& fastest, const Run&) override {
    Row& row = rows_[fastest.set];
    (fastest.family == "BM_Steps" ? row.steps : row.engine) = fastest.seconds;
  }

  void PrintTable(const std::vector<std::string>& order) const override {
    std::printf("\n| set | engine | steps | steps / engine |\n|---|---:|---:|---:|\n");
    for (const auto& name : order) {
      const auto row = rows_.find(name);
      if (row == rows_.end() || row->second.engine == 0 || row->second.steps == 0) continue;
      std::printf("| %s | %.3g ms | %.3g ms | %.2f |\n", name.c_str(), row->second.engine * 1e3,
                  row->second.steps * 1e3, row->second.steps / row->second.engine);
    }
  }

 private:
  struct Row {
    double engine = 0;
    double steps = 0;
  };
  std::map<std::string, Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::vector<std::string>> sets;
  std::vector<std::string> order;
  for (const bool names : {false, true}) {
    for (std::size_t bytes = 16 << 10; bytes <= 1 << 20; bytes *= 4) {
      const std::string size = std::to_string(bytes >> 10) + "K" + (names ? "_names" : "");
      const auto add = [&](const std::string& name, auto make) {
        order.push_back(name);
        sets[name] = varied::Set(1, 8, make);
      };
      add("flat_" + size, [=](varied::Random& r) { return varied::Flat(r, names, bytes); });
      add("grouped_" + size, [=](varied::Random& r) { return varied::Grouped(r, names, bytes); });
      add("nested_" + size, [=](varied::Random& r) { return varied::Nested(r, names, bytes); });
    }
  }
  for (const auto& name : order) {
    const auto* set = &sets[name];
    for (const auto& [prefix, run] : {std::pair{"BM_Engine/", &BM_Set<Evaluate>},
                                      std::pair{"BM_Steps/", &BM_Set<Steps>}}) {
      benchmark::RegisterBenchmark((prefix + name).c_str(), run, set)
          ->ComputeStatistics("min", calvex::bench::Fastest)
          ->Unit(benchmark::kMillisecond);
    }
  }
  RatioReporter reporter;
  return calvex::bench::RunWithTable(argc, argv, reporter, order);
}
