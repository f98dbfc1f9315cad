// Evaluate's direct route: one pass over the text as given, for what most expressions are made
// of (numbers, "+ - * / ^" and brackets), that reaches exactly what the general route reaches by
// splicing each group's result back as text and reading it again, without writing or reading
// any of it.
//
// Why a group can be reduced as its characters arrive: with only these operators, the fixed
// order of the operator passes (every power, then every division, then every multiplication,
// each from the left) makes powers bind tighter than divisions and divisions tighter than
// multiplications, each taken from the left, and signs fold into the numbers, so a term is a
// product of quotients of powers. Every operator reads the same operands and gives the same
// value as in its pass, so the results are the same to the last bit; a failure may come in
// another order, so at the first failure of any kind the route gives up.
//
// It gives up, too, on anything it does not handle: another character (blanks, letters), a
// bracket out of place, a sign the tokenizer refuses, a group of more slots than the token list,
// and a result that would join the digits next to it («2(3)» reads as «23»). Evaluate then takes
// its general route from the start; nothing here touches the state that route reads.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/number_text_internal.h"

namespace calvex {
namespace {

// Below this many ten-thousandths a number's value times 10000 rounds back to the count itself,
// so the count is what rounding the value for the sum gives.
constexpr std::uint64_t kCountable = std::uint64_t{1} << 50;

constexpr std::int64_t kUncounted = std::numeric_limits<std::int64_t>::min();

constexpr std::uint64_t kPowersToFour[] = {10000, 1000, 100, 10, 1};

// The count of ten-thousandths of a number of `decimals` decimals whose digits are `mantissa`.
std::int64_t Count(std::uint64_t mantissa, int decimals, bool negative) {
  if (decimals > 4 || mantissa >= kCountable) return kUncounted;
  const std::uint64_t count = mantissa * kPowersToFour[decimals];
  if (count >= kCountable) return kUncounted;
  return negative ? -static_cast<std::int64_t>(count) : static_cast<std::int64_t>(count);
}

// An operator's result as its text reads back, with its count of ten-thousandths when it has at
// most four decimals (kUncounted otherwise). With four decimals the text is exact, so the value
// is the result itself, and the count is what rounding it for the sum gives. The test is
// FourDecimals' own, written out here: calling it made the grouped and nested texts 3 to 5 %
// slower.
[[gnu::always_inline]] inline double ReadBack(double result, std::int64_t& count) {
  if (result == 0) {
    count = 0;
    return 0.0;  // "0", whatever the sign
  }
  const double scaled = result * 10000.0;
  if (scaled > -1e15 && scaled < 1e15) {
    const auto whole = static_cast<std::int64_t>(scaled);
    if (static_cast<double>(whole) == scaled && static_cast<double>(whole) / 10000.0 == result) {
      count = whole;
      return result;
    }
  }
  count = kUncounted;
  return NumberTextValue(result);
}

// An operator of the group's current term gave `result`, which becomes a chain's value and count;
// false when the operator fails. (The group's type is the engine's own, taken as it comes.)
template <class Group>
[[gnu::always_inline]] inline bool Applied(Group& group, double result, double& value,
                                           std::int64_t& count) {
  if (!std::isfinite(result)) return false;
  group.last_result = result;
  group.applied = true;
  value = ReadBack(result, count);
  return std::isfinite(value);
}

}  // namespace

[[gnu::always_inline]] inline bool Engine::DirectNumber(DirectGroup& group, double value,
                                                        std::int64_t count) {
  group.expect_number = false;
  group.first = false;
  group.sign_count = 0;
  group.sign = 0;
  if (!group.power_waits) {
    group.power = value;
    group.power_count = count;
    return true;
  }
  group.power_waits = false;
  return Applied(group, std::pow(group.power, value), group.power, group.power_count);
}

// The power chain before a "/", a "*" or the end of a term is complete.
[[gnu::always_inline]] inline bool Engine::DirectPower(DirectGroup& group) {
  if (!group.quotient_waits) {
    group.quotient = group.power;
    group.quotient_count = group.power_count;
    return true;
  }
  group.quotient_waits = false;
  if (group.power == 0) return false;
  return Applied(group, group.quotient / group.power, group.quotient, group.quotient_count);
}

// The quotient chain before a "*" or the end of a term is complete.
[[gnu::always_inline]] inline bool Engine::DirectQuotient(DirectGroup& group) {
  if (!group.product_waits) {
    group.product = group.quotient;
    group.product_count = group.quotient_count;
    return true;
  }
  group.product_waits = false;
  return Applied(group, group.product * group.quotient, group.product, group.product_count);
}

[[gnu::always_inline]] inline bool Engine::DirectEndTerm(DirectGroup& group, bool outermost) {
  if (!DirectPower(group) || !DirectQuotient(group)) return false;
  std::int64_t term = group.product_count;
  if (term == kUncounted) {
    const auto rounded = TryCurrencyRound(group.product);
    if (!rounded) return false;
    term = rounded->ten_thousandths;
  }
  if (__builtin_add_overflow(group.total, term, &group.total)) return false;
  ++group.terms;
  if (outermost) {
    // The slot the reduction leaves for this term: the number itself when no operator of the
    // term was applied, else the latest operator's result.
    DirectTerm& record = direct_terms_[static_cast<std::size_t>(group.terms)];
    if (group.applied) {
      record.text = SlotText::kNumber;
      record.value = group.last_result;
    } else {
      record = direct_leaf_;
    }
  }
  group.applied = false;
  return true;
}

[[gnu::always_inline]] inline bool Engine::DirectOperator(DirectGroup& group, char op,
                                                          bool outermost) {
  // Tokenize's raw slots: an operator takes one of its own after the number before it.
  group.raw_slot += group.expect_number ? 1 : 2;
  if (group.raw_slot > kTokenSlots) return false;
  if (group.first && op != '-') return false;
  group.first = false;
  if (op == '+' || op == '-') {
    if (group.sign_count == 2) return false;
    if (!group.expect_number) {
      // A sign after a number starts the next term.
      if (!DirectEndTerm(group, outermost)) return false;
      group.expect_number = true;
    }
    // Two signs combine: "--" to none, "-+" and "+-" to "-".
    group.sign = group.sign_count++ == 0 ? op : group.sign == op ? '\0' : '-';
    return true;
  }
  if (group.sign_count > 0 || group.expect_number) return false;
  group.expect_number = true;
  if (op == '^') {
    group.power_waits = true;
    return true;
  }
  if (!DirectPower(group)) return false;
  if (op == '/') {
    group.quotient_waits = true;
    return true;
  }
  if (!DirectQuotient(group)) return false;
  group.product_waits = true;
  return true;
}

[[gnu::always_inline]] inline bool Engine::DirectFinish(DirectGroup& group, bool outermost,
                                                        Fixed& result) {
  // An empty group, or one ending with an operator or a sign, is left to the general route.
  if (group.expect_number || !DirectEndTerm(group, outermost)) return false;
  // Beyond 1E+15 ten-thousandths a sum of several terms would be written out and read back.
  constexpr std::int64_t kExactSum = 1'000'000'000'000'000;
  if (group.terms > 1 && !(group.total > -kExactSum && group.total < kExactSum)) return false;
  result = Fixed{group.total};
  return true;
}

bool Engine::EvaluateDirect(std::string_view expression) {
  const char* const text = expression.data();
  const std::size_t size = expression.size();
  if (size == 0) return false;
  // The open groups, the one being read last. A group opened inside another is empty until its
  // first character comes, and so are the groups opened straight inside it, «((((1»: such a run
  // is only counted in the entry of the group around it, and an entry is made for a group when
  // its first character comes. So the list holds the groups with something in them, and deep
  // nesting costs no memory. The list only grows, so that opening a group sets the few fields a
  // group starts from instead of building a whole one.
  std::vector<DirectGroup>& groups = direct_groups_;
  std::size_t last = 0;   // the entry of the innermost group with something in it
  std::size_t depth = 0;  // how many groups are open
  const auto open_group = [&](std::size_t at) {
    if (at == groups.size()) groups.emplace_back();
    DirectGroup& group = groups[at];
    group.total = 0;
    group.terms = 0;
    group.raw_slot = 1;
    group.sign_count = 0;
    group.sign = 0;
    group.empty_inside = 0;
    group.expect_number = true;
    group.first = true;
    group.power_waits = false;
    group.quotient_waits = false;
    group.product_waits = false;
    group.applied = false;
  };
  // The group being read, with an entry made for it if it is empty.
  const auto current = [&]() -> DirectGroup& {
    if (groups[last].empty_inside > 0) {
      --groups[last].empty_inside;
      open_group(++last);
    }
    return groups[last];
  };
  open_group(0);
  // The outermost group's text as the general route would leave it is the expression with each
  // of these groups replaced by its result; it is only written when WorkText is read.
  direct_result_count_ = 0;
  std::size_t outer_open = 0;  // where the outermost group's latest group begins

  for (std::size_t i = 0; i < size;) {
    const bool outermost = depth == 0;
    const char c = text[i];
    if (c == '(') {
      // A result after a number would join its digits; an empty group expects a number.
      if (groups[last].empty_inside == 0 && !groups[last].expect_number) return false;
      if (outermost) outer_open = i;
      ++groups[last].empty_inside;
      ++depth;
      ++i;
      continue;
    }
    if (c == ')') {
      // An empty group is left to the general route.
      if (outermost || groups[last].empty_inside > 0) return false;
      Fixed result;
      if (!DirectFinish(groups[last], false, result)) return false;
      --last;
      --depth;
      DirectGroup& outer = current();
      const bool outer_outermost = depth == 0;
      // The result as its text reads back: a "-" sign, then digits whose value is the count of
      // ten-thousandths divided by 10000, correctly rounded as the text's own digits are.
      const bool negative = result.ten_thousandths < 0;
      const std::uint64_t magnitude = negative
                                          ? ~static_cast<std::uint64_t>(result.ten_thousandths) + 1
                                          : static_cast<std::uint64_t>(result.ten_thousandths);
      if (magnitude > (std::uint64_t{1} << 53)) return false;
      if (negative && !DirectOperator(outer, '-', outer_outermost)) return false;
      const char sign = outer.sign;
      const double value = static_cast<double>(magnitude) / 10000.0;
      const auto count = static_cast<std::int64_t>(magnitude);
      if (outer_outermost) {
        if (direct_result_count_ == kTokenSlots) return false;
        direct_results_[static_cast<std::size_t>(direct_result_count_++)] = {outer_open, i, result};
        direct_leaf_ = {SlotText::kGroupResult, sign, 0, 0, 0, Fixed{count}};
      }
      if (!DirectNumber(outer, sign == '-' ? -value : value,
                        magnitude >= kCountable ? kUncounted
                        : sign == '-'           ? -count
                                                : count)) {
        return false;
      }
      ++i;
      continue;
    }
    DirectGroup& group = current();
    if (static_cast<unsigned char>(c - '0') < 10 || c == '.') {
      // A number's characters come in one run, so a number straight after a number is a group's
      // result joining the digits after it.
      if (!group.expect_number) return false;
      const NumberRun run = ReadShortRun(text + i, text + size);
      if (!run.value) return false;
      const char sign = group.sign;
      const auto end = static_cast<std::size_t>(run.end - text);
      if (outermost) direct_leaf_ = {SlotText::kDigits, sign, i, end - i, 0, {}};
      const bool negative = sign == '-' && run.any_digit;
      if (!DirectNumber(group, negative ? -*run.value : *run.value,
                        Count(run.mantissa, run.decimals, negative))) {
        return false;
      }
      i = end;
      continue;
    }
    switch (c) {
      case '+':
      case '-':
      case '*':
      case '/':
      case '^':
        if (!DirectOperator(group, c, outermost)) return false;
        ++i;
        continue;
      default:
        return false;
    }
  }
  if (depth != 0) return false;
  Fixed result;
  if (!DirectFinish(groups[0], true, result)) return false;

  // The state the general route leaves after its last group, the outermost one.
  OpenPos = 0;
  ClosePos = 0;
  // WorkText and pending Tokens are written from a copy of the expression, which is the
  // caller's.
  direct_text_.assign(expression);
  WorkText.pending_ = true;
  const int count = groups[0].terms;
  for (int s = 1; s <= count; ++s) {
    const DirectTerm& term = direct_terms_[static_cast<std::size_t>(s)];
    Slot& slot = slots_[s];
    slot.kind = 1;
    slot.text = term.text;
    slot.sign = term.sign;
    slot.begin = term.begin;
    slot.length = term.length;
    slot.number = term.value;
    slot.fixed = term.fixed;
    slot.before = static_cast<std::uint8_t>(s - 1);
    slot.next = static_cast<std::uint8_t>(s == count ? 0 : s + 1);
  }
  slots_[1].text = SlotText::kFixed;
  slots_[1].fixed = result;
  slot_count_ = count;
  result_length_ = WriteFixedText(result, result_);
  group_end_ = GroupEnd::kResult;
  ShowLastGroup(direct_text_);
  return true;
}

}  // namespace calvex
