// Feeds arbitrary bytes through EncodeFunctions and Evaluate, as the windows do with what a user
// typed, and checks that the answer is one of the four kinds of result the engine promises:
//   - a number: the fixed-point text of a sum, which StrictNumber reads back;
//   - one of the engine's error texts, each only for its own cause where the cause is plain to see
//     (nothing to evaluate, unbalanced brackets);
//   - "" exactly when a character outside the engine's alphabet made the message box appear once;
//   - the unevaluated rest after an arithmetic failure: every bracket group has been taken apart
//     by then, so the rest is bracket-free and made only of engine characters (a number too large
//     for the fixed-point sum is such a rest, however much it looks like a number).
// A number or a rest evaluates to itself again.
// One engine serves every input, as one serves the whole program, so its answer is compared with
// that of a fresh engine: nothing may carry over from one evaluation to the next. And it is
// compared with the general route's, which every text takes when a blank is added.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "fuzz/fuzz_support.h"

namespace calvex::fuzz {
namespace {

int boxes_shown = 0;

void CountBox(std::string_view text, std::string_view title) {
  Require(text == kInvalidCharacterText && title == kInvalidCharacterTitle,
          "the only message box is the character check's", text);
  ++boxes_shown;
}

bool InAlphabet(char c) { return EngineAlphabet.find(c) != std::string_view::npos; }

// What the engine reads: blanks gone, ASCII letters in upper case.
std::string AsRead(std::string_view encoded) {
  std::string read;
  for (char c : encoded) {
    if (c == ' ') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    read += c;
  }
  return read;
}

// The bracket error a text deserves, read left to right: a ")" with nothing open is a missing
// "(", and anything still open at the end a missing ")"; "" when they balance.
std::string_view BracketError(std::string_view text) {
  std::size_t depth = 0;
  for (const char c : text) {
    if (c == '(') ++depth;
    if (c == ')') {
      if (depth == 0) return kErrMissingOpen;
      --depth;
    }
  }
  return depth == 0 ? std::string_view{} : kErrMissingClose;
}

bool IsErrorText(std::string_view text) {
  for (const std::string_view error :
       {kErrEmpty, kErrMissingOpen, kErrMissingClose, kErrSign, kErrDivision, kErrTooLong}) {
    if (text == error) return true;
  }
  return false;
}

bool IsUnevaluatedRest(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c == '(' || c == ')' || !InAlphabet(c)) return false;
  }
  return true;
}

bool StrictNumberAccepts(std::string_view text) {
  try {
    StrictNumber(text);
    return true;
  } catch (const ConversionError&) {
    return false;
  }
}

// Whether two engines were left in the same state by their last evaluation.
bool SameState(const Engine& a, const Engine& b) {
  if (*a.WorkText != *b.WorkText || a.OpenPos != b.OpenPos || a.ClosePos != b.ClosePos ||
      a.ErrorFlag != b.ErrorFlag || a.ErrorText != b.ErrorText || a.ResultText != b.ResultText ||
      a.TokenCount != b.TokenCount) {
    return false;
  }
  for (int s = 1; s <= kTokenSlots; ++s) {
    if (a.Tokens[s].Kind != b.Tokens[s].Kind || a.Tokens[s].Text != b.Tokens[s].Text) return false;
  }
  return true;
}

}  // namespace
}  // namespace calvex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace calvex;
  using namespace calvex::fuzz;
  static Engine shared(CountBox);

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string encoded = EncodeFunctions(input);
  boxes_shown = 0;
  const std::string result = shared.Evaluate(encoded);
  const int boxes = boxes_shown;

  boxes_shown = 0;
  Engine fresh(CountBox);
  Require(fresh.Evaluate(encoded) == result && boxes_shown == boxes,
          "an evaluation does not depend on the ones before it", input);

  // A blank, which the engine drops, sends any text along its general route: whichever route a
  // text took, the outcome and the state left behind are the same.
  boxes_shown = 0;
  Engine general(CountBox);
  Require(general.Evaluate(encoded + " ") == result && boxes_shown == boxes &&
              SameState(general, fresh),
          "the direct and the general route agree", input);

  const std::string read = AsRead(encoded);
  const bool has_stranger = read.find_first_not_of(EngineAlphabet) != std::string::npos;
  Require(boxes <= 1, "at most one message box per evaluation", input);
  Require(result.empty() == (boxes == 1),
          "the empty result comes with the message box and only with it", input);
  if (read.empty()) {
    Require(result == kErrEmpty, "nothing to evaluate is *ERR-?", input);
    return 0;
  }
  Require((boxes == 1) == has_stranger,
          "the message box appears exactly when a character is outside the alphabet", input);
  if (has_stranger) return 0;

  const std::string_view bracket_error = BracketError(read);
  if (!bracket_error.empty()) {
    Require(result == bracket_error, "unbalanced brackets give their own error", input);
    return 0;
  }
  Require(result != kErrEmpty && result != kErrMissingOpen && result != kErrMissingClose,
          "a bracket or emptiness error only for its cause", input);

  if (IsErrorText(result)) return 0;
  Require(IsUnevaluatedRest(result),
          "a result is a number, an error text or a bracket-free rest of engine characters", input);
  // A sum lies within the fixed-point range (2^63 ten-thousandths); a longer number is a rest.
  if (IsFixedPointText(result) && std::fabs(LeadingNumber(result)) < 9.3e14) {
    Require(StrictNumberAccepts(result), "StrictNumber reads every number result back", result);
  }
  // A number is already evaluated, and a rest fails again exactly where it failed before.
  Require(shared.Evaluate(result) == result, "a result evaluates to itself", input);
  return 0;
}
