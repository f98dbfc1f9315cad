/*
 * Holds standard output in 64 KiB blocks and keeps the errno of the first failed write, which
 * Finish turns into the exit status. Complain flushes first, so a message on standard error comes
 * after the output already put.
 */
#include "app/output.h"

#include <errno.h>
#include <unistd.h>

#include <cstring>

namespace calvex {

namespace {

constexpr std::size_t kBlock = 64 * 1024;

// Writes all of text to fd; returns 0 or the errno of the failure.
int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    // A write may take fewer bytes than asked, so the loop goes on with the rest. An interrupted
    // write is tried again.
    const ssize_t wrote = ::write(fd, text.data(), text.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return 0;
}

}  // namespace

void Output::Put(std::string_view text) {
  // After a failure, text is dropped rather than held.
  if (error_ != 0) return;
  held_ += text;
  if (held_.size() >= kBlock) Flush();
}

void Output::Flush() {
  if (error_ == 0 && !held_.empty()) error_ = WriteAll(STDOUT_FILENO, held_);
  held_.clear();
}

int Output::Finish(int status) {
  Flush();
  if (error_ == 0) return status;
  // A closed pipe is not told, but the status is still 1.
  if (error_ != EPIPE) {
    const std::string message = std::string("calvex: write error: ") + std::strerror(error_) + "\n";
    WriteAll(STDERR_FILENO, message);
  }
  return 1;
}

void Complain(Output& out, std::string_view message) {
  out.Flush();
  std::string line = "calvex: ";
  line += message;
  line += '\n';
  WriteAll(STDERR_FILENO, line);
}

int Usage(Output& out, std::string_view message) {
  Complain(out, std::string(message) + "\nTry 'calvex --help'.");
  return 1;
}

}  // namespace calvex
