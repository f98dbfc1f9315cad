#include "engine/steps.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace calvex {
namespace {

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// The steps as first written: find the first ")" and the last "(" before it in the whole text,
// evaluate that group, splice its value into every equal group, and search again from the start.
// Plainly right, and quadratic: the reference the linear steps are held to.
std::vector<GroupStep> LiteralSteps(Engine& engine, std::string_view text, std::size_t max_steps,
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
      value = StrictNumber(engine.EncodeAndEvaluate(group));
    } catch (...) {
      break;
    }
    steps.push_back({group, PlainNumberText(value)});
    const std::string back = PositionalNumberText(value);
    for (std::size_t at = 0; (at = work.find(group, at)) != std::string::npos;) {
      work.replace(at, group.size(), back);
      at += back.size();
    }
  }
  *rest = work;
  return steps;
}

std::string Listed(const std::vector<GroupStep>& steps) {
  std::string listed;
  for (const GroupStep& step : steps) listed += step.group + " = " + step.answer + "; ";
  return listed;
}

// Each group is a step in the order of its ")"; an equal group further on is replaced at once,
// without a step of its own, once it holds no group; one that becomes equal through a value put
// into it by its own inner step is a step. The steps end at a ")" without "(", and before a group
// without a numeric answer.
TEST(GroupSteps, StepsAsTheSimplifyWindowShowsThem) {
  const struct {
    const char* text;
    const char* steps;
    const char* rest;
  } cases[] = {
      {"(1+1)*3", "(1+1) = 2; (2*3) = 6; ", "6"},
      {"(2)+(1+1)+((2)+(1+1))", "(2) = 2; (1+1) = 2; (2+2) = 4; (2+2+4) = 8; ", "8"},
      {"(3)+((3))", "(3) = 3; (3) = 3; (3+3) = 6; ", "6"},
      {"((1+1)+1)+(2+1)", "(1+1) = 2; (2+1) = 3; (3+3) = 6; ", "6"},
      {"2(.5)", "(.5) = 0.5; (20.5) = 20.5; ", "20.5"},
      {"1)+(2", "(1) = 1; (2) = 2; ", "1+2"},
      {"(1+(", "() = 0; ", "((1+0"},
      {"(1+1)*(5/0)+(5/0)", "(1+1) = 2; ", "(2*(5/0)+(5/0))"},
      {"(1+1)+(5/0)+(1+1)", "(1+1) = 2; ", "(2+(5/0)+2)"},
      {"(())+((()))", "() = 0; (0) = 0; (0) = 0; (0+0) = 0; ", "0"},
  };
  Engine engine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string rest;
    EXPECT_EQ(Listed(GroupSteps(engine, c.text, kAll, &rest)), c.steps);
    EXPECT_EQ(rest, c.rest);
  }
}

// The linear steps give what the literal ones give, step for step and in the text they leave, on
// random texts rich in equal groups, brackets out of place and groups without an answer, cut
// after any number of steps.
TEST(GroupSteps, AgreeWithTheLiteralSteps) {
  std::mt19937 random(28);
  constexpr std::string_view kPieces[] = {"(", "(", "(", ")",     ")",  ")",  "1",  "2", "+",
                                          "-", "*", "/0", "(1)", "(1+1)", "()", "(0)", "R", "SIN"};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(0, 24);
  Engine linear_engine;
  Engine literal_engine;
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    for (int k = length(random); k > 0; --k) text += kPieces[piece(random)];
    for (const std::size_t max_steps : {std::size_t{0}, std::size_t{1}, std::size_t{3}, kAll}) {
      std::string linear_rest;
      std::string literal_rest;
      const auto linear = GroupSteps(linear_engine, text, max_steps, &linear_rest);
      const auto literal = LiteralSteps(literal_engine, text, max_steps, &literal_rest);
      ASSERT_EQ(Listed(linear), Listed(literal)) << text << " cut after " << max_steps;
      ASSERT_EQ(linear_rest, literal_rest) << text << " cut after " << max_steps;
    }
  }
}

// A deep nest is read once: 200,000 levels are done at once (the literal steps took seconds for
// 16,000).
TEST(GroupSteps, TakeEveryStepOfADeepNest) {
  constexpr int kLevels = 200000;
  const std::string text = std::string(kLevels, '(') + "1" + std::string(kLevels, ')');
  GroupStepper stepper(text, [](const std::string& group) { return double(group.size()); });
  GroupStep step;
  int steps = 0;
  while (stepper.Next(step)) ++steps;
  EXPECT_EQ(steps, kLevels + 1);
  EXPECT_EQ(step.group, "(3)");
  EXPECT_EQ(stepper.Rest(), "3");
  EXPECT_EQ(stepper.FailedGroup(), "");
}

}  // namespace
}  // namespace calvex
