#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace calvex {

// The 26 characters an encoded expression may contain.
inline constexpr std::string_view EngineAlphabet = "()0123456789+-/*.^RSCGPNFQ";

// The engine's rounded trigonometric constant; deliberately not 180 / pi.
inline constexpr double DegreesPerRadian = 57.2958;

// Usable slots of the token list (slot 0 is never used).
inline constexpr int kTokenSlots = 100;

// Error texts the engine returns as results.
inline constexpr std::string_view kErrEmpty = "*ERR-?";
inline constexpr std::string_view kErrMissingOpen = "Missing  (";
inline constexpr std::string_view kErrMissingClose = "Missing  )";
inline constexpr std::string_view kErrSign = "Sign Error";
inline constexpr std::string_view kErrDivision = "*ERR-DIV";
// A group needing more than kTokenSlots slots, or unevaluated text re-read beyond the engine's
// bound; StrictNumber refuses it like every error text.
inline constexpr std::string_view kErrTooLong = "*ERR-LONG";

// The character check's message.
inline constexpr std::string_view kInvalidCharacterText = "Invalid: Memory Error 102-070A";
inline constexpr std::string_view kInvalidCharacterTitle = "Error Code";

// A text that had to be wholly a number was not one.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value fell outside a fixed range (fixed-point or 16-bit integer).
class OverflowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A fixed-point value with four decimals, held as a count of ten-thousandths.
struct Fixed {
  std::int64_t ten_thousandths = 0;
  friend bool operator==(Fixed, Fixed) = default;
};

// Reads the number at the start of a text, ignoring blanks, tabs and line feeds; 0 when none.
double LeadingNumber(std::string_view text);
// Writes a number in its short form: no "0" before the point, at most 15 significant digits, an
// exponent («1E+20», «1.5E-07») below 1E-05 and from 1E+15; throws OverflowError for infinity or
// NaN.
std::string NumberText(double value);
// Writes a fixed-point value: at most four decimals, never an exponent.
std::string NumberText(Fixed value);
// NumberText with a "0" before the point when the magnitude is below 1.
std::string PlainNumberText(double value);
// PlainNumberText written out in all its digits, never with an exponent («1E+20» becomes
// «100000000000000000000», «1.5E-07» «0.00000015»): a form the engine reads back, whose alphabet
// has no "E". Throws OverflowError for infinity or NaN.
std::string PositionalNumberText(double value);
// Rounds to four decimals, halves to even; throws OverflowError outside the 64-bit range.
Fixed CurrencyRound(double value);
// Adds two fixed-point values exactly; throws OverflowError when the sum leaves the range.
Fixed FixedAdd(Fixed a, Fixed b);
// Converts a text that must be wholly one number (blanks around it allowed); throws
// ConversionError otherwise, also for a number beyond the range of a double.
double StrictNumber(std::string_view text);
// Rounds to the nearest 16-bit integer, halves to even; throws OverflowError outside it.
std::int16_t RoundToInteger(double value);

// Removes the blanks at both ends, then every remaining " " (other white space stays).
std::string StripSpaces(std::string_view text);
// Rewrites the function names into the engine's letters ("SIN" -> "1S", "SQ" -> "Q", ...).
std::string EncodeFunctions(std::string_view text);
// Returns the place of the first character of text that the character check refuses once the
// function names are encoded (after them, lower-case letters count as capitals and blanks are
// dropped), or npos when it passes.
std::size_t FirstRefusedCharacter(std::string_view text);

// Inverse sine and cosine in radians, by the engine's arc-tangent formulas; NaN for |x| >= 1, which
// the reduction reports as an arithmetic failure.
double ArcSin(double x);
double ArcCos(double x);

struct Token {
  std::int16_t Kind = 0;  // 0 = free, 1 = number, 2 = operator
  std::string Text;
};

class Engine;

// The engine's token list, slots 1 to kTokenSlots. An evaluation keeps its last group as
// positions and numbers; their texts are written into the list when it is next read, so that an
// evaluation whose tokens nobody looks at does not write them.
class TokenList {
 public:
  Token& operator[](std::size_t slot) {
    Settle();
    return tokens_[slot];
  }
  const Token& operator[](std::size_t slot) const {
    Settle();
    return tokens_[slot];
  }

 private:
  friend class Engine;
  explicit TokenList(Engine& engine) : engine_(engine) {}
  void Settle() const;

  Engine& engine_;
  mutable bool pending_ = false;  // the engine holds texts not yet written here
  mutable std::array<Token, kTokenSlots + 1> tokens_{};
};

// The text an evaluation works on, as its steps leave it. An evaluation by the direct route keeps
// it as the expression and the results of its outermost groups, and it is written out when it is
// next read or changed, so that an evaluation whose text nobody looks at does not write it.
class WorkTextField {
 public:
  std::string& operator*() {
    Settle();
    return text_;
  }
  const std::string& operator*() const {
    Settle();
    return text_;
  }
  std::string* operator->() { return &**this; }
  const std::string* operator->() const { return &**this; }
  WorkTextField& operator=(std::string_view text) {
    pending_ = false;
    text_.assign(text);
    return *this;
  }

 private:
  friend class Engine;
  explicit WorkTextField(Engine& engine) : engine_(engine) {}
  void Settle() const;
  // The text, to be written over whole: what is pending is dropped, not written.
  std::string& Replace() {
    pending_ = false;
    return text_;
  }

  Engine& engine_;
  mutable bool pending_ = false;  // the engine holds the text as pieces not yet written here
  mutable std::string text_;
};

// The expression engine with its shared state. One instance serves the whole program; it is not
// re-entrant and must be used from one thread.
class Engine {
 public:
  // Shows a modal message (text, title) and returns when the user has closed it.
  using MessageBox = std::function<void(std::string_view text, std::string_view title)>;

  explicit Engine(MessageBox message_box = {});
  // Its token list and work text refer back to it.
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Evaluates an encoded expression; returns its result text, an error text, the unevaluated rest
  // after an arithmetic failure, or "" after the character check failed (its box told the user).
  // Cost grows linearly with the length of the text.
  std::string Evaluate(std::string_view expression);
  // Evaluate(EncodeFunctions(text)), as the windows evaluate what the user wrote; a text without
  // function names is evaluated as it stands, without being encoded.
  std::string EncodeAndEvaluate(std::string_view text);

  // The steps of an evaluation, public so that tests can drive them one at a time.
  void Tokenize();
  int FindToken(std::string_view text, int start) const;
  void Reduce();
  void SpliceResult(int slot, std::string result);
  void CheckCharacters();
  void CheckBrackets();
  void FindInnermostGroup();

  void SetMessageBox(MessageBox message_box) { message_box_ = std::move(message_box); }

  // Module-level state of the engine, shared by every caller. After an Evaluate, ResultText,
  // Tokens and TokenCount describe the last group it evaluated, as the steps above leave them.
  bool ErrorFlag = false;
  std::string ErrorText;
  WorkTextField WorkText{*this};
  std::string ResultText;
  // Positions count from 1 and are as wide as the text: an expression of any length evaluates.
  std::size_t OpenPos = 0;   // position of the innermost group's "(", 0 when none
  std::size_t ClosePos = 0;  // position of the first ")", 0 when none
  TokenList Tokens{*this};
  int TokenCount = 0;

 private:
  // Evaluate's own token list: what Tokens would hold, as positions into group_ and numbers
  // instead of strings, so that a group costs no allocation and no number is written out and
  // read back as text. The slots are linked in their order, so that removing the neighbours an
  // operator consumed moves nothing.
  enum class SlotText : std::uint8_t {
    kDigits,       // the group's characters at [begin, begin + length), after an optional sign
    kOperator,     // the operator character op
    kEmpty,        // the empty end token
    kNumber,       // NumberText(number), a result of an operator
    kPlainNumber,  // PlainNumberText(number), a result of the square
    kFixed,        // NumberText(fixed), a group's sum
    kGroupResult,  // the sign, then NumberText(fixed) of a group's result, fixed not negative
  };
  struct Slot {
    std::int16_t kind = 0;  // as Token::Kind
    SlotText text = SlotText::kEmpty;
    char op = 0;
    char sign = 0;          // '+', '-' or none, in front of the digits
    char term = 0;          // the "+" or "-" token before the slot, adding or subtracting its term
    std::uint8_t next = 0;  // the slot after this one in the list, 0 at its end
    std::uint8_t before = 0;  // the slot before it, 0 at its start (always slot 1)
    double value = 0;         // what LeadingNumber reads from the slot's text
    double number = 0;        // for kNumber and kPlainNumber
    Fixed fixed;              // for kFixed
    std::size_t begin = 0;
    std::size_t length = 0;
  };
  // How the last group of an Evaluate ended, which decides what Tokens and ResultText show.
  enum class GroupEnd : std::uint8_t { kNone, kTokenizeError, kUnevaluated, kDivision, kResult };

  // One group as the direct route reads it: the tokenizer's slot and sign rules, the finished
  // terms, and the term being read as its chains of powers, quotients and products.
  struct DirectGroup {
    double power = 0;        // the power chain being read
    double quotient = 0;     // the quotient chain before it, when a "/" waits for it
    double product = 0;      // the product chain before that, when a "*" waits for it
    double last_result = 0;  // what the term's latest operator gave, before it was read back
    // Each chain's value rounded to ten-thousandths, when that is known without rounding.
    std::int64_t power_count = 0;
    std::int64_t quotient_count = 0;
    std::int64_t product_count = 0;
    std::int64_t total = 0;  // the finished terms in ten-thousandths, each rounded
    int slot_count = 0;      // the slots the finished terms and their signs leave in the group
    int raw_slot = 1;        // Tokenize's raw slot for the next character
    int sign_count = 0;      // the signs read since the last operand, a subtraction's included
    char sign = 0;           // the number's own signs read so far, combined
    char term_sign = 0;      // the "+" or "-" that adds or subtracts the term, none for the first
    std::uint32_t empty_inside = 0;  // while it waits: the empty groups open inside it
    bool power_waits = false;
    bool quotient_waits = false;
    bool product_waits = false;
    bool applied = false;  // an operator of the current term has been applied
  };
  // A slot of the outermost group as it ends up: a number as written in the expression
  // (kDigits), a group's result in its place (kGroupResult), an operator's result (kNumber), or
  // the sign that adds or subtracts the term after it (kOperator, the sign in `sign`).
  struct DirectTerm {
    SlotText text = SlotText::kDigits;
    char sign = 0;
    std::size_t begin = 0;
    std::size_t length = 0;
    double value = 0;
    Fixed fixed;
  };
  // A group of the outermost one, from its "(" to its ")" in the expression, and its result.
  struct DirectResult {
    std::size_t open = 0;
    std::size_t close = 0;
    Fixed result;
  };

  void Fail(std::string_view error_text);
  // Evaluate's two routes: the direct one, which returns false for a text it leaves to the
  // general one, and the general one, for any text.
  bool EvaluateDirect(std::string_view expression);
  std::string EvaluateGeneral(std::string_view expression);
  bool DirectNumber(DirectGroup& group, double value, std::int64_t count);
  bool DirectSign(DirectGroup& group, char op);
  bool DirectOperator(DirectGroup& group, char op, bool outermost);
  bool DirectPower(DirectGroup& group);
  bool DirectQuotient(DirectGroup& group);
  bool DirectEndTerm(DirectGroup& group, bool outermost);
  bool DirectFinish(DirectGroup& group, bool outermost, Fixed& result);
  bool EvaluateGroup(std::string_view group);
  bool TokenizeGroup();
  void ReduceGroup();
  // Writes ResultText from the slots of the last group, whose text is `group`, and leaves Tokens
  // to be written from them when read; `group` must stay unchanged until then.
  void ShowLastGroup(std::string_view group);
  // Writes the texts ShowLastGroup left pending into Tokens.
  void WriteTokens();
  // Writes the slots the direct route's last text leaves, when Tokens are first read: most
  // evaluations are never asked for their tokens, and filling every slot cost a tenth of a
  // short text's evaluation.
  void WriteDirectSlots();
  // The buffer the direct route writes its terms into; the other one holds the terms of its last
  // text, which pending slots are written from even while a later text is tried and refused.
  std::array<DirectTerm, kTokenSlots + 1>& WritingTerms() { return direct_terms_[direct_writing_]; }
  // Writes the direct route's last text into WorkText, every outermost group replaced by its
  // result.
  void WriteWorkText();
  friend class TokenList;
  friend class WorkTextField;

  MessageBox message_box_;
  std::array<Token, kTokenSlots + 1> raw_tokens_{};  // Tokenize's scratch list
  std::string done_;                                 // Evaluate's text before its position
  std::vector<std::size_t> open_positions_;          // the "(" still open in done_

  std::string group_;  // the group being evaluated, which slots_ point into
  std::array<Slot, kTokenSlots + 1> slots_{};
  int slot_count_ = 0;
  unsigned passes_ = 0;  // which operator passes the group needs, one bit per pass
  GroupEnd group_end_ = GroupEnd::kNone;
  char result_[24] = {};  // the last group's result text
  std::size_t result_length_ = 0;
  int dirty_tokens_ = kTokenSlots;  // Tokens past this slot are known to be free
  // What Tokens are to be written from while they are pending: the group's text, and whether
  // its first slot shows result_.
  std::string_view token_group_;
  bool token_result_ = false;
  std::string direct_text_;   // the direct route's last expression, which token_group_ views
  std::string direct_input_;  // the expression the direct route reads, copied
  std::vector<DirectGroup> direct_groups_;  // the groups waiting around the one being read
  std::array<std::array<DirectTerm, kTokenSlots + 1>, 2> direct_terms_{};
  std::size_t direct_writing_ = 0;  // which of direct_terms_ the direct route writes
  bool direct_slots_pending_ = false;  // slots_ are still to be written from the other one
  Fixed direct_result_;                // the direct route's last result, its first slot
  // The outermost group's groups, which pending WorkText is written from with direct_text_; it
  // has fewer of them than slots, as an operator stands between each two.
  std::array<DirectResult, kTokenSlots> direct_results_{};
  int direct_result_count_ = 0;
};

}  // namespace calvex
