/*
 * Starts and supervises the programs a journey needs. Run spawns a command with its output and
 * error on pipes, reads both until they close or a deadline passes, kills the group if it ran late
 * and reaps it. ChildProcess spawns a long-lived program whose output goes to a log, and
 * WaitForExit caches the exit status so that Running and Stop never reap twice. Both go through
 * Spawn, which puts the child in its own process group so that a signal sent to the negated pid
 * reaches everything it started. ProcessesOf finds running copies of a program through /proc.
 */
#include "tests/journeys/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace journeys {

namespace {

namespace fs = std::filesystem;

// Copies each inherited entry whose name is not in changes, then appends each change with a
// non-empty value, so {"PATH", ""} drops PATH altogether.
std::vector<std::string> BuildEnvironment(const EnvChanges& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text(*entry);
    const std::string name = text.substr(0, text.find('='));
    if (!changes.count(name)) result.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) result.push_back(name + "=" + value);
  }
  return result;
}

// The pointers stay valid only while texts is neither resized nor destroyed; the trailing null
// ends the list, as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Spawns argv in a new process group with the given standard descriptors. The child dies with
// the test program, so a journey killed by ctest's timeout leaves no server or Calvex behind.
pid_t Spawn(const std::vector<std::string>& argv, const EnvChanges& env, int out_fd, int err_fd,
            int keep_fd) {
  std::vector<std::string> args = argv;
  std::vector<std::string> envs = BuildEnvironment(env);
  std::vector<char*> arg_ptrs = Pointers(args);
  std::vector<char*> env_ptrs = Pointers(envs);
  // Taken before fork so the child can tell whether this process died before the death signal was
  // armed.
  const pid_t parent = getpid();

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start " + argv[0] + ": fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent already gone, PR_SET_PDEATHSIG would never fire, so the child gives up
    // instead of outliving the test.
    if (getppid() != parent) _exit(127);
    // Standard input comes from /dev/null, so a child that reads it sees end of file at once.
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (keep_fd == 3) {
      fcntl(3, F_SETFD, 0);  // dup2 onto itself would leave it closing on exec
    } else if (keep_fd >= 0) {
      dup2(keep_fd, 3);
    }
    // The signal mask survives fork and exec; clearing it lets Stop's SIGTERM reach the child even
    // if this process blocks it.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execvpe(arg_ptrs[0], arg_ptrs.data(), env_ptrs.data());
    _exit(127);
  }
  setpgid(pid, pid);  // also from this side, so that the group exists before anyone signals it
  return pid;
}

// A signal death reads as 128 plus the signal, as shells report it: SIGKILL gives 137.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

}  // namespace

RunResult Run(const std::vector<std::string>& argv, const EnvChanges& env, milliseconds timeout) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  RunResult result;
  pid_t pid = -1;
  try {
    pid = Spawn(argv, env, out_pipe[1], err_pipe[1], -1);
  } catch (...) {
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    throw;
  }
  // Until the parent's write ends are closed, read never returns 0, and the loop would run until
  // the deadline.
  close(out_pipe[1]);
  close(err_pipe[1]);

  const auto deadline = Clock::now() + timeout;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      result.timed_out = true;
      break;
    }
    // EINTR just goes round again; any other poll error stops reading.
    if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may report only POLLHUP; the read then returns 0 and the pipe counts as
      // closed.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  if (result.timed_out) kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A late command reports -1 whatever status it was reaped with.
  result.exit_code = result.timed_out ? -1 : DecodeStatus(status);
  return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const EnvChanges& env,
                           const fs::path& log, int keep_fd) {
  // O_APPEND lets several children share one log; the parent's descriptor is closed once the child
  // holds it as 1 and 2.
  const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log_fd < 0) throw std::runtime_error("cannot write " + log.string());
  try {
    pid_ = Spawn(argv, env, log_fd, log_fd, keep_fd);
  } catch (...) {
    close(log_fd);
    throw;
  }
  close(log_fd);
}

ChildProcess::~ChildProcess() { Stop(); }

std::optional<int> ChildProcess::WaitForExit(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!status_) {
    int status = 0;
    // WNOHANG is polled every 20 ms until the deadline; a zero timeout checks once.
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = DecodeStatus(status);
      break;
    }
    // A failing waitpid other than EINTR ends the wait with no status.
    if (done < 0 && errno != EINTR) break;
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return status_;
}

bool ChildProcess::Running() { return pid_ > 0 && !WaitForExit(milliseconds(0)); }

void ChildProcess::Stop() {
  // Nothing to do when the process never started or has already been reaped.
  if (pid_ <= 0 || status_) return;
  kill(-pid_, SIGTERM);
  if (!WaitForExit(milliseconds(1000))) {
    kill(-pid_, SIGKILL);
    WaitForExit(milliseconds(5000));
  }
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::vector<pid_t> ProcessesOf(const fs::path& executable, const std::string& env_entry) {
  std::vector<pid_t> found;
  std::error_code error;
  const fs::path wanted = fs::weakly_canonical(executable, error);
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only all-digit names under /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ignored;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", ignored);
    // Links that cannot be read, as with other users' processes, are skipped.
    if (ignored || exe != wanted) continue;
    std::ifstream environ_file(entry.path() / "environ", std::ios::binary);
    const std::string environment((std::istreambuf_iterator<char>(environ_file)), {});
    // The environment is NUL-separated, so the entry must follow a NUL or open the block: "A=1"
    // matches neither "XA=1" nor "A=10".
    if (environment.find(std::string(1, '\0') + env_entry + '\0') != std::string::npos ||
        environment.rfind(env_entry + '\0', 0) == 0) {
      found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
  }
  return found;
}

}  // namespace journeys
