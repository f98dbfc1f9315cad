#include "engine/solve.h"

#include <gtest/gtest.h>

#include <span>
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

// Computes the equation with the value put in, as Compute does.
std::string Compute(std::string equation, const std::string& variable, const std::string& value) {
  for (std::size_t at; (at = equation.find(variable)) != std::string::npos;) {
    equation.replace(at, variable.size(), value);
  }
  return Engine().EncodeAndEvaluate(equation);
}

// Every value reported, the answer and the others, computes the result reported with it as
// Compute shows it: the wanted result when the answer is exact.
void ExpectComputeAgrees(const SolveCase& c, const Solution& found) {
  if (found.kind != Kind::Exact && found.kind != Kind::Closest) return;
  EXPECT_EQ(Compute(c.equation, c.variable, found.value_text), found.result_text);
  if (found.kind == Kind::Exact) {
    EXPECT_EQ(StrictNumber(found.result_text), StrictNumber(c.wanted));
  }
  for (const SolvedValue& other : found.others) {
    SCOPED_TRACE(other.value_text);
    EXPECT_EQ(other.result_text, found.result_text);
    EXPECT_EQ(Compute(c.equation, c.variable, other.value_text), found.result_text);
  }
}

void ExpectSolutions(std::span<const SolveCase> cases) {
  for (const SolveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Solution found = Solve(c.equation, c.variable, c.wanted);
    EXPECT_EQ(found.kind, c.kind);
    EXPECT_EQ(found.value_text, c.value);
    EXPECT_EQ(found.message, c.message);
    EXPECT_LE(found.evaluations, kSolveEvaluations);
    EXPECT_EQ(found.more_than_one, !found.others.empty() || found.more_beyond);
    ExpectComputeAgrees(c, found);
  }
}

// The example equations: the value found computes the wanted result exactly as Compute shows it,
// shortened to the fewest digits that still do; where the four-decimal steps skip the wanted
// result, the nearest one is kept and reported as such.
const SolveCase kSolveCases[] = {
    {"area of a circle, a value between the steps", "3.1416 * r ^ 2", "r", "10", Kind::Exact,
     "1.78412", "r = 1.78412 gives 10, and so does r = -1.78412."},
    {"a power for its exponent", "2 ^ n", "n", "1024", Kind::Exact, "10"},
    {"a sum for a term", "(a + 18) / 14", "a", "10.7143", Kind::Exact, "132"},
    {"a negative value", "x * 3 + 100", "x", "40", Kind::Exact, "-20"},
    {"a name met twice", "(x * x) - 1", "x", "3", Kind::Exact, "2",
     "x = 2 gives 3, and so does x = -2."},
    {"more decimals than the engine keeps", "x", "x", "0.00005", Kind::Closest, "0",
     "No value of x gives exactly 0.00005; x = 0 gives 0, the closest found."},
    {"no solution", "x * x + 1", "x", "0", Kind::NoSolution, "",
     "No value of x from -1E+15 to 1E+15 gives 0: the results never reach it."},
    {"an error everywhere", "x / 0", "x", "5", Kind::Error, "",
     "The equation gives no number for any value of x tried (*ERR-DIV)."},
    {"a division by zero on the way", "1 / x", "x", "4", Kind::Exact, "0.25"},
    {"the wanted result is no number", "x", "x", "ten", Kind::Error, "",
     "\"ten\" is not a number: type the result you want."},
    {"no such variable", "2 * y", "x", "4", Kind::Error, "",
     "The equation has no variable \"x\" to find."},
    {"a flat stretch that gives the result is one answer", "x * 0 + 5", "x", "5", Kind::Exact, "0"},
    {"a pole, and no value on either side reaches the result", "1 / (x * x)", "x", "-1",
     Kind::NoSolution, "",
     "No value of x from -1E+15 to 1E+15 gives -1: the results never reach it."},
    {"a result only the rounding to four decimals gives", "1 / x", "x", "0", Kind::Exact, "20000",
     "x = 20000 gives 0, and so does x = -20000."},
};

TEST(Solve, FindsTheValueComputeWouldGive) { ExpectSolutions(kSolveCases); }

// Everyday formulas, their other variables given: a result that falls as the variable grows, a
// pole where the results jump from one sign to the other without crossing the wanted result
// there, a crossing between two samples, and a wanted result that only a value between powers of
// two gives. Every value that gives the result exactly is found; both signs are told.
const SolveCase kEverydayCases[] = {
    {"current V/R for R at 0.05", "12 / R", "R", "0.05", Kind::Exact, "240"},
    {"current V/R for R at 0.1", "12 / R", "R", "0.1", Kind::Exact, "120"},
    {"current V/R for R at 0.024", "12 / R", "R", "0.024", Kind::Exact, "500"},
    {"current V/R for R at 0.01", "12 / R", "R", "0.01", Kind::Exact, "1200"},
    {"right of a pole", "1 / (x - 2)", "x", "1", Kind::Exact, "3"},
    {"right of a pole, between samples", "1 / (x - 2)", "x", "2", Kind::Exact, "2.5"},
    {"left of a pole", "1 / (x - 2)", "x", "-4", Kind::Exact, "1.75"},
    {"area of a circle for r, both signs", "3.1416 * r ^ 2", "r", "12.5664", Kind::Exact, "2",
     "r = 2 gives 12.5664, and so does r = -2."},
    {"area of a circle for r at 100, both signs", "3.1416 * r ^ 2", "r", "100", Kind::Exact,
     "5.64189", "r = 5.64189 gives 100, and so does r = -5.64189."},
    {"compound interest for the years", "1000 * (1 + 5 / 100) ^ n", "n", "1628.8946", Kind::Exact,
     "10"},
    {"compound interest for the principal", "P * (1 + 5 / 100) ^ 10", "P", "1628.8946", Kind::Exact,
     "1000"},
    {"speed d/t for the time", "150 / t", "t", "60", Kind::Exact, "2.5"},
    {"lens 1/(1/f-1/u) for u: the steps of 1/u skip 75", "1 / (1 / 50 - 1 / u)", "u", "75",
     Kind::Closest, "150",
     "No value of u gives exactly 75; u = 150 gives 75.188, the closest found."},
    {"height times a sine for the angle", "10 * (SIN(a))", "a", "5", Kind::Exact, "30",
     "a = 30 gives 5, and so do a = 150, a = -210, a = -330 and others."},
    {"a large number added", "x + 1000000", "x", "1000010", Kind::Exact, "10"},
    {"a large number divided", "x / 1000", "x", ".25", Kind::Exact, "250"},
};

TEST(Solve, FindsTheValueThatExists) { ExpectSolutions(kEverydayCases); }

// Every value found is told, nearest 0 first: x^2 = 9 at 3 and -3.
TEST(Solve, ReportsEveryValueFound) {
  const Solution square = Solve("x ^ 2", "x", "9");
  EXPECT_EQ(square.kind, Kind::Exact);
  EXPECT_EQ(square.value_text, "3");
  ASSERT_EQ(square.others.size(), 1u);
  EXPECT_EQ(square.others[0].value_text, "-3");
  EXPECT_EQ(square.others[0].result_text, "9");
  EXPECT_TRUE(square.more_than_one);
  EXPECT_EQ(square.message, "x = 3 gives 9, and so does x = -3.");
  const Solution twice = Solve("x * 2", "x", "9");
  EXPECT_FALSE(twice.more_than_one);
  EXPECT_TRUE(twice.others.empty());
  EXPECT_EQ(twice.message, "");
}

}  // namespace
}  // namespace calvex
