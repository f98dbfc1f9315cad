#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace calvex {

// One value of the variable and what the equation computes with it.
struct SolvedValue {
  std::string value_text;   // the value, as it is put into the equation
  std::string result_text;  // what the equation computes with it, as Compute shows it
};

// What a search for one variable's value found.
struct Solution {
  enum class Kind {
    Exact,       // the equation computes exactly the wanted result at value_text
    Closest,     // the results cross the wanted result, but no value found gives it exactly:
                 // value_text gives result_text, the nearest to it
    NoSolution,  // the results never reach the wanted result within the search
    Error,       // the equation gives an error text for every value tried, or the wanted result
                 // is no number
  };
  Kind kind = Kind::NoSolution;
  std::string value_text;
  std::string result_text;
  // Other values that give result_text too, where the results cross the wanted result elsewhere:
  // for Exact, others that give exactly the wanted result; for Closest, others that come as
  // close. Nearest 0 first.
  std::vector<SolvedValue> others;
  // The results cross the wanted result at more places, further from 0, than the search
  // narrowed: further values may give it too.
  bool more_beyond = false;
  bool more_than_one = false;  // others is not empty or more_beyond is set
  // What to tell the user beside the value, one consistent text: that no value gives the result
  // exactly (Closest), which other values give it, or why there is no value (NoSolution,
  // Error). Empty for a single exact value.
  std::string message;
  int evaluations = 0;
};

// The most evaluations one search makes.
inline constexpr int kSolveEvaluations = 2000;

// Finds the value of `variable` for which `equation` (its other variables already replaced by
// their values) computes `wanted`, evaluating exactly as Compute does: every occurrence of the
// name is replaced by the value's text, then the engine evaluates with its four-decimal rounding,
// so the results are a step function at fine scale. The search samples 0 and, on both sides of
// it, the scale of the equation's numbers times powers of two and one and a half times them,
// inward to 0.0001 and outward to 1E+15; it closes in on every value where the equation stops
// giving a number (a division by zero, a pole), where the results may jump across the wanted
// one; and it halves each bracket where the results cross the wanted result, nearest 0 first,
// until a value gives it exactly or the bracket holds no double between its ends. A bracket whose
// results grow apart as it narrows holds a pole, not a crossing, and is dropped. The answer is
// the exact value nearest 0, else the value whose result came nearest, each shortened to the
// fewest significant digits that give the same result. Never throws; at most kSolveEvaluations
// evaluations.
Solution Solve(std::string_view equation, std::string_view variable, std::string_view wanted);

}  // namespace calvex
