// Calvex against the expression evaluators a developer would pick instead, on the same texts in
// one run. Each is measured single-shot, as Calvex works: take the text, parse it, evaluate it
// once; a parser object is made once and reused, as Calvex reuses its one engine. The floor is a
// plain loop over the same bytes. A peer that refuses a text, crashes on it or gives another
// value is reported with the reason instead of a time; each text is first tried in a child
// process, so a crash there cannot end the run. The run ends with a table of ratios.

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

using calvex::bench::Expression;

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

// The floor: one plain pass over the bytes, looking at each one as any evaluator must (bracket
// depth and digits), compiled like everything else.
Outcome PlainLoop(const std::string& text) {
  long depth = 0;
  long digits = 0;
  for (const char c : text) {
    depth += (c == '(') - (c == ')');
    digits += static_cast<unsigned char>(c - '0') < 10;
  }
  return {static_cast<double>(depth + digits), {}};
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
      {"floor", PlainLoop, {}}};
#ifdef CALVEX_HAVE_FPARSER
  all.push_back({"fparser", [](const std::string& text) -> Outcome {
                   static FunctionParser parser;
                   if (parser.Parse(text, "") >= 0) return {0, parser.ErrorMsg()};
                   const double no_variables[1] = {0};
                   return {parser.Eval(no_variables), {}};
                 }, {}});
#endif
#ifdef CALVEX_HAVE_MUPARSER
  all.push_back({"muparser", [](const std::string& text) -> Outcome {
                   static mu::Parser parser;
                   try {
                     parser.SetExpr(text);
                     return {parser.Eval(), {}};
                   } catch (const mu::Parser::exception_type& error) {
                     return {0, error.GetMsg()};
                   }
                 }, {}});
#endif
#ifdef CALVEX_HAVE_MUPARSERX
  all.push_back({"muparserx", [](const std::string& text) -> Outcome {
                   static mup::ParserX parser(mup::pckCOMMON | mup::pckNON_COMPLEX);
                   try {
                     parser.SetExpr(text);
                     return {parser.Eval().GetFloat(), {}};
                   } catch (const mup::ParserError& error) {
                     return {0, error.GetMsg()};
                   }
                 }, {}});
#endif
#ifdef CALVEX_HAVE_MATHEVAL
  all.push_back({"matheval", [](const std::string& text) -> Outcome {
                   std::string copy = text;  // its parser takes a writable text
                   void* evaluator = evaluator_create(copy.data());
                   if (evaluator == nullptr) return {0, "syntax error"};
                   const double value = evaluator_evaluate_x(evaluator, 0);
                   evaluator_destroy(evaluator);
                   return {value, {}};
                 }, {}});
#endif
#ifdef CALVEX_HAVE_QALCULATE
  all.push_back({"libqalculate", [](const std::string& text) -> Outcome {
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
                 }, {}});
#endif
  return all;
}

// Runs one evaluation in a child process that may take at most `seconds`: the reason the
// evaluator cannot be timed on this text, or nothing when it gives `want`.
std::optional<std::string> TryInChild(const Evaluator& evaluator, const std::string& text,
                                      double want, unsigned seconds) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return "no child process";
  if (child == 0) {
    close(pipe_ends[0]);
    alarm(seconds);
    const Outcome outcome = evaluator.evaluate(text);
    std::string report = outcome.refusal.empty() ? "=" : "refused: ";
    report += outcome.refusal.empty() ? std::to_string(outcome.value) : outcome.refusal.substr(0, 60);
    if (outcome.refusal.empty()) {
      // The four-decimal groups of Calvex against full doubles: a millionth, or a thousandth
      // near zero, tells a different reading of the text from rounding.
      const bool same = std::abs(outcome.value - want) <= 1e-6 * std::abs(want) + 1e-3;
      if (!same) {
        const std::string wrong = "wrong value " + std::to_string(outcome.value);
        (void)!write(pipe_ends[1], wrong.data(), wrong.size());
        _exit(0);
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

void BM_Evaluate(benchmark::State& state, const Evaluator& evaluator, const Expression& expression,
                 double want) {
  // Each pair is tried once per run: the library calls a benchmark more than once.
  static std::map<std::pair<std::string, std::string>, std::optional<std::string>> tried;
  const auto key = std::make_pair(evaluator.name, expression.name);
  if (!tried.contains(key)) {
    tried[key] = evaluator.name == "floor"
                     ? std::nullopt
                     : TryInChild(evaluator, expression.text, want, kSecondsPerTry);
  }
  if (tried[key]) {
    state.SkipWithError(tried[key]->c_str());
    return;
  }
  if (evaluator.time) {
    for (auto _ : state) benchmark::DoNotOptimize(evaluator.time(expression.text));
  } else {
    for (auto _ : state) benchmark::DoNotOptimize(evaluator.evaluate(expression.text).value);
  }
  const double bytes = static_cast<double>(expression.text.size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  const auto per = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
  const auto expressions = static_cast<double>(state.iterations());
  state.counters["time_per_byte"] = benchmark::Counter(expressions * bytes, per);
  state.counters["input_bytes"] = bytes;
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
                  const std::vector<Expression>& expressions) const {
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
      std::printf("| %s | %zu | %s | %.2f ns |", x.name.c_str(), x.text.size(),
                  Duration(ns).c_str(), ns / static_cast<double>(x.text.size()));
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

}  // namespace

int main(int argc, char** argv) {
  namespace texts = calvex::bench;
  const std::vector<Expression> expressions = {
      {"short", texts::Short()},
      {"medium", texts::Medium()},
      {"flat_5K", texts::Flat(5000)},
      {"flat_50K", texts::Flat(50000)},
      {"grouped_5K", texts::Grouped(5000)},
      {"grouped_50K", texts::Grouped(50000)},
      {"grouped_1M", texts::Grouped(1000000)},
      {"nested_5K", texts::Nested(5000)},
      {"nested_50K", texts::Nested(50000)},
      {"nested_200K", texts::Nested(200000)},
      {"nested_1M", texts::Nested(1000000)},
  };
  const std::vector<Evaluator> evaluators = Evaluators();
  for (const auto& x : expressions) {
    const Outcome want = Calvex(x.text);
    if (!want.refusal.empty()) {
      std::fprintf(stderr, "Calvex refuses %s: %s\n", x.name.c_str(), want.refusal.c_str());
      return 1;
    }
    for (const auto& e : evaluators) {
      auto* run = benchmark::RegisterBenchmark(("BM_" + e.name + "/" + x.name).c_str(), BM_Evaluate,
                                               std::cref(e), std::cref(x), want.value);
      run->ComputeStatistics("min", calvex::bench::Fastest);
      if (x.text.size() > 100000) {
        run->Unit(benchmark::kMillisecond);
      } else if (x.text.size() > 1000) {
        run->Unit(benchmark::kMicrosecond);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable(evaluators, expressions);
  benchmark::Shutdown();
  return 0;
}
