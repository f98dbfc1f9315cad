// Evaluate's direct route: one pass over the text as given, for what most expressions are made
// of (numbers, "+ - * / ^" and brackets), that reaches exactly what the general route reaches by
// splicing each group's result back as text and reading it again, without writing or reading
// any of it.
//
// Why a group can be reduced as its characters arrive: with only these operators, the fixed
// order of the operator passes (every power, then every division, then every multiplication,
// each from the left) makes powers bind tighter than divisions and divisions tighter than
// multiplications, each taken from the left, a sign of a number's own folds into it, and a sign
// after an operand adds or subtracts the whole term after it, so a term is a product of quotients
// of powers. Every operator reads the same operands and gives the same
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
  return FifteenDigitTextValue(result);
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
  // The sum applies the sign before the term to its rounded value.
  if (group.term_sign == '-' ? __builtin_sub_overflow(group.total, term, &group.total)
                             : __builtin_add_overflow(group.total, term, &group.total)) {
    return false;
  }
  ++group.slot_count;
  // The slot the reduction leaves for a term of the outermost group: the number itself when no
  // operator of the term was applied, as each number wrote it, else the latest operator's result.
  if (outermost && group.applied) {
    DirectTerm& record = WritingTerms()[static_cast<std::size_t>(group.slot_count)];
    record.text = SlotText::kNumber;
    record.value = group.last_result;
  }
  group.applied = false;
  return true;
}

// A "+" or "-" where an operand is expected: it joins the signs of the number that follows.
[[gnu::always_inline]] inline bool Engine::DirectSign(DirectGroup& group, char op) {
  // Tokenize's raw slots: a sign takes one of its own.
  if (++group.raw_slot > kTokenSlots) return false;
  // Nothing before it in the group: only "-" may start one.
  if (group.raw_slot == 2 && op != '-') return false;
  if (group.sign_count++ == 2) return false;
  // Two signs of the number's own combine: "--" to none, "-+" and "+-" to "-". After a
  // subtraction or an addition, whose sign is not the number's, only one more may come.
  group.sign = group.sign == 0 ? op : group.sign == op ? '\0' : '-';
  return true;
}

// An operator after an operand.
[[gnu::always_inline]] inline bool Engine::DirectOperator(DirectGroup& group, char op,
                                                          bool outermost) {
  // Tokenize's raw slots: the number before the operator takes one, the operator another.
  group.raw_slot += 2;
  if (group.raw_slot > kTokenSlots) return false;
  switch (op) {
    case '+':
    case '-':
      // A sign after an operand adds or subtracts the next term, and takes a slot of its own.
      if (!DirectEndTerm(group, outermost)) return false;
      ++group.slot_count;
      if (outermost) {
        DirectTerm& record = WritingTerms()[static_cast<std::size_t>(group.slot_count)];
        record.text = SlotText::kOperator;
        record.sign = op;
      }
      group.sign_count = 1;
      group.term_sign = op;
      return true;
    case '^':
      group.power_waits = true;
      return true;
    case '/':
      if (!DirectPower(group)) return false;
      group.quotient_waits = true;
      return true;
    case '*':
      if (!DirectPower(group) || !DirectQuotient(group)) return false;
      group.product_waits = true;
      return true;
    default:
      return false;
  }
}

[[gnu::always_inline]] inline bool Engine::DirectFinish(DirectGroup& group, bool outermost,
                                                        Fixed& result) {
  if (!DirectEndTerm(group, outermost)) return false;
  // Beyond 1E+15 ten-thousandths a sum of several terms would be written out and read back.
  constexpr std::int64_t kExactSum = 1'000'000'000'000'000;
  if (group.slot_count > 1 && !(group.total > -kExactSum && group.total < kExactSum)) return false;
  result = Fixed{group.total};
  return true;
}

bool Engine::EvaluateDirect(std::string_view expression) {
  // The text is read from a copy, whose terminating zero ends every number without a bounds test;
  // it becomes direct_text_ when the route succeeds.
  direct_input_.assign(expression);
  const char* const text = direct_input_.data();
  const std::size_t size = direct_input_.size();
  // The group being read is held here, where its fields can stay in registers; the groups around
  // it wait in direct_groups_, the outermost first. A group opened inside another is empty until
  // its first character comes, and so are the groups opened straight inside it, «((((1»: such a
  // run is only counted, in `empty` while the group around it is the one being read and in its
  // entry's empty_inside while it waits. A group gets its own state when its first character
  // comes, so deep nesting costs no memory. The list only grows, so that a group waiting costs a
  // copy and no allocation.
  std::vector<DirectGroup>& waiting = direct_groups_;
  // The list's storage, held here: as far as the compiler knows, a store to a char could change
  // the vector's own pointer, which it would then read again at every use.
  DirectGroup* entries = waiting.data();
  std::size_t last = 0;     // how many groups wait
  std::size_t depth = 0;    // how many groups are open
  std::uint32_t empty = 0;  // the empty groups open inside the one being read
  DirectGroup group;
  // When "(" were read and something comes, it goes into the innermost of them, whose reading
  // starts; the one being read waits.
  const auto start_group = [&]() __attribute__((always_inline)) {
    if (last == waiting.size()) {
      waiting.emplace_back();
      entries = waiting.data();
    }
    DirectGroup& entry = entries[last++];
    entry = group;
    entry.empty_inside = empty - 1;
    empty = 0;
    group = DirectGroup{};
  };
  // The outermost group's text as the general route would leave it is the expression with each
  // of these groups replaced by its result; it is only written when WorkText is read.
  direct_result_count_ = 0;
  std::size_t outer_open = 0;  // where the outermost group's latest group begins

  // Operands and operators take turns, so the text is read in two states: where an operand is
  // expected, only "(", signs and a number may come; after one, only ")", an operator or the end.
  std::size_t i = 0;
  while (true) {
    char c = 0;
    while (true) {
      c = text[i];
      if (static_cast<unsigned char>(c - '0') < 10 || c == '.') break;
      if (c == '(') {
        if (depth == 0) outer_open = i;
        ++empty;
        ++depth;
      } else if (c == '-' || c == '+') {
        if (empty > 0) start_group();
        if (!DirectSign(group, c)) return false;
      } else {
        // An empty group, another operator or another character, or the end of the text (its
        // terminating zero) after an operator, a sign or "(".
        return false;
      }
      ++i;
    }
    {
      if (empty > 0) start_group();
      const NumberRun run = ReadShortRun<true>(text + i, text + size);
      if (!run.value) return false;
      const char sign = group.sign;
      const auto end = static_cast<std::size_t>(run.end - text);
      if (depth == 0) {
        DirectTerm& record = WritingTerms()[static_cast<std::size_t>(group.slot_count) + 1];
        record.text = SlotText::kDigits;
        record.sign = sign;
        record.begin = i;
        record.length = end - i;
      }
      const bool negative = sign == '-' && run.any_digit;
      if (!DirectNumber(group, negative ? -*run.value : *run.value,
                        Count(run.mantissa, run.decimals, negative))) {
        return false;
      }
      i = end;
    }
    // Each ")" makes its group's result the operand of the group around it.
    while (text[i] == ')') {
      if (depth == 0) return false;
      Fixed result;
      if (!DirectFinish(group, false, result)) return false;
      --depth;
      // The group around it: an empty one, whose first operand this is, or the one waiting.
      DirectGroup& outer = entries[last - 1];
      if (outer.empty_inside > 0) {
        --outer.empty_inside;
        group = DirectGroup{};
      } else {
        group = outer;
        --last;
      }
      // The result as its text reads back: a "-" sign, then digits whose value is the count of
      // ten-thousandths divided by 10000, correctly rounded as the text's own digits are.
      const bool negative = result.ten_thousandths < 0;
      const std::uint64_t magnitude = negative
                                          ? ~static_cast<std::uint64_t>(result.ten_thousandths) + 1
                                          : static_cast<std::uint64_t>(result.ten_thousandths);
      if (magnitude > (std::uint64_t{1} << 53)) return false;
      if (negative && !DirectSign(group, '-')) return false;
      const char sign = group.sign;
      const double value = static_cast<double>(magnitude) / 10000.0;
      const auto count = static_cast<std::int64_t>(magnitude);
      if (depth == 0) {
        if (direct_result_count_ == kTokenSlots) return false;
        direct_results_[static_cast<std::size_t>(direct_result_count_++)] = {outer_open, i, result};
        DirectTerm& record = WritingTerms()[static_cast<std::size_t>(group.slot_count) + 1];
        record.text = SlotText::kGroupResult;
        record.sign = sign;
        record.fixed = Fixed{count};
      }
      if (!DirectNumber(group, sign == '-' ? -value : value,
                        magnitude >= kCountable ? kUncounted
                        : sign == '-'           ? -count
                                                : count)) {
        return false;
      }
      ++i;
    }
    if (i == size) break;
    // A number or "(" straight after an operand would join a result to the digits next to it.
    if (!DirectOperator(group, text[i], depth == 0)) return false;
    ++i;
  }
  if (depth != 0) return false;
  Fixed result;
  if (!DirectFinish(group, true, result)) return false;

  // The state the general route leaves after its last group, the outermost one.
  OpenPos = 0;
  ClosePos = 0;
  // WorkText and pending Tokens are written from the copy of the expression, as the expression is
  // the caller's.
  direct_text_.swap(direct_input_);
  WorkText.pending_ = true;
  slot_count_ = group.slot_count;
  direct_result_ = result;
  direct_writing_ ^= 1;
  direct_slots_pending_ = true;
  result_length_ = WriteFixedText(result, result_);
  group_end_ = GroupEnd::kResult;
  ShowLastGroup(direct_text_);
  return true;
}

void Engine::WriteDirectSlots() {
  direct_slots_pending_ = false;
  const auto& terms = direct_terms_[direct_writing_ ^ 1];
  const int count = slot_count_;
  for (int s = 1; s <= count; ++s) {
    const DirectTerm& term = terms[static_cast<std::size_t>(s)];
    Slot& slot = slots_[s];
    slot.kind = term.text == SlotText::kOperator ? 2 : 1;
    slot.text = term.text;
    slot.sign = term.sign;
    slot.op = term.sign;
    slot.term = 0;
    slot.begin = term.begin;
    slot.length = term.length;
    slot.number = term.value;
    slot.fixed = term.fixed;
    slot.before = static_cast<std::uint8_t>(s - 1);
    slot.next = static_cast<std::uint8_t>(s == count ? 0 : s + 1);
  }
  slots_[1].text = SlotText::kFixed;
  slots_[1].fixed = direct_result_;
}

}  // namespace calvex
