#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace calvex {

// Standard output, written in large blocks with the first failure kept, as coreutils check it:
// Finish tells a failed write on standard error ("calvex: write error: ..."), except a reader
// that went away (a closed pipe), which is no error to tell.
class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Put(std::string_view text);
  void Put(char c) { Put(std::string_view(&c, 1)); }
  // Writes what is held; a reader waiting for an answer gets it before the program waits.
  void Flush();
  // True once a write failed: nothing more will be written.
  bool Failed() const { return error_ != 0; }
  // Flushes and returns the exit status: `status`, or 1 after a failed write, which it tells
  // unless the reader went away.
  int Finish(int status);

 private:
  std::string held_;
  int error_ = 0;
};

// Writes "calvex: " and the message with a line feed to standard error, after what the output
// holds, so that both come in order where they go to one place.
void Complain(Output& out, std::string_view message);
// Complain for a usage error: "Try 'calvex --help'." follows. Returns 1, the status.
int Usage(Output& out, std::string_view message);

}  // namespace calvex
