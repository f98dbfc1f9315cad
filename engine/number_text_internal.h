#pragma once

// Non-throwing forms of the fixed-point helpers, for the operator reduction: there an arithmetic
// failure is an ordinary outcome, met once per failing group, and must stay cheap.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/engine.h"

namespace calvex {

// Rounds to the nearest integer, a value exactly halfway going to the even neighbour. Below 2^52
// the whole part fits an integer and the difference x - whole is exact, so the halfway test is
// exact too; from 2^52 on every double is already whole. Zero keeps its sign.
inline double RoundHalfEven(double x) {
  constexpr double kAllWhole = 4503599627370496.0;  // 2^52
  if (!(x > -kAllWhole && x < kAllWhole) || x == 0) return x;
  auto whole = static_cast<std::int64_t>(x);
  if (x < static_cast<double>(whole)) --whole;  // towards minus infinity
  const double fraction = x - static_cast<double>(whole);
  if (fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0)) ++whole;
  return static_cast<double>(whole);
}

// Rounds to the nearest whole number, halves to even, for |x| below 2^51: with 1.5 * 2^52 added
// the sum's last bit is the ones, so the processor's rounding of the sum does it.
inline double RoundToWhole(double x) {
  constexpr double kOnesLast = 6755399441055744.0;  // 1.5 * 2^52
  return (x + kOnesLast) - kOnesLast;
}

// CurrencyRound, or nothing when the value is outside the fixed-point range (or not finite).
inline std::optional<Fixed> TryCurrencyRound(double value) {
  const double scaled = value * 10000.0;
  constexpr double kShortRounding = 2251799813685248.0;  // 2^51
  if (scaled > -kShortRounding && scaled < kShortRounding) {
    return Fixed{static_cast<std::int64_t>(RoundToWhole(scaled))};
  }
  const double count = RoundHalfEven(scaled);
  // 2^63 is exactly representable; every double below it fits a signed 64-bit count.
  constexpr double kLimit = 9223372036854775808.0;
  if (!(count >= -kLimit && count < kLimit)) return std::nullopt;
  return Fixed{static_cast<std::int64_t>(count)};
}

// FixedAdd, or nothing when the sum leaves the fixed-point range.
inline std::optional<Fixed> TryFixedAdd(Fixed a, Fixed b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a.ten_thousandths, b.ten_thousandths, &sum)) return std::nullopt;
  return Fixed{sum};
}
// The difference a - b, or nothing when it leaves the fixed-point range.
inline std::optional<Fixed> TryFixedSubtract(Fixed a, Fixed b) {
  std::int64_t difference = 0;
  if (__builtin_sub_overflow(a.ten_thousandths, b.ten_thousandths, &difference)) {
    return std::nullopt;
  }
  return Fixed{difference};
}

// Exact powers of ten: every one up to 1E22 is a double without rounding.
inline constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr int kLargestExactPower = 22;

// A run of digits and points as LeadingNumber reads it: the digits up to a second point, its
// value when it is short enough to read exactly without a text for from_chars, whether it met a
// digit (which decides if a sign in front counts: «-.» reads as 0, «-0» as -0), and where the run
// of digits and points ends.
struct NumberRun {
  std::optional<double> value;
  bool any_digit = false;
  const char* end = nullptr;
  std::uint64_t mantissa = 0;  // with value: the digits read, and how many of them are decimals
  int decimals = 0;
};
// The significant digits of a number's text: those from the first one that is not 0.
inline int SignificantDigits(const char* begin, const char* end) {
  while (begin != end && (*begin == '0' || *begin == '.')) ++begin;
  int count = 0;
  for (; begin != end; ++begin) count += *begin != '.';
  return count;
}

// Defined here so that the tokenizer's loop takes it in. A text known to end in a character that
// is neither a digit nor a point (a string's terminating zero) is read without looking at `end`.
template <bool kTerminated = false>
inline NumberRun ReadShortRun(const char* begin, const char* end) {
  const auto digit_at = [](const char* at) {
    return static_cast<unsigned>(static_cast<unsigned char>(*at)) - unsigned{'0'};
  };
  // The whole part, then the decimals after a point: each a plain run of digits.
  std::uint64_t mantissa = 0;
  const char* at = begin;
  for (unsigned digit = 0; (kTerminated || at != end) && (digit = digit_at(at)) < 10; ++at) {
    mantissa = mantissa * 10 + digit;
  }
  auto digits = at - begin;
  int decimals = 0;
  const char* number_end = at;
  if ((kTerminated || at != end) && *at == '.') {
    const char* const first_decimal = ++at;
    for (unsigned digit = 0; (kTerminated || at != end) && (digit = digit_at(at)) < 10; ++at) {
      mantissa = mantissa * 10 + digit;
    }
    decimals = static_cast<int>(at - first_decimal);
    digits += decimals;
    number_end = at;
    // A second point ends the number, not the run.
    while ((kTerminated || at != end) && (digit_at(at) < 10 || *at == '.')) ++at;
  }
  const bool any_digit = digits > 0;
  // At most 19 significant digits whose integer and power of ten are both exact doubles: one
  // division gives the correctly rounded value, the one from_chars gives. Past 19 digits the
  // mantissa may have wrapped round, unless leading zeros made up the difference. Up to 15 digits
  // all three hold at once.
  constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
  if (digits > 15 && ((digits > 19 && SignificantDigits(begin, number_end) > 19) ||
                      mantissa > kExactMantissa || decimals > kLargestExactPower)) {
    return {std::nullopt, any_digit, at};
  }
  const auto value = static_cast<double>(mantissa);
  return {decimals == 0 ? value : value / kExactPowers[decimals], any_digit, at, mantissa,
          decimals};
}

// Rounds a double to 15 significant digits, the precision of every number text.
double RoundTo15Digits(double value);
// The value LeadingNumber reads back from NumberText(value) (or PlainNumberText) of a finite
// value, without writing the text in the common range.
double NumberTextValue(double value);
// NumberTextValue of a finite value that is not 0 and is not a number of four decimals: the value
// its 15-digit text reads back as.
double FifteenDigitTextValue(double value);

// Room for the longest fixed-point text, «-922337203685477.5808».
inline constexpr std::size_t kFixedTextCapacity = 24;
// Writes NumberText(value) to out, which has kFixedTextCapacity characters; returns its length.
std::size_t WriteFixedText(Fixed value, char* out);

}  // namespace calvex
