#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace calvex {

class Engine;

// One step of an evaluation group by group: the bracket group, both brackets included and its
// function names as written, and its value as it is shown.
struct GroupStep {
  std::string group;
  std::string answer;
};

// Evaluates text one bracket group at a time, innermost first, as the simplify window shows it:
// the whole text is bracketed, so that the last step is its value; equal groups are replaced at
// once by the group's value in all its digits. Stops after max_steps, at a text without a group
// left, or at the first group whose answer is no number (an engine error text); the steps before
// it are kept. The engine's message box tells of a character outside its alphabet. `rest`, when
// given, gets the text as the steps left it: without brackets once the whole text is evaluated.
std::vector<GroupStep> GroupSteps(Engine& engine, std::string_view text, std::size_t max_steps,
                                  std::string* rest = nullptr);
// The same with the value of each group given by value_of, which throws for a group without a
// numeric answer; the windows evaluate through their own step procedure.
std::vector<GroupStep> GroupSteps(std::string_view text, std::size_t max_steps,
                                  const std::function<double(const std::string& group)>& value_of,
                                  std::string* rest = nullptr);

}  // namespace calvex
