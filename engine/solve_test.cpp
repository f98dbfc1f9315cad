#include "engine/solve.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"

namespace calvex {
namespace {

using Kind = Solution::Kind;

struct SolveCase {
  const char* name;
  const char* equation;  // other variables already replaced by their values
  const char* variable;
  const char* wanted;
  Kind kind;
  const char* value;  // the value found, as put into the equation; "" where none
  const char* message = "";
};

// The example equations: the value found computes the wanted result exactly as Compute shows it,
// shortened to the fewest digits that still do; where the four-decimal steps skip the wanted
// result, the nearest one is kept and reported as such.
const SolveCase kSolveCases[] = {
    {"area of a circle for r", "3.1416 * r ^ 2", "r", "12.5664", Kind::Exact, "2"},
    {"area of a circle, a value between the steps", "3.1416 * r ^ 2", "r", "10", Kind::Exact,
     "1.78412"},
    {"a power for its exponent", "2 ^ n", "n", "1024", Kind::Exact, "10"},
    {"a sum for a term", "(a + 18) / 14", "a", "10.7143", Kind::Exact, "132"},
    {"a negative value", "x * 3 + 100", "x", "40", Kind::Exact, "-20"},
    {"a name met twice", "(x * x) - 1", "x", "3", Kind::Exact, "2"},
    {"more decimals than the engine keeps", "x", "x", "0.00005", Kind::Closest, "0"},
    {"no solution", "x * x + 1", "x", "0", Kind::NoSolution, "",
     "No value of x from -1E+15 to 1E+15 gives 0: the results never reach it."},
    {"an error everywhere", "x / 0", "x", "5", Kind::Error, "",
     "The equation gives no number for any value of x tried (*ERR-DIV)."},
    {"a division by zero on the way", "1 / x", "x", "4", Kind::Exact, "0.25"},
    {"the wanted result is no number", "x", "x", "ten", Kind::Error, "",
     "\"ten\" is not a number: type the result you want."},
    {"no such variable", "2 * y", "x", "4", Kind::Error, "",
     "The equation has no variable \"x\" to find."},
};

TEST(Solve, FindsTheValueComputeWouldGive) {
  for (const SolveCase& c : kSolveCases) {
    SCOPED_TRACE(c.name);
    const Solution found = Solve(c.equation, c.variable, c.wanted);
    EXPECT_EQ(found.kind, c.kind);
    EXPECT_EQ(found.value_text, c.value);
    EXPECT_EQ(found.message, c.message);
    EXPECT_LE(found.evaluations, kSolveEvaluations);
    if (c.kind == Kind::Exact) {
      // Compute, given the value, shows the wanted result.
      Engine engine;
      std::string equation = c.equation;
      for (std::size_t at; (at = equation.find(c.variable)) != std::string::npos;) {
        equation.replace(at, std::string(c.variable).size(), found.value_text);
      }
      EXPECT_EQ(StrictNumber(engine.EncodeAndEvaluate(equation)), StrictNumber(c.wanted));
      EXPECT_EQ(found.result_text, engine.EncodeAndEvaluate(equation));
    }
  }
}

// A result reached on both sides of 0 is found nearest 0, and the search says there are more.
TEST(Solve, ReportsMoreThanOneCrossing) {
  const Solution square = Solve("x ^ 2", "x", "9");
  EXPECT_EQ(square.kind, Kind::Exact);
  EXPECT_TRUE(square.value_text == "3" || square.value_text == "-3") << square.value_text;
  EXPECT_TRUE(square.more_than_one);
  EXPECT_FALSE(Solve("x * 2", "x", "9").more_than_one);
}

}  // namespace
}  // namespace calvex
