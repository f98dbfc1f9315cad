#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace calvex {

class Output;

// Standard input a line at a time, in large blocks: a line ends at a line feed, with a carriage
// return before it dropped, and the last one may lack its line feed. Before it waits for more
// input the output is flushed, so that a program driving calvex line by line gets each answer.
class InputLines {
 public:
  explicit InputLines(Output& out) : out_(out) {}

  // The next line, valid until the next call; false at the end of the input or on a failed read
  // (Error() then holds its errno).
  bool Next(std::string_view& line);
  // The number of the line Next gave last, from 1.
  std::size_t Number() const { return number_; }
  int Error() const { return error_; }

 private:
  Output& out_;
  std::string buffer_;
  std::size_t start_ = 0;  // where the next line starts in buffer_
  std::size_t number_ = 0;
  bool end_ = false;
  int error_ = 0;
};

}  // namespace calvex
