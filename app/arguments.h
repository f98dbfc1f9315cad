#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calvex {

// What a start of calvex is asked to do.
enum class Command { kWindows, kHelp, kVersion, kList, kCompute, kEval };

// The program's words, read as GNU programs read theirs: options and operands in any order,
// "--name value" or "--name=value", "--" ending the options.
struct Arguments {
  Command command = Command::kWindows;
  std::string entry;                       // --compute's entry, a name or a number
  std::optional<std::string> solve_for;    // --solve's variable
  std::optional<std::string> result;       // --result's number
  std::optional<std::string> expression;   // --eval's expression; none when --eval ended the words
  bool steps = false;
  std::vector<std::string> assignments;    // the name=value operands, in their order
  bool from_input = false;                 // "-": lines from standard input
  std::string usage_error;                 // what is wrong with the words, empty when nothing
};

// Reads the words after the program's name. Stops at --help or --version, as coreutils do.
Arguments ReadArguments(const std::vector<std::string_view>& words);

// The --help text, ending in a line feed.
std::string HelpText();

}  // namespace calvex
