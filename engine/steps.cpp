#include "engine/steps.h"

#include "engine/engine.h"

namespace calvex {

std::vector<GroupStep> GroupSteps(Engine& engine, std::string_view text, std::size_t max_steps,
                                  std::string* rest) {
  return GroupSteps(
      text, max_steps,
      [&engine](const std::string& group) { return StrictNumber(engine.EncodeAndEvaluate(group)); },
      rest);
}

std::vector<GroupStep> GroupSteps(std::string_view text, std::size_t max_steps,
                                  const std::function<double(const std::string& group)>& value_of,
                                  std::string* rest) {
  std::vector<GroupStep> steps;
  std::string work = "(" + std::string(text) + ")";
  while (steps.size() < max_steps) {
    const std::size_t close = work.find(')');
    if (close == std::string::npos) break;
    const std::size_t open = work.rfind('(', close);
    if (open == std::string::npos) break;
    const std::string group = work.substr(open, close - open + 1);
    double value = 0;
    try {
      value = value_of(group);
    } catch (...) {
      break;
    }
    steps.push_back({group, PlainNumberText(value)});
    // The value goes back in all its digits: the exponent form it may be shown in is not the
    // engine's to read.
    const std::string back = PositionalNumberText(value);
    for (std::size_t at = 0; (at = work.find(group, at)) != std::string::npos;) {
      work.replace(at, group.size(), back);
      at += back.size();
    }
  }
  if (rest) *rest = work;
  return steps;
}

}  // namespace calvex
