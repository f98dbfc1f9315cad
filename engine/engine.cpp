// The expression engine: checks an encoded expression, evaluates its bracket groups from the
// innermost out, and reduces each bracket-free group with eleven operator passes in a fixed order.
// Everything stays text: a group's result is spliced back as characters and read again.

#include "engine/engine.h"

#include <algorithm>
#include <array>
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

bool In(const CharTable& table, char c) { return table[static_cast<unsigned char>(c)]; }

bool IsSign(const Token& token) { return token.Text == "+" || token.Text == "-"; }

void Clear(Token& token) {
  token.Kind = kFree;
  if (!token.Text.empty()) token.Text.clear();
}

// The operator passes in their fixed order: all powers before all divisions, all divisions
// before all multiplications, and so on. Addition and subtraction have no pass: Tokenize has
// folded them into the signs of the numbers, which the final sum adds up.
constexpr std::array<char, 11> kPassOrder = {'^', '/', '*', 'R', 'S', 'C', 'G', 'P', 'N', 'F', 'Q'};

// What one operator makes of its neighbours' values: the result text, or nothing on an
// arithmetic failure (an operand or result beyond the range of a double, or an argument outside
// the operator's domain). Division by zero is handled by the caller, before this.
std::optional<std::string> Apply(char op, double left, double right) {
  if (!std::isfinite(left) || !std::isfinite(right)) return std::nullopt;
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
      if (left < 0) return std::nullopt;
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
      if (!std::isfinite(value)) return std::nullopt;
      return PlainNumberText(value);
    }
    default:
      return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return NumberText(value);
}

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

  // Phase 2: fold every "+" and "-" into the sign of the number after it, so that a sign binds
  // tighter than any operator and subtraction becomes the addition of a negative number. A slot
  // past p reads as free.
  static const Token kFreeSlot{};
  const auto raw = [&](int j) -> const Token& { return j <= p ? raw_tokens_[j] : kFreeSlot; };
  int count = 0;
  const auto sign_error = [&] {
    TokenCount = count;
    Fail(kErrSign);
  };
  for (int j = 1; j <= p;) {
    Token& slot = raw_tokens_[j];
    const Token& next = raw(j + 1);
    if (j == 1 && slot.Kind == kOperator && slot.Text != "-") return sign_error();
    Token& out = Tokens[count + 1];
    if (!IsSign(slot)) {
      out.Kind = slot.Kind == kNumber ? kNumber : kOperator;
      out.Text.swap(slot.Text);
      j += 1;
    } else if (next.Kind == kNumber) {
      out.Kind = kNumber;
      out.Text = slot.Text;
      out.Text += next.Text;
      j += 2;
    } else if (IsSign(next) && raw(j + 2).Kind == kNumber) {
      // Two signs combine into one ("--" is "+", "-+" is "-") only in front of a number.
      out.Kind = kNumber;
      out.Text = slot.Text == next.Text ? "" : "-";
      out.Text += raw(j + 2).Text;
      j += 3;
    } else {
      // A sign without a number after it: «5-», «5-*3», and two signs followed by anything but
      // a number, «5---3» or «5--».
      return sign_error();
    }
    ++count;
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

  // What remains are numbers (and perhaps the empty end token, worth 0): add them up exactly in
  // fixed point. The total is written out and read back once more, as every result is.
  if (TokenCount > 1) {
    Fixed total;
    for (int s = 1; s <= std::min(TokenCount, kTokenSlots); ++s) {
      const auto term = TryCurrencyRound(LeadingNumber(Tokens[s].Text));
      const auto sum = term ? TryFixedAdd(total, *term) : std::nullopt;
      if (!sum) return;
      total = *sum;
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
  const bool left_only = Tokens[slot].Text == "R" || Tokens[slot].Text == "Q";
  const int first = slot > 1 ? slot - 1 : slot;
  const int last = std::min(left_only ? slot : slot + 1, count);
  const int removed = last - first;
  Tokens[first].Text = std::move(result);
  for (int s = first + 1; s + removed <= count; ++s) std::swap(Tokens[s], Tokens[s + removed]);
  for (int s = count - removed + 1; s <= count; ++s) Clear(Tokens[s]);
  TokenCount = count - removed;
}

void Engine::CheckCharacters() {
  for (const char c : WorkText) {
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
  for (const char c : WorkText) {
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
  OpenPos = 0;
  ClosePos = 0;
  for (std::size_t i = 0; i < WorkText.size(); ++i) {
    if (WorkText[i] == '(') {
      OpenPos = i + 1;
    } else if (WorkText[i] == ')') {
      ClosePos = i + 1;
      break;
    }
  }
  if (OpenPos == 0) {
    ResultText = WorkText;
  } else if (ClosePos > OpenPos) {
    ResultText = WorkText.substr(OpenPos, ClosePos - OpenPos - 1);
  } else {
    // Only reachable on a text the bracket check would refuse: take the rest after the "(".
    ResultText = WorkText.substr(OpenPos);
  }
}

std::string Engine::Evaluate(std::string_view expression) {
  ErrorFlag = false;
  WorkText = StripSpaces(expression);
  // Upper-case ASCII only: the process locale must not decide which bytes count as letters.
  for (char& c : WorkText) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (WorkText.empty()) return std::string(kErrEmpty);

  // After a refused character the box has told the user; the result is the empty text, never
  // the text of some earlier, unrelated failure.
  CheckCharacters();
  if (ErrorFlag) return {};
  CheckBrackets();
  if (ErrorFlag) return ErrorText;

  // Text left unevaluated by an arithmetic failure goes back into the expression and is read
  // again by every group around it. The characters read are bounded to a fixed allowance plus 64
  // times the length of the expression, which ordinary texts never come near (without failures
  // they need at most about 12 times their length); a long unevaluated text nested very deep
  // ends the evaluation with "*ERR-LONG" rather than taking time that grows with the square of
  // its length.
  constexpr std::size_t kReadAllowance = std::size_t{1} << 24;
  constexpr std::size_t kReadsPerCharacter = 64;
  std::size_t read_allowance = kReadAllowance + kReadsPerCharacter * WorkText.size();
  const auto evaluate_group = [&](std::string_view group) {
    if (group.size() > read_allowance) {
      Fail(kErrTooLong);
      return false;
    }
    read_allowance -= group.size();
    ResultText.assign(group);
    Tokenize();
    if (ErrorFlag) return false;
    Reduce();
    return !ErrorFlag;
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
  for (std::size_t i = 0; i < WorkText.size();) {
    const std::size_t bracket = std::min(WorkText.find_first_of("()", i), WorkText.size());
    done.append(WorkText, i, bracket - i);
    i = bracket;
    if (i == WorkText.size()) break;
    if (WorkText[i] == '(') {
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
      done.append(WorkText, i);
      WorkText.swap(done);
      return ErrorText;
    }
    // A result joins the characters around it: «2(3)» reads on as «23», «3(0-2)» as «3-2».
    done.resize(open);
    done += ResultText;
    ++i;
  }
  OpenPos = 0;
  ClosePos = 0;
  WorkText.swap(done);
  if (!evaluate_group(WorkText)) return ErrorText;
  return ResultText;
}

void Engine::Fail(std::string_view error_text) {
  ErrorFlag = true;
  ErrorText = error_text;
}

}  // namespace calvex
