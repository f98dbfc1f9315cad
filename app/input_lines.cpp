/*
 * Reads standard input in blocks into one buffer and hands out each line as a view into it. Only
 * when no complete line is left does it drop the lines already given, flush the output and read
 * again.
 */
#include "app/input_lines.h"

#include <errno.h>
#include <unistd.h>

#include "app/output.h"

namespace calvex {

bool InputLines::Next(std::string_view& line) {
  constexpr std::size_t kBlock = 64 * 1024;
  std::size_t searched = start_;
  while (true) {
    const std::size_t feed = buffer_.find('\n', searched);
    // Once input has ended, any remainder without a line feed is the last line; an empty remainder
    // ends the lines.
    if (feed != std::string::npos || (end_ && start_ < buffer_.size())) {
      const std::size_t end = feed == std::string::npos ? buffer_.size() : feed;
      line = std::string_view(buffer_).substr(start_, end - start_);
      if (line.ends_with('\r')) line.remove_suffix(1);
      start_ = feed == std::string::npos ? buffer_.size() : feed + 1;
      ++number_;
      return true;
    }
    if (end_) return false;
    // Keeps the part of a line read so far, dropping the lines given already.
    buffer_.erase(0, start_);
    start_ = 0;
    searched = buffer_.size();
    out_.Flush();
    buffer_.resize(searched + kBlock);
    ssize_t got = 0;
    do {
      got = ::read(STDIN_FILENO, buffer_.data() + searched, kBlock);
    } while (got < 0 && errno == EINTR);
    // A failed read is treated as the end of input, so Next returns false and Error() keeps its
    // errno.
    if (got < 0) {
      error_ = errno;
      got = 0;
    }
    buffer_.resize(searched + static_cast<std::size_t>(got));
    end_ = got == 0;
  }
}

}  // namespace calvex
