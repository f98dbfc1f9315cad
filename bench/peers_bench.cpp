// Calvex against the expression evaluators a developer would pick instead, on the same texts in
// one run. Each is measured single-shot, as Calvex works: take the text, parse it, evaluate it
// once; a parser object is made once and reused, as Calvex reuses its one engine. The floor is a
// plain loop over the same bytes, and the one-pass reference the least evaluation of them. Each
// set is many different texts taken in turn, so that no evaluation follows one of the same text
// (the single-text sets, kept beside them, repeat one). A peer that refuses a text, crashes on it
// or gives another value is reported with the reason instead of a time; each set is first tried in
// a child process, so a crash there cannot end the run. The run ends with a table of ratios.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/expressions.h"
#include "bench/fastest.h"
#include "bench/floor.h"
#include "bench/one_pass.h"
#include "engine/engine.h"

#ifdef CALVEX_HAVE_FPARSER
#include <fparser.hh>
#endif
#ifdef CALVEX_HAVE_MUPARSER
#include <muParser.h>
#endif
#ifdef CALVEX_HAVE_MUPARSERX
#include <mpParser.h>
#endif
#ifdef CALVEX_HAVE_MATHEVAL
#include <matheval.h>
#endif
#ifdef CALVEX_HAVE_QALCULATE
#include <libqalculate/qalculate.h>
#endif

namespace {

// A set of texts of one family, evaluated in turn.
struct TextSet {
  std::string name;
  std::vector<std::string> texts;
};

// What one evaluation gave: a value, or the evaluator's own reason for refusing the text.
struct Outcome {
  double value = 0;
  std::string refusal;
};

struct Evaluator {
  std::string name;
  std::function<Outcome(const std::string&)> evaluate;
  // What the timed loop runs when it differs from evaluate: the evaluation without the check.
  std::function<std::size_t(const std::string&)> time;
};

Outcome PlainLoop(const std::string& text) {
  return {static_cast<double>(calvex::bench::PlainLoop(text)), {}};
}

// Calvex's whole job: the text in, the result text out.
std::string CalvexResult(const std::string& text) {
  static calvex::Engine engine;
  return engine.EncodeAndEvaluate(text);
}

Outcome Calvex(const std::string& text) {
  const std::string result = CalvexResult(text);
  try {
    return {calvex::StrictNumber(result), {}};
  } catch (const calvex::ConversionError&) {
    return {0, result.substr(0, 60)};
  }
}

std::vector<Evaluator> Evaluators() {
  std::vector<Evaluator> all = {
      {"calvex", Calvex, [](const std::string& text) { return CalvexResult(text).size(); }},
      {"floor", PlainLoop, {}},
      {"one-pass",
       [](const std::string& text) -> Outcome {
         return {calvex::bench::OnePass::Evaluate(text), {}};
       },
       {}}};
#ifdef CALVEX_HAVE_FPARSER
  all.push_back({"fparser",
                 [](const std::string& text) -> Outcome {
                   static FunctionParser parser;
                   if (parser.Parse(text, "") >= 0) return {0, parser.ErrorMsg()};
                   const double no_variables[1] = {0};
                   return {parser.Eval(no_variables), {}};
                 },
                 {}});
#endif
#ifdef CALVEX_HAVE_MUPARSER
  all.push_back({"muparser",
                 [](const std::string& text) -> Outcome {
                   static mu::Parser parser;
                   try {
                     parser.SetExpr(text);
                     return {parser.Eval(), {}};
                   } catch (const mu::Parser::exception_type& error) {
                     return {0, error.GetMsg()};
                   }
                 },
                 {}});
#endif
#ifdef CALVEX_HAVE_MUPARSERX
  all.push_back({"muparserx",
                 [](const std::string& text) -> Outcome {
                   static mup::ParserX parser(mup::pckCOMMON | mup::pckNON_COMPLEX);
                   try {
                     parser.SetExpr(text);
                     return {parser.Eval().GetFloat(), {}};
                   } catch (const mup::ParserError& error) {
                     return {0, error.GetMsg()};
                   }
                 },
                 {}});
#endif
#ifdef CALVEX_HAVE_MATHEVAL
  all.push_back({"matheval",
                 [](const std::string& text) -> Outcome {
                   std::string copy = text;  // its parser takes a writable text
                   void* evaluator = evaluator_create(copy.data());
                   if (evaluator == nullptr) return {0, "syntax error"};
                   const double value = evaluator_evaluate_x(evaluator, 0);
                   evaluator_destroy(evaluator);
                   return {value, {}};
                 },
                 {}});
#endif
#ifdef CALVEX_HAVE_QALCULATE
  all.push_back({"libqalculate",
                 [](const std::string& text) -> Outcome {
                   static Calculator* calculator = new Calculator();
                   const MathStructure result = calculator->calculate(text);
                   std::string refusal;
                   for (auto* message = calculator->message(); message != nullptr;
                        message = calculator->nextMessage()) {
                     if (message->type() == MESSAGE_ERROR) refusal = message->message();
                   }
                   calculator->clearMessages();
                   if (!refusal.empty()) return {0, refusal};
                   if (!result.isNumber()) return {0, "no number"};
                   return {result.number().floatValue(), {}};
                 },
                 {}});
#endif
  return all;
}

// Evaluates each text of a set in a child process that may take at most `seconds` a text: the
// reason the evaluator cannot be timed on the set, or nothing when it gives every `want`.
std::optional<std::string> TryInChild(const Evaluator& evaluator, const TextSet& set,
                                      const std::vector<double>& wants, unsigned seconds) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return "no child process";
  if (child == 0) {
    close(pipe_ends[0]);
    alarm(seconds * static_cast<unsigned>(set.texts.size()));
    std::string report = "=";
    for (std::size_t t = 0; t < set.texts.size() && report == "="; ++t) {
      const Outcome outcome = evaluator.evaluate(set.texts[t]);
      // The four-decimal groups of Calvex against full doubles: a millionth, or a thousandth
      // near zero, tells a different reading of the text from rounding.
      if (!outcome.refusal.empty()) {
        report = "refused: " + outcome.refusal.substr(0, 60);
      } else if (std::abs(outcome.value - wants[t]) > 1e-6 * std::abs(wants[t]) + 1e-3) {
        report = "wrong value " + std::to_string(outcome.value) + " for text " + std::to_string(t);
      }
    }
    (void)!write(pipe_ends[1], report.data(), report.size());
    _exit(0);
  }
  close(pipe_ends[1]);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    report.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_ends[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    char reason[64];
    if (WTERMSIG(status) == SIGALRM) {
      std::snprintf(reason, sizeof reason, "gave up: over %u s", seconds);
    } else {
      std::snprintf(reason, sizeof reason, "crashed: signal %d", WTERMSIG(status));
    }
    return reason;
  }
  if (report.empty() || report[0] != '=') return report.empty() ? "no answer" : report;
  return std::nullopt;
}

constexpr unsigned kSecondsPerTry = 20;

// The mean length of a set's texts.
double MeanBytes(const TextSet& set) {
  double bytes = 0;
  for (const auto& text : set.texts) bytes += static_cast<double>(text.size());
  return bytes / static_cast<double>(set.texts.size());
}

void BM_Evaluate(benchmark::State& state, const Evaluator& evaluator, const TextSet& set,
                 const std::vector<double>& wants) {
  // Each pair is tried once per run: the library calls a benchmark more than once.
  static std::map<std::pair<std::string, std::string>, std::optional<std::string>> tried;
  const auto key = std::make_pair(evaluator.name, set.name);
  if (!tried.contains(key)) {
    tried[key] = evaluator.name == "floor" ? std::nullopt
                                           : TryInChild(evaluator, set, wants, kSecondsPerTry);
  }
  if (tried[key]) {
    state.SkipWithError(tried[key]->c_str());
    return;
  }
  // The texts in turn, each evaluated once before any comes again.
  const std::size_t count = set.texts.size();
  std::size_t next = 0;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const std::string& text = set.texts[next];
    next = next + 1 == count ? 0 : next + 1;
    bytes += static_cast<std::int64_t>(text.size());
    if (evaluator.time) {
      benchmark::DoNotOptimize(evaluator.time(text));
    } else {
      benchmark::DoNotOptimize(evaluator.evaluate(text).value);
    }
  }
  state.SetBytesProcessed(bytes);
  const auto per = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
  state.counters["time_per_byte"] = benchmark::Counter(static_cast<double>(bytes), per);
  state.counters["input_bytes"] = MeanBytes(set);
}

// Keeps each run's time per expression, or the reason it has none, for the closing table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions the fastest of them stands for the pair.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min") continue;
      const std::string name = run.run_name.str();
      const auto slash = name.rfind('/');
      Cell& cell = cells_[name.substr(slash + 1)][name.substr(0, slash).substr(3)];
      if (run.error_occurred) {
        cell.note = run.error_message;
      } else {
        cell.seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      }
    }
  }

  // Prints Calvex's time per expression and per byte, and each evaluator's time divided into
  // Calvex's: below 1 Calvex is faster.
  void PrintTable(const std::vector<Evaluator>& evaluators,
                  const std::vector<TextSet>& expressions) const {
    std::printf("\n| text | bytes | Calvex per text | Calvex per byte |");
    for (const auto& e : evaluators) {
      if (e.name != "calvex") std::printf(" Calvex / %s |", e.name.c_str());
    }
    std::printf("\n|---|---:|---:|---:|");
    for (std::size_t i = 1; i < evaluators.size(); ++i) std::printf("---:|");
    std::printf("\n");
    for (const auto& x : expressions) {
      const auto row = cells_.find(x.name);
      if (row == cells_.end()) continue;
      const auto calvex = row->second.find("calvex");
      if (calvex == row->second.end() || !calvex->second.seconds) continue;
      const double ns = *calvex->second.seconds * 1e9;
      const double bytes = MeanBytes(x);
      std::printf("| %s | %.0f | %s | %.2f ns |", x.name.c_str(), bytes, Duration(ns).c_str(),
                  ns / bytes);
      for (const auto& e : evaluators) {
        if (e.name == "calvex") continue;
        const auto cell = row->second.find(e.name);
        if (cell == row->second.end()) {
          std::printf(" |");
        } else if (cell->second.seconds) {
          std::printf(" %.3g |", *calvex->second.seconds / *cell->second.seconds);
        } else {
          std::printf(" %s |", cell->second.note.substr(0, cell->second.note.find(':')).c_str());
        }
      }
      std::printf("\n");
    }
  }

 private:
  struct Cell {
    std::optional<double> seconds;
    std::string note;
  };

  static std::string Duration(double ns) {
    char text[32];
    if (ns < 1e3) {
      std::snprintf(text, sizeof text, "%.0f ns", ns);
    } else if (ns < 1e6) {
      std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
    } else {
      std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
    }
    return text;
  }

  std::map<std::string, std::map<std::string, Cell>> cells_;
};

// Sixteen different texts a set, and more of the short ones, where a set of sixteen would still be
// learnt by the branch predictor in a few rounds.
constexpr std::size_t kTexts = 16;
constexpr std::size_t kShortTexts = 256;

std::vector<TextSet> Sets() {
  namespace texts = calvex::bench;
  namespace varied = calvex::bench::varied;
  // The peers read no function names as Calvex does (their trigonometry is in radians), so
  // their sets leave the names out; engine_bench times the same families with them.
  const auto set = [](std::string name, std::size_t count, auto make) {
    return TextSet{std::move(name), varied::Set(1, count, make)};
  };
  const auto sized = [&](std::string name, auto family, std::size_t bytes) {
    return set(std::move(name), kTexts,
               [=](varied::Random& random) { return family(random, false, bytes); });
  };
  return {
      set("short", kShortTexts, [](varied::Random& r) { return varied::Short(r, false); }),
      set("medium", kTexts * 4, [](varied::Random& r) { return varied::Medium(r, false); }),
      sized("flat_5K", varied::Flat, 5000),
      sized("flat_50K", varied::Flat, 50000),
      sized("grouped_5K", varied::Grouped, 5000),
      sized("grouped_50K", varied::Grouped, 50000),
      sized("grouped_1M", varied::Grouped, 1000000),
      sized("nested_5K", varied::Nested, 5000),
      sized("nested_50K", varied::Nested, 50000),
      sized("nested_200K", varied::Nested, 200000),
      sized("nested_1M", varied::Nested, 1000000),
      {"single_short", {texts::Short()}},
      {"single_medium", {texts::Medium()}},
      {"single_flat_5K", {texts::Flat(5000)}},
      {"single_flat_50K", {texts::Flat(50000)}},
      {"single_grouped_5K", {texts::Grouped(5000)}},
      {"single_grouped_50K", {texts::Grouped(50000)}},
      {"single_grouped_1M", {texts::Grouped(1000000)}},
      {"single_nested_5K", {texts::Nested(5000)}},
      {"single_nested_50K", {texts::Nested(50000)}},
      {"single_nested_200K", {texts::Nested(200000)}},
      {"single_nested_1M", {texts::Nested(1000000)}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<TextSet> sets = Sets();
  const std::vector<Evaluator> evaluators = Evaluators();
  // Built before the benchmarks are registered, which keep references to them.
  std::vector<std::vector<double>> wants(sets.size());
  for (std::size_t x = 0; x < sets.size(); ++x) {
    for (const auto& text : sets[x].texts) {
      const Outcome want = Calvex(text);
      if (!want.refusal.empty()) {
        std::fprintf(stderr, "Calvex refuses %s: %s\n", sets[x].name.c_str(), want.refusal.c_str());
        return 1;
      }
      wants[x].push_back(want.value);
    }
  }
  for (std::size_t x = 0; x < sets.size(); ++x) {
    for (const auto& e : evaluators) {
      auto* run =
          benchmark::RegisterBenchmark(("BM_" + e.name + "/" + sets[x].name).c_str(), BM_Evaluate,
                                       std::cref(e), std::cref(sets[x]), std::cref(wants[x]));
      run->ComputeStatistics("min", calvex::bench::Fastest);
      const double bytes = MeanBytes(sets[x]);
      if (bytes > 100000) {
        run->Unit(benchmark::kMillisecond);
      } else if (bytes > 1000) {
        run->Unit(benchmark::kMicrosecond);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable(evaluators, sets);
  benchmark::Shutdown();
  return 0;
}
