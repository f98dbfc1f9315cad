#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string_view>

#include "engine/engine.h"

namespace calvex {

// One worked example: an expression and the exact text Evaluate gives for it.
struct EvalCase {
  std::string_view expr;
  std::string_view want;
};

// Evaluates every case with one engine, as the program's windows share theirs; with `encode`,
// as the windows evaluate what the user wrote.
inline void ExpectEvaluations(std::span<const EvalCase> cases, bool encode = false) {
  Engine engine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(encode ? engine.EncodeAndEvaluate(c.expr) : engine.Evaluate(c.expr), c.want);
  }
}

}  // namespace calvex
