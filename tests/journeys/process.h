#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace journeys {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Variables to set (or, with an empty value, to remove) on top of this process's environment.
using EnvChanges = std::map<std::string, std::string>;

struct RunResult {
  int exit_code = -1;  // -1 when the command was killed or could not start
  bool timed_out = false;
  std::string out;  // its standard output
  std::string err;  // its standard error
};

// Runs a command (no shell) to its end and collects its output; kills it when it outlives
// timeout, so that a tool waiting for something that never comes cannot hang a journey.
RunResult Run(const std::vector<std::string>& argv, const EnvChanges& env, milliseconds timeout);

// A program started in its own process group, whose output goes to a log file. The destructor
// stops it (terminate, then kill) if it still runs, so a failed journey leaves nothing behind.
class ChildProcess {
 public:
  // Starts argv; keep_fd, when not -1, is handed to the child as its descriptor 3.
  ChildProcess(const std::vector<std::string>& argv, const EnvChanges& env,
               const std::filesystem::path& log, int keep_fd = -1);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Returns the exit status once the process has ended (within timeout), else nothing.
  std::optional<int> WaitForExit(milliseconds timeout);
  bool Running();
  // Terminates the process group, kills it when it does not end within a second, and reaps it.
  void Stop();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Whether a program of that name can be started from the PATH.
bool OnPath(const std::string& program);

// Pids of the running processes whose executable is the given file and whose environment holds
// the given NAME=value, so that other people's copies of the same program are left out.
std::vector<pid_t> ProcessesOf(const std::filesystem::path& executable,
                               const std::string& env_entry);

}  // namespace journeys
