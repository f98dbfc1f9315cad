#include <gtest/gtest.h>

#include <random>

#include "engine/engine.h"
#include "engine/test_support.h"

namespace calvex {
namespace {

struct EncodeCase {
  std::string_view text;
  std::string_view want;
};

// Inverse names are replaced before the plain names they contain; one-argument functions get the
// placeholder "1", the square none; only upper-case names are replaced; nothing else changes.
constexpr EncodeCase kEncodings[] = {
    {"(SIN(30))", "(1S(30))"},
    {"(ASIN(.5))", "(1N(.5))"},
    {"(ACOS(1))", "(1P(1))"},
    {"(ATAN(1))", "(1F(1))"},
    {"(COS(60))", "(1C(60))"},
    {"(TAN(45))*2", "(1G(45))*2"},
    {"3SQ", "3Q"},
    {"ASINSIN", "1N1S"},
    {"ACOSCOSATANTAN", "1P1C1F1G"},
    {"sin(30)", "sin(30)"},
    {"SQRT(9)", "QRT(9)"},
    {"SINSQ", "1SQ"},
    {"(2+3)*4", "(2+3)*4"},
    {"", ""},
    {"SSIN", "S1S"},
};

TEST(EncodeFunctions, RewritesNamesIntoEngineLetters) {
  for (const auto& c : kEncodings) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EncodeFunctions(c.text), c.want);
  }
}

// Encoded functions evaluate in degrees with the engine's rounded constant; a name the encoding
// leaves alone is refused by the character check (the empty result); a text without names
// evaluates as it stands.
constexpr EvalCase kEncodedEvaluations[] = {
    {"(SIN(30))", ".5"}, {"(ASIN(.5))", "30"}, {"(COS(60))", ".5"},  {"(TAN(45))*2", "2"},
    {"(ATAN(1))", "45"}, {"(ACOS(.5))", "60"}, {"(ACOS(1))", "1P1"}, {"3SQ", "9"},
    {"(3SQ)+1", "10"},   {"sin(30)", ""},      {"SQRT(9)", ""},      {"(2+3)*4", "20"},
};

TEST(EncodeFunctions, EncodedTextEvaluates) { ExpectEvaluations(kEncodedEvaluations, true); }

}  // namespace
}  // namespace calvex

namespace calvex {
namespace {

// FirstRefusedCharacter names the character the engine's check refuses, at its place in the text
// as typed; a text it passes is never refused by the engine for a character.
TEST(FirstRefusedCharacter, FindsWhatTheEngineRefuses) {
  const struct {
    std::string_view text;
    std::size_t at;
  } cases[] = {
      {"1+1", std::string_view::npos}, {"SIN(30)*2", std::string_view::npos},
      {"abc", 0},                       {"1,5+1,25", 1},
      {"sin(30)", 1},                   {"COSIN(3)", 3},
      {"TASIN(3)", 0},                  {"CASIN(3)", std::string_view::npos},
      {"2 ; 3", 2},                     {"1\t2", 1},
      {"\xff(", 0},                     {"SQRT", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FirstRefusedCharacter(c.text), c.at);
  }
  // On texts of names, letters and signs, it refuses exactly what the engine refuses.
  std::mt19937 random(26);
  constexpr std::string_view kPieces[] = {"SIN", "ASIN", "COS", "ACOS", "TAN", "ATAN", "SQ", "S",
                                          "A",   "I",    "N",   "O",    "T",   "Q",    "C",  "s",
                                          "q",   "1",    "(",   ")",    "+",   " ",    ",",  "R"};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    for (int k = n % 7 + 1; k > 0; --k) text += kPieces[piece(random)];
    bool boxed = false;
    Engine engine([&](std::string_view, std::string_view) { boxed = true; });
    engine.EncodeAndEvaluate(text);
    ASSERT_EQ(FirstRefusedCharacter(text) != std::string_view::npos, boxed) << text;
  }
}

}  // namespace
}  // namespace calvex
