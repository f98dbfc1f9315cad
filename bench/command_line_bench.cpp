// The command line from a shell: the CPU time of one start of `calvex --eval '2*(3+4)'`, of awk and
// bc computing the same, and of calvex evaluating 100,000 lines of standard input against bc doing
// the same; each run as a process of its own, its CPU time (user and system) taken from the kernel
// when it ends. The run ends with a table of calvex's time over the others'.
//
//   command_line_bench CALVEX [GOOGLE-BENCHMARK-ARGUMENTS...]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/fastest.h"

extern char** environ;

namespace {


// Runs the command with standard input from `input` (or /dev/null) and standard output to
// /dev/null; returns its CPU seconds, or a negative number when it did not end with status 0.
double RunOnce(const std::vector<std::string>& command, const std::string& input) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Each iteration is one start of the command; its time is the child's CPU time.
void BM_Run(benchmark::State& state, std::vector<std::string> command, std::string input) {
  for (auto _ : state) {
    const double seconds = RunOnce(command, input);
    if (seconds < 0) {
      state.SkipWithError("the command failed or is missing");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

class RatioReporter : public calvex::bench::FastestReporter {
 public:
  void Keep(const calvex::bench::FastestRun& fastest, const Run& run) override {
    // Manual time: the child's CPU seconds per start.
    times_[fastest.family + "/" + fastest.set] = run.real_accumulated_time / run.iterations;
  }
  void PrintTable(const std::vector<std::string>&) const override {
    const auto time = [&](const std::string& name) {
      const auto found = times_.find(name);
      return found == times_.end() ? 0.0 : found->second;
    };
    std::printf("\n| command | CPU time | calvex / it |\n|---|---:|---:|\n");
    for (const auto& [calvex, others] :
         std::map<std::string, std::vector<std::string>>{
             {"BM_Eval/calvex", {"BM_Eval/awk", "BM_Eval/bc"}},
             {"BM_Lines/calvex", {"BM_Lines/bc"}}}) {
      std::printf("| %s | %.2f ms | |\n", calvex.c_str(), time(calvex) * 1e3);
      for (const std::string& other : others) {
        if (time(other) > 0) {
          std::printf("| %s | %.2f ms | %.2f |\n", other.c_str(), time(other) * 1e3,
                      time(calvex) / time(other));
        }
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: command_line_bench CALVEX [benchmark arguments]\n");
    return 2;
  }
  const std::string calvex = argv[1];
  const std::string expression = "2*(3+4)";
  // bc takes its expressions on standard input only: one file with the expression, one with
  // 100,000 short ones.
  const auto file = [](const std::string& text) {
    char name[] = "/tmp/calvex-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      std::perror("command_line_bench");
      std::exit(1);
    }
    close(fd);
    return std::string(name);
  };
  std::string text;
  for (int i = 0; i < 100000; ++i) {
    text += std::to_string(i % 97) + "*(3+" + std::to_string(i % 13) + ")\n";
  }
  const std::string lines = file(text);
  const std::string one = file(expression + "\n");
  const auto add = [](const char* name, std::vector<std::string> command, std::string input) {
    benchmark::RegisterBenchmark(name, BM_Run, std::move(command), std::move(input))
        ->UseManualTime()
        ->ComputeStatistics("min", calvex::bench::Fastest)
        ->Unit(benchmark::kMillisecond);
  };
  add("BM_Eval/calvex", {calvex, "--eval", expression}, "");
  add("BM_Eval/awk", {"awk", "BEGIN{print " + expression + "}"}, "");
  add("BM_Eval/bc", {"bc", "-q"}, one);
  add("BM_Lines/calvex", {calvex, "--eval", "-"}, lines);
  add("BM_Lines/bc", {"bc", "-q"}, lines);
  argv[1] = argv[0];
  RatioReporter reporter;
  const int status = calvex::bench::RunWithTable(argc - 1, argv + 1, reporter, {});
  unlink(lines.c_str());
  unlink(one.c_str());
  return status;
}
