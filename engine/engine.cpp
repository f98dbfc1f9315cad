// The expression engine: checks an encoded expression, evaluates its bracket groups from the
// innermost out, and reduces each bracket-free group with eleven operator passes in a fixed order.
// Everything stays text: a group's result is spliced back as characters and read again. Most
// texts take the direct route (direct.cpp), which reaches the same outcome in one pass without
// writing the results out; this file is the general route that every other text takes.

#include "engine/engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/number_text_internal.h"

namespace calvex {
namespace {

constexpr std::int16_t kFree = 0;
constexpr std::int16_t kNumber = 1;
constexpr std::int16_t kOperator = 2;

using CharTable = std::array<bool, 256>;

constexpr CharTable MakeTable(std::string_view chars) {
  CharTable table{};
  for (const char c : chars) table[static_cast<unsigned char>(c)] = true;
  return table;
}

constexpr CharTable kAlphabet = MakeTable(EngineAlphabet);
constexpr CharTable kNumberChars = MakeTable("0123456789.");
constexpr CharTable kOperatorChars = MakeTable("+-/*^RSCGPNFQ");

constexpr bool In(const CharTable& table, char c) { return table[static_cast<unsigned char>(c)]; }

// How Evaluate's first pass treats a byte: most are engine characters to copy as they are.
enum class CharClass : std::uint8_t { kPlain, kBlank, kOpen, kClose, kOther };

constexpr std::array<CharClass, 256> MakeCharClasses() {
  std::array<CharClass, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    classes[c] = In(kAlphabet, static_cast<char>(c)) ? CharClass::kPlain : CharClass::kOther;
  }
  classes['('] = CharClass::kOpen;
  classes[')'] = CharClass::kClose;
  classes[' '] = CharClass::kBlank;
  return classes;
}
constexpr std::array<CharClass, 256> kCharClasses = MakeCharClasses();

bool IsSign(const Token& token) { return token.Text == "+" || token.Text == "-"; }

void Clear(Token& token) {
  token.Kind = kFree;
  if (!token.Text.empty()) token.Text.clear();
}

// The operator passes in their fixed order. A function applies to its own argument before
// anything else reads it, so the six function letters go first («2*SIN(30)» is 1, «SIN(30)^2»
// .25); the square root and the square apply to the number written right before them, so they
// come next, the root first («2*9R» is 6, «2^3SQ» 512); then all powers, all divisions and all
// multiplications, each from the left. Addition and subtraction have no pass: the final sum adds
// up the terms, each with the sign that stands before it.
constexpr std::array<char, 11> kPassOrder = {'S', 'C', 'G', 'P', 'N', 'F', 'R', 'Q', '^', '/', '*'};

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// What one operator makes of its neighbours' values: the result, or NaN on an arithmetic failure
// (an operand or result beyond the range of a double, or an argument outside the operator's
// domain); every result is finite. A function's left neighbour is its placeholder: only its sign
// counts, so «-SIN(30)» is -.5. Division by zero is handled by the caller, before this. The
// result goes into the group as NumberText(value), for the square as PlainNumberText(value). A
// plain double comes back in a register, where an optional one would make the caller wait for
// its memory.
bool IsFunction(char op) {
  return op == 'S' || op == 'C' || op == 'G' || op == 'P' || op == 'N' || op == 'F';
}

double ApplyValue(char op, double left, double right) {
  if (!std::isfinite(left) || !std::isfinite(right)) return kNoValue;
  double value = 0;
  switch (op) {
    case '^':
      value = std::pow(left, right);
      break;
    case '/':
      value = left / right;
      break;
    case '*':
      value = left * right;
      break;
    case 'R':
      if (left < 0) return kNoValue;
      value = std::sqrt(left);
      break;
    case 'S':
      value = std::sin(right / DegreesPerRadian);
      break;
    case 'C':
      value = std::cos(right / DegreesPerRadian);
      break;
    case 'G':
      value = std::tan(right / DegreesPerRadian);
      break;
    case 'P':
      value = ArcCos(right) * DegreesPerRadian;
      break;
    case 'N':
      value = ArcSin(right) * DegreesPerRadian;
      break;
    case 'F':
      value = std::atan(right) * DegreesPerRadian;
      break;
    case 'Q': {
      // The square is taken of the number as its text shows it, to 15 significant digits.
      const double shown = RoundTo15Digits(left);
      value = shown * shown;
      break;
    }
    default:
      return kNoValue;
  }
  if (!std::isfinite(value)) return kNoValue;
  return IsFunction(op) && std::signbit(left) ? -value : value;
}

// The text form of ApplyValue, as Reduce splices it.
std::optional<std::string> Apply(char op, double left, double right) {
  const double value = ApplyValue(op, left, right);
  if (std::isnan(value)) return std::nullopt;
  return op == 'Q' ? PlainNumberText(value) : NumberText(value);
}

// "R" and "Q" read only their left neighbour and consume only that one.
bool IsLeftOnly(char op) { return op == 'R' || op == 'Q'; }

// The bit of an operator's pass in Engine::passes_, 0 for a character without a pass.
constexpr std::array<unsigned, 256> MakePassBits() {
  std::array<unsigned, 256> bits{};
  for (std::size_t pass = 0; pass < kPassOrder.size(); ++pass) {
    bits[static_cast<unsigned char>(kPassOrder[pass])] = 1u << pass;
  }
  return bits;
}
constexpr std::array<unsigned, 256> kPassBits = MakePassBits();

}  // namespace

double ArcSin(double x) {
  if (!(std::abs(x) < 1)) return std::numeric_limits<double>::quiet_NaN();
  return std::atan(x / std::sqrt(1 - x * x));
}

double ArcCos(double x) {
  if (!(std::abs(x) < 1)) return std::numeric_limits<double>::quiet_NaN();
  return std::atan(-x / std::sqrt(1 - x * x)) + 2 * std::atan(1.0);
}

std::string StripSpaces(std::string_view text) {
  // Removing every blank also removes the ones at both ends.
  std::string stripped;
  stripped.reserve(text.size());
  for (const char c : text) {
    if (c != ' ') stripped += c;
  }
  return stripped;
}

Engine::Engine(MessageBox message_box) : message_box_(std::move(message_box)) {}

void Engine::Tokenize() {
  dirty_tokens_ = kTokenSlots;
  for (int s = 1; s <= kTokenSlots; ++s) {
    Clear(Tokens[s]);
    Clear(raw_tokens_[s]);
  }
  TokenCount = 1;

  // Phase 1: numbers and operator characters into raw slots; consecutive number characters build
  // one number, any other character is skipped. Slot p is where the next character goes; it is
  // also the free end slot when the group ends with an operator. A group needing a slot beyond
  // the list ends the evaluation with its own error rather than writing past the list.
  int p = 1;
  for (const char c : ResultText) {
    if (In(kNumberChars, c)) {
      raw_tokens_[p].Kind = kNumber;
      raw_tokens_[p].Text += c;
    } else if (In(kOperatorChars, c)) {
      if (raw_tokens_[p].Kind != kFree) ++p;
      if (p > kTokenSlots) return Fail(kErrTooLong);
      raw_tokens_[p].Kind = kOperator;
      raw_tokens_[p].Text = c;
      if (++p > kTokenSlots) return Fail(kErrTooLong);
    }
  }

  // Phase 2: signs. A "+" or "-" right after an operand (a number, or a root or square after
  // it) adds or subtracts the term that follows: it becomes an operator token of its own, which
  // no pass reads and the final sum applies to the term's value, so «10-3^2» is 10 - 9. Any
  // other sign, at the start of the group or after an operator, belongs to the number after it,
  // so «-2^2» is 4 and «2*-3» is 2 times -3; two such signs combine in front of a number. After a
  // subtraction one more sign may stand, the number's own: «10--3^2» is 10 - 9. A slot past p
  // reads as free.
  static const Token kFreeSlot{};
  const auto raw = [&](int j) -> const Token& { return j <= p ? raw_tokens_[j] : kFreeSlot; };
  int count = 0;
  const auto sign_error = [&] {
    TokenCount = count;
    Fail(kErrSign);
  };
  const auto append = [&](std::int16_t kind, std::string text) {
    Token& out = Tokens[++count];
    out.Kind = kind;
    out.Text = std::move(text);
  };
  bool after_operand = false;
  for (int j = 1; j <= p;) {
    Token& slot = raw_tokens_[j];
    const Token& next = raw(j + 1);
    if (j == 1 && slot.Kind == kOperator && slot.Text != "-") return sign_error();
    if (!IsSign(slot)) {
      after_operand = slot.Kind == kNumber || slot.Text == "R" || slot.Text == "Q";
      Token& out = Tokens[++count];
      out.Kind = slot.Kind == kNumber ? kNumber : kOperator;
      out.Text.swap(slot.Text);
      j += 1;
      continue;
    }
    if (after_operand) {
      if (next.Kind == kNumber) {
        append(kOperator, slot.Text);
        append(kNumber, next.Text);
        j += 2;
      } else if (IsSign(next) && raw(j + 2).Kind == kNumber) {
        append(kOperator, slot.Text);
        append(kNumber, next.Text + raw(j + 2).Text);
        j += 3;
      } else {
        return sign_error();
      }
    } else if (next.Kind == kNumber) {
      append(kNumber, slot.Text + next.Text);
      j += 2;
    } else if (IsSign(next) && raw(j + 2).Kind == kNumber) {
      // Two signs combine into one ("--" is "+", "-+" is "-") only in front of a number.
      append(kNumber, (slot.Text == next.Text ? "" : "-") + raw(j + 2).Text);
      j += 3;
    } else {
      // A sign without a number after it: «5-», «5-*3», and two signs followed by anything but
      // a number, «5---3» or «5--».
      return sign_error();
    }
    after_operand = true;
  }
  TokenCount = count;
}

int Engine::FindToken(std::string_view text, int start) const {
  const int count = std::min(TokenCount, kTokenSlots);
  for (int s = std::max(start, 1); s <= count; ++s) {
    if (Tokens[s].Text == text) return s;
  }
  return 0;
}

void Engine::Reduce() {
  const auto text_at = [&](int s) -> std::string_view {
    return s >= 1 && s <= std::min(TokenCount, kTokenSlots) ? Tokens[s].Text : std::string_view{};
  };
  for (const char op : kPassOrder) {
    const std::string_view op_text(&op, 1);
    for (int s = FindToken(op_text, 1); s != 0; s = FindToken(op_text, 1)) {
      const double left = LeadingNumber(text_at(s - 1));
      const double right = LeadingNumber(text_at(s + 1));
      if (op == '/' && right == 0) {
        ErrorFlag = true;
        ErrorText = kErrDivision;
        return;
      }
      // Any other arithmetic failure leaves ResultText as the group's own text: the caller puts
      // the group back unevaluated and goes on.
      auto result = Apply(op, left, right);
      if (!result) return;
      SpliceResult(s, std::move(*result));
    }
  }

  // What remains are the terms (and perhaps the empty end token, worth 0), each after the sign
  // that adds or subtracts it: add them up exactly in fixed point. The total is written out and
  // read back once more, as every result is.
  if (TokenCount > 1) {
    Fixed total;
    bool subtract = false;
    for (int s = 1; s <= std::min(TokenCount, kTokenSlots); ++s) {
      if (IsSign(Tokens[s])) {
        subtract = Tokens[s].Text == "-";
        continue;
      }
      const auto term = TryCurrencyRound(LeadingNumber(Tokens[s].Text));
      const auto sum = !term      ? std::nullopt
                       : subtract ? TryFixedSubtract(total, *term)
                                  : TryFixedAdd(total, *term);
      if (!sum) return;
      total = *sum;
      subtract = false;
    }
    Tokens[1].Text = NumberText(total);
  }
  const auto rounded = TryCurrencyRound(LeadingNumber(Tokens[1].Text));
  if (!rounded) return;
  Tokens[1].Text = NumberText(*rounded);
  ResultText = Tokens[1].Text;
}

void Engine::SpliceResult(int slot, std::string result) {
  const int count = std::min(TokenCount, kTokenSlots);
  if (slot < 1 || slot > count) return;
  // "R" and "Q" read only their left neighbour and consume only that one: whatever follows them
  // stays in the group, so «9R+1» is 4. Every other operator takes its left neighbour, itself and
  // its right neighbour, whichever of the two it reads.
  const bool left_only = Tokens[slot].Text.size() == 1 && IsLeftOnly(Tokens[slot].Text[0]);
  const int first = slot > 1 ? slot - 1 : slot;
  const int last = std::min(left_only ? slot : slot + 1, count);
  const int removed = last - first;
  Tokens[first].Text = std::move(result);
  for (int s = first + 1; s + removed <= count; ++s) std::swap(Tokens[s], Tokens[s + removed]);
  for (int s = count - removed + 1; s <= count; ++s) Clear(Tokens[s]);
  TokenCount = count - removed;
}

void Engine::CheckCharacters() {
  for (const char c : *WorkText) {
    if (!In(kAlphabet, c)) {
      // At most one box per evaluation: checking stops at the first stranger.
      ErrorFlag = true;
      if (message_box_) message_box_(kInvalidCharacterText, kInvalidCharacterTitle);
      return;
    }
  }
}

void Engine::CheckBrackets() {
  std::size_t opened = 0;
  std::size_t closed = 0;
  for (const char c : *WorkText) {
    if (c == '(') {
      ++opened;
    } else if (c == ')') {
      if (closed >= opened) return Fail(kErrMissingOpen);
      ++closed;
    }
  }
  if (opened != closed) Fail(kErrMissingClose);
}

void Engine::FindInnermostGroup() {
  const std::string& work = *WorkText;
  OpenPos = 0;
  ClosePos = 0;
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (work[i] == '(') {
      OpenPos = i + 1;
    } else if (work[i] == ')') {
      ClosePos = i + 1;
      break;
    }
  }
  if (OpenPos == 0) {
    ResultText = work;
  } else if (ClosePos > OpenPos) {
    ResultText = work.substr(OpenPos, ClosePos - OpenPos - 1);
  } else {
    // Only reachable on a text the bracket check would refuse: take the rest after the "(".
    ResultText = work.substr(OpenPos);
  }
}

std::string Engine::Evaluate(std::string_view expression) {
  ErrorFlag = false;
  group_end_ = GroupEnd::kNone;
  if (EvaluateDirect(expression)) return ResultText;
  return EvaluateGeneral(expression);
}

std::string Engine::EvaluateGeneral(std::string_view expression) {
  // The text is written into WorkText in place; a text that lies inside WorkText is copied first.
  const auto* work_begin = WorkText.text_.data();
  if (expression.data() >= work_begin &&
      expression.data() < work_begin + WorkText.text_.capacity()) {
    return EvaluateGeneral(std::string(expression));
  }

  // One pass drops the blanks, upper-cases, checks the characters and counts the brackets.
  // Upper-case ASCII only: the process locale must not decide which bytes count as letters.
  std::string& work = WorkText.Replace();
  work.resize(expression.size());
  char* out = work.data();
  bool stranger = false;
  std::size_t opened = 0;
  std::size_t closed = 0;
  bool close_before_open = false;
  for (const char raw : expression) {
    const CharClass kind = kCharClasses[static_cast<unsigned char>(raw)];
    if (kind == CharClass::kPlain) {
      *out++ = raw;
      continue;
    }
    switch (kind) {
      case CharClass::kBlank:
        break;
      case CharClass::kOpen:
        *out++ = raw;
        ++opened;
        break;
      case CharClass::kClose:
        *out++ = raw;
        close_before_open |= closed >= opened;
        ++closed;
        break;
      default: {
        const char c = raw >= 'a' && raw <= 'z' ? static_cast<char>(raw - 'a' + 'A') : raw;
        *out++ = c;
        stranger |= !In(kAlphabet, c);
      }
    }
  }
  work.resize(static_cast<std::size_t>(out - work.data()));
  if (work.empty()) return std::string(kErrEmpty);

  // After a refused character the box has told the user; the result is the empty text, never
  // the text of some earlier, unrelated failure. At most one box per evaluation.
  if (stranger) {
    ErrorFlag = true;
    if (message_box_) message_box_(kInvalidCharacterText, kInvalidCharacterTitle);
    return {};
  }
  if (close_before_open) {
    Fail(kErrMissingOpen);
    return ErrorText;
  }
  if (opened != closed) {
    Fail(kErrMissingClose);
    return ErrorText;
  }

  // Text left unevaluated by an arithmetic failure goes back into the expression and is read
  // again by every group around it. The characters read are bounded to a fixed allowance plus 64
  // times the length of the expression, which ordinary texts never come near (without failures
  // they need at most about 12 times their length); a long unevaluated text nested very deep
  // ends the evaluation with "*ERR-LONG" rather than taking time that grows with the square of
  // its length.
  constexpr std::size_t kReadAllowance = std::size_t{1} << 24;
  constexpr std::size_t kReadsPerCharacter = 64;
  std::size_t read_allowance = kReadAllowance + kReadsPerCharacter * work.size();
  const auto evaluate_group = [&](std::string_view group) {
    if (group.size() > read_allowance) {
      Fail(kErrTooLong);
      return false;
    }
    read_allowance -= group.size();
    return EvaluateGroup(group);
  };
  const auto finish = [&](const std::string& result) {
    ShowLastGroup(group_);
    return result;
  };

  // The innermost group is always the last "(" before the first ")", so the groups are evaluated
  // in the order in which their ")" appear. One pass from left to right does it: `done` holds the
  // text before the current position with every group met so far already replaced by its result,
  // exactly as repeated splicing would leave it, and `open_positions_` the "(" still open in it.
  // Each ")" evaluates the text after the last open "(" and splices the result in its place. The
  // cost is linear in the length of the text, however many groups it has.
  std::string& done = done_;
  done.clear();
  open_positions_.clear();
  const char* const text = work.data();
  const std::size_t size = work.size();
  for (std::size_t i = 0; i < size;) {
    std::size_t bracket = i;
    while (bracket < size && text[bracket] != '(' && text[bracket] != ')') ++bracket;
    done.append(text + i, bracket - i);
    i = bracket;
    if (i == size) break;
    if (text[i] == '(') {
      open_positions_.push_back(done.size());
      done += '(';
      ++i;
      continue;
    }
    const std::size_t open = open_positions_.back();
    open_positions_.pop_back();
    // The positions the whole text would have at this turn: `done` is its part before the ")".
    OpenPos = open + 1;
    ClosePos = done.size() + 1;
    if (!evaluate_group(std::string_view(done).substr(open + 1))) {
      done.append(work, i);
      work.swap(done);
      return finish(ErrorText);
    }
    // A result joins the characters around it: «2(3)» reads on as «23», «3(0-2)» as «3-2».
    done.resize(open);
    if (group_end_ == GroupEnd::kResult) {
      done.append(result_, result_length_);
    } else {
      done += group_;
    }
    ++i;
  }
  OpenPos = 0;
  ClosePos = 0;
  work.swap(done);
  if (!evaluate_group(work)) return finish(ErrorText);
  ShowLastGroup(group_);
  return ResultText;
}

bool Engine::EvaluateGroup(std::string_view group) {
  // The group's slots and text replace the last ones, which pending Tokens would be written
  // from: this evaluation's own last group or its refusal replaces them as well.
  Tokens.pending_ = false;
  direct_slots_pending_ = false;
  group_.assign(group);
  if (!TokenizeGroup()) {
    // A refused group ends the evaluation: the steps' own Tokenize reports the failure and
    // leaves Tokens as they show it.
    group_end_ = GroupEnd::kTokenizeError;
    ResultText = group_;
    Tokenize();
    return false;
  }
  ReduceGroup();
  return !ErrorFlag;
}

bool Engine::TokenizeGroup() {
  // Tokenize's two phases in one pass: runs of number characters and operator characters are
  // counted as Tokenize's raw slots (for the same limit), a sign after an operand is a token of
  // its own that the slot after it carries (so that the passes need not step over it), and every
  // other "+" and "-" waits for the number it belongs to. Inside Evaluate a
  // group holds nothing else, so a run is one stretch of the text. A group that Tokenize refuses
  // returns false at once: Tokenize itself then tells which of its errors it is.
  const char* const text = group_.data();
  const std::size_t size = group_.size();
  int p = 1;                   // Tokenize's raw slot for the next character
  bool slot_used = false;      // whether raw slot p holds a number run
  bool first = true;           // whether nothing has been read yet
  bool after_operand = false;  // whether a number, or a root or square, was read last
  char signs[2];
  int sign_count = 0;  // signs read since the last number, a subtraction's included
  int own_count = 0;   // those of them that belong to the number
  char term = 0;       // the subtraction or addition read since the last number
  int count = 0;       // slots
  int tokens = 0;      // tokens, the subtractions' and additions' among them
  unsigned passes = 0;
  for (std::size_t i = 0; i < size;) {
    const char c = text[i];
    if (In(kNumberChars, c)) {
      const NumberRun run = ReadShortRun(text + i, text + size);
      const auto end = static_cast<std::size_t>(run.end - text);
      const double value =
          run.value ? *run.value : LeadingNumber(std::string_view(text + i, end - i));
      // Two signs combine into one ("--" is "+", "-+" is "-") only in front of a number.
      char sign = 0;
      if (own_count == 1) sign = signs[0];
      if (own_count == 2) sign = signs[0] == signs[1] ? 0 : '-';
      Slot& out = slots_[++count];
      ++tokens;
      out.kind = kNumber;
      out.text = SlotText::kDigits;
      out.sign = sign;
      out.term = term;
      term = 0;
      out.begin = i;
      out.length = end - i;
      out.value = sign == '-' && run.any_digit ? -value : value;
      sign_count = 0;
      own_count = 0;
      slot_used = true;
      first = false;
      after_operand = true;
      i = end;
      continue;
    }
    ++i;
    if (slot_used) ++p;
    if (p > kTokenSlots || ++p > kTokenSlots) return false;
    slot_used = false;
    // A group may start with "-" only; a third sign, or a sign before another operator or the
    // end, has no number to belong to: «+5», «5---3», «5-*3», «5-».
    if (first && c != '-') return false;
    first = false;
    const bool operand_before = after_operand;
    after_operand = c == 'R' || c == 'Q';
    if (c == '+' || c == '-') {
      if (sign_count == 2) return false;
      ++sign_count;
      if (operand_before) {
        // A subtraction or an addition, which the sum applies to the term.
        term = c;
        ++tokens;
      } else {
        signs[own_count++] = c;
      }
      continue;
    }
    if (sign_count > 0) return false;
    Slot& out = slots_[++count];
    ++tokens;
    out.kind = kOperator;
    out.text = SlotText::kOperator;
    out.op = c;
    out.term = 0;
    out.value = 0;
    passes |= kPassBits[static_cast<unsigned char>(c)];
  }
  if (!slot_used) {
    // An empty group, or one ending with an operator, ends with Tokenize's free slot: an empty
    // operator token.
    if (sign_count > 0) return false;
    Slot& out = slots_[++count];
    ++tokens;
    out.kind = kOperator;
    out.text = SlotText::kEmpty;
    out.term = 0;
    out.value = 0;
  }
  for (int s = 1; s <= count; ++s) {
    slots_[s].before = static_cast<std::uint8_t>(s - 1);
    slots_[s].next = static_cast<std::uint8_t>(s + 1);
  }
  slots_[count].next = 0;
  slot_count_ = tokens;
  passes_ = passes;
  return true;
}

void Engine::ReduceGroup() {
  int count = slot_count_;
  // TokenizeGroup linked the slots in order; a missing neighbour reads as 0, and slot 0 stands
  // for it.
  slots_[0].value = 0;
  const auto unevaluated = [&] {
    slot_count_ = count;
    group_end_ = GroupEnd::kUnevaluated;
  };
  for (unsigned passes = passes_; passes != 0; passes &= passes - 1) {
    const char op = kPassOrder[static_cast<std::size_t>(std::countr_zero(passes))];
    // Everything before the operator just applied is a number or another operator, so the
    // search for the next one goes on from there.
    int s = 1;
    while (true) {
      while (s != 0 && !(slots_[s].text == SlotText::kOperator && slots_[s].op == op)) {
        s = slots_[s].next;
      }
      if (s == 0) break;
      Slot& at = slots_[s];
      const double left = slots_[at.before].value;
      const double right = slots_[at.next].value;
      if (op == '/' && right == 0) {
        slot_count_ = count;
        group_end_ = GroupEnd::kDivision;
        Fail(kErrDivision);
        return;
      }
      const double result = ApplyValue(op, left, right);
      if (std::isnan(result)) return unevaluated();
      // The operator's slot, its left neighbour and (unless it reads only that one) its right
      // neighbour become one slot, the leftmost of them.
      const int first = at.before != 0 ? at.before : s;
      const int last = IsLeftOnly(op) || at.next == 0 ? s : at.next;
      Slot& target = slots_[first];
      for (int t = first; t != last; t = slots_[t].next) --count;
      target.next = slots_[last].next;
      if (target.next != 0) slots_[target.next].before = static_cast<std::uint8_t>(first);
      target.text = op == 'Q' ? SlotText::kPlainNumber : SlotText::kNumber;
      target.number = result;
      target.value = NumberTextValue(result);
      s = target.next;
    }
  }
  slot_count_ = count;

  // What remains are the terms (and perhaps the empty end token, worth 0), each after the sign
  // that adds or subtracts it: add them up exactly in fixed point. The total is written out and
  // read back once more, as every result is.
  Slot& first = slots_[1];
  std::optional<Fixed> rounded;
  if (count > 1) {
    Fixed total;
    for (int s = 1; s != 0; s = slots_[s].next) {
      const Slot& slot = slots_[s];
      const auto term = TryCurrencyRound(slot.value);
      const auto sum = !term              ? std::nullopt
                       : slot.term == '-' ? TryFixedSubtract(total, *term)
                                          : TryFixedAdd(total, *term);
      if (!sum) return unevaluated();
      total = *sum;
    }
    first.text = SlotText::kFixed;
    first.fixed = total;
    // Below 1E+15 ten-thousandths the text of a sum reads back and rounds to the sum itself.
    constexpr std::int64_t kExactSum = 1'000'000'000'000'000;
    rounded = total.ten_thousandths > -kExactSum && total.ten_thousandths < kExactSum
                  ? total
                  : TryCurrencyRound(LeadingNumber(NumberText(total)));
  } else {
    rounded = TryCurrencyRound(first.value);
  }
  if (!rounded) return unevaluated();
  first.text = SlotText::kFixed;
  first.fixed = *rounded;
  result_length_ = WriteFixedText(*rounded, result_);
  group_end_ = GroupEnd::kResult;
}

void Engine::ShowLastGroup(std::string_view group) {
  switch (group_end_) {
    case GroupEnd::kNone:
    case GroupEnd::kTokenizeError:
      return;
    case GroupEnd::kResult:
      ResultText.assign(result_, result_length_);
      break;
    case GroupEnd::kUnevaluated:
    case GroupEnd::kDivision:
      ResultText.assign(group);
      break;
  }
  TokenCount = slot_count_;
  token_group_ = group;
  token_result_ = group_end_ == GroupEnd::kResult;
  Tokens.pending_ = true;
}

void TokenList::Settle() const {
  if (pending_) engine_.WriteTokens();
}

void WorkTextField::Settle() const {
  if (pending_) engine_.WriteWorkText();
}

void Engine::WriteWorkText() {
  WorkText.pending_ = false;
  std::string& text = WorkText.text_;
  text.clear();
  std::size_t copied = 0;
  for (int r = 0; r < direct_result_count_; ++r) {
    const DirectResult& group = direct_results_[static_cast<std::size_t>(r)];
    text.append(direct_text_, copied, group.open - copied);
    char written[kFixedTextCapacity];
    text.append(written, WriteFixedText(group.result, written));
    copied = group.close + 1;
  }
  text.append(direct_text_, copied);
}

void Engine::WriteTokens() {
  Tokens.pending_ = false;
  if (direct_slots_pending_) WriteDirectSlots();
  auto& tokens = Tokens.tokens_;
  int written = 0;
  for (int from = 1; from != 0; from = slots_[from].next) {
    const Slot& slot = slots_[from];
    if (slot.term != 0) {
      Token& sign = tokens[++written];
      sign.Kind = kOperator;
      sign.Text.assign(1, slot.term);
    }
    Token& token = tokens[++written];
    token.Kind = slot.kind;
    switch (slot.text) {
      case SlotText::kDigits:
        token.Text.clear();
        if (slot.sign != 0) token.Text += slot.sign;
        token.Text.append(token_group_, slot.begin, slot.length);
        break;
      case SlotText::kOperator:
        token.Text.assign(1, slot.op);
        break;
      case SlotText::kEmpty:
        token.Text.clear();
        break;
      case SlotText::kNumber:
        token.Text = NumberText(slot.number);
        break;
      case SlotText::kPlainNumber:
        token.Text = PlainNumberText(slot.number);
        break;
      case SlotText::kGroupResult: {
        char written[kFixedTextCapacity];
        token.Text.clear();
        if (slot.sign != 0) token.Text += slot.sign;
        token.Text.append(written, WriteFixedText(slot.fixed, written));
        break;
      }
      case SlotText::kFixed:
        // The first slot: the group's result, or its sum when rounding that failed.
        if (token_result_) {
          token.Text.assign(result_, result_length_);
        } else {
          token.Text = NumberText(slot.fixed);
        }
        break;
    }
  }
  for (int s = slot_count_ + 1; s <= dirty_tokens_; ++s) Clear(tokens[s]);
  dirty_tokens_ = slot_count_;
}

void Engine::Fail(std::string_view error_text) {
  ErrorFlag = true;
  ErrorText = error_text;
}

}  // namespace calvex
