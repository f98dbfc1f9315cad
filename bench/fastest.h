#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace calvex::bench {

// The fastest of a benchmark's repetitions, reported as the aggregate "min". On a shared machine
// the speed of the processor moves for seconds at a time, and a slow moment only ever adds time:
// the fastest repetition is the one nearest to the cost itself, for every program measured alike.
inline double Fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

// The fastest repetition of one benchmark, named "FAMILY/SET" when it was registered.
struct FastestRun {
  std::string family;
  std::string set;
  double seconds = 0;  // per iteration
};

// Reads a run of a reporter's ReportRuns; false for any run but a "min" aggregate so named.
inline bool ReadFastest(const benchmark::BenchmarkReporter::Run& run, FastestRun& fastest) {
  using Run = benchmark::BenchmarkReporter::Run;
  if (run.error_occurred || run.run_type != Run::RT_Aggregate || run.aggregate_name != "min") {
    return false;
  }
  const std::string name = run.run_name.str();
  const auto slash = name.find('/');
  if (slash == std::string::npos) return false;
  fastest.family = name.substr(0, slash);
  fastest.set = name.substr(slash + 1);
  fastest.seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
  return true;
}

// A console reporter that also hands each benchmark's fastest repetition to Keep, for a closing
// table of ratios.
class FastestReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      FastestRun fastest;
      if (ReadFastest(run, fastest)) Keep(fastest, run);
    }
  }

 protected:
  virtual void Keep(const FastestRun& fastest, const Run& run) = 0;

 public:
  // Prints the closing table, the sets in this order.
  virtual void PrintTable(const std::vector<std::string>& order) const = 0;
};

// Runs the registered benchmarks with the reporter, then prints its table; main's status.
inline int RunWithTable(int argc, char** argv, FastestReporter& reporter,
                        const std::vector<std::string>& order) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable(order);
  benchmark::Shutdown();
  return 0;
}

}  // namespace calvex::bench
