#pragma once

#include <string>
#include <string_view>

namespace calvex {

// What a search for one variable's value found.
struct Solution {
  enum class Kind {
    Exact,       // the equation computes the wanted result at value_text
    Closest,     // no value gives the wanted result; value_text gives result_text, the nearest seen
    NoSolution,  // the results never reach the wanted result on either side within the search
    Error,       // the equation gives an error text for every value tried, or the wanted result
                 // is no number
  };
  Kind kind = Kind::NoSolution;
  std::string value_text;   // the value, as it is put into the equation
  std::string result_text;  // what the equation computes with it, as Compute shows it
  std::string message;      // for NoSolution and Error: what to tell the user
  int evaluations = 0;
  bool more_than_one = false;  // the results cross the wanted result more than once
};

// The most evaluations one search makes.
inline constexpr int kSolveEvaluations = 200;

// Finds the value of `variable` for which `equation` (its other variables already replaced by
// their values) computes `wanted`, evaluating exactly as Compute does: every occurrence of the
// name is replaced by the value's text, then the engine evaluates with its four-decimal
// rounding. The search brackets a crossing of the wanted result by widening from the scale of the
// equation's numbers (powers of two up to 1E+15 on both sides of 0), then narrows it with TOMS 748
// (Boost.Math) until the bracket holds no double between its ends or the evaluations run out; the
// result is a step function at fine scale, so the value whose result is nearest the wanted one is
// kept, and reported as exact only when it computes exactly the wanted result. Never throws; at
// most kSolveEvaluations evaluations.
Solution Solve(std::string_view equation, std::string_view variable, std::string_view wanted);

}  // namespace calvex
