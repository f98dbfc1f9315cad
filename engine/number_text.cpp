// Conversions between numbers and their texts. Every number in Calvex travels as text with "." as
// the decimal point, whatever the process locale says, so nothing here may use printf, strtod or
// streams: only std::from_chars / std::to_chars and hand-written digit handling.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/number_text_internal.h"

namespace calvex {
namespace {

constexpr std::int64_t kTenThousand = 10000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The white space that LeadingNumber steps over wherever it stands.
bool IsIgnoredSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool IsExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// Rounds to the nearest integer, a value exactly halfway going to the even neighbour. The
// difference x - floor(x) is exact in binary floating point, so the halfway test is exact too.
double RoundHalfEven(double x) {
  const double below = std::floor(x);
  const double fraction = x - below;
  if (fraction > 0.5) return below + 1;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

// A number split into at most 15 significant digits (no trailing zeros) and the power of ten of
// its first digit: 1234.5 is {"12345", 3}.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

Decimal ToDecimal15(double value) {
  // "d.dddddddddddddde+XXX": to_chars rounds correctly to 15 significant digits.
  std::array<char, 32> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::scientific, 14);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  Decimal decimal;
  std::size_t i = 0;
  if (text[i] == '-') {
    decimal.negative = true;
    ++i;
  }
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (IsDigit(text[i])) decimal.digits.push_back(text[i]);
  }
  const bool negative_exponent = text[i + 1] == '-';
  int exponent = 0;
  std::from_chars(text.data() + i + 2, text.data() + text.size(), exponent);
  decimal.exponent = negative_exponent ? -exponent : exponent;
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0') decimal.digits.pop_back();
  return decimal;
}

// Numbers whose first digit has a power of ten in this range are written without an exponent;
// the upper bound keeps every plain integer exact to its last written digit.
constexpr int kSmallestPlainExponent = -5;
constexpr int kLargestPlainExponent = 14;

std::string FormatDouble(double value, bool zero_before_point) {
  if (!std::isfinite(value)) throw OverflowError("number beyond the range of a double");
  if (value == 0) return "0";
  const Decimal d = ToDecimal15(value);
  std::string text = d.negative ? "-" : "";
  if (d.exponent < kSmallestPlainExponent || d.exponent > kLargestPlainExponent) {
    text += d.digits[0];
    if (d.digits.size() > 1) {
      text += '.';
      text.append(d.digits, 1);
    }
    const int magnitude = std::abs(d.exponent);
    text += d.exponent < 0 ? "E-" : "E+";
    if (magnitude < 10) text += '0';
    text += std::to_string(magnitude);
    return text;
  }
  if (d.exponent >= 0) {
    const auto whole_digits = static_cast<std::size_t>(d.exponent) + 1;
    if (d.digits.size() <= whole_digits) {
      text += d.digits;
      text.append(whole_digits - d.digits.size(), '0');
    } else {
      text.append(d.digits, 0, whole_digits);
      text += '.';
      text.append(d.digits, whole_digits);
    }
    return text;
  }
  if (zero_before_point) text += '0';
  text += '.';
  text.append(static_cast<std::size_t>(-d.exponent - 1), '0');
  text += d.digits;
  return text;
}

}  // namespace

double LeadingNumber(std::string_view text) {
  // The value is 0.<significant> times ten to the power decimal_exponent. At most this many
  // significant digits are kept; any non-zero digit dropped beyond them is stood for by a final
  // "1", which keeps the correctly rounded double exactly where the full text would put it
  // (deciding a rounding halfway point never takes more than 767 digits).
  constexpr std::size_t kKeptDigits = 780;
  std::array<char, kKeptDigits + 40> buffer;  // only what is written is read
  std::size_t significant = 0;
  bool dropped_non_zero = false;
  std::int64_t decimal_exponent = 0;

  std::size_t i = 0;
  const auto skip_spaces = [&] {
    while (i < text.size() && IsIgnoredSpace(text[i])) ++i;
  };
  const auto at = [&](auto predicate) {
    skip_spaces();
    return i < text.size() && predicate(text[i]);
  };

  bool negative = false;
  if (at([](char c) { return c == '+' || c == '-'; })) negative = text[i++] == '-';

  bool any_digit = false;
  bool after_point = false;
  // Text lengths are far below 2^62, so the exponent arithmetic below cannot overflow.
  while (true) {
    if (at(IsDigit)) {
      const char c = text[i++];
      any_digit = true;
      if (significant == 0 && c == '0') {
        if (after_point) --decimal_exponent;
        continue;
      }
      if (!after_point) ++decimal_exponent;
      if (significant < kKeptDigits) {
        buffer[2 + significant++] = c;
      } else if (c != '0') {
        dropped_non_zero = true;
      }
    } else if (!after_point && at([](char c) { return c == '.'; })) {
      after_point = true;
      ++i;
    } else {
      break;
    }
  }
  if (!any_digit) return 0;

  if (at(IsExponentLetter)) {
    ++i;
    bool negative_exponent = false;
    if (at([](char c) { return c == '+' || c == '-'; })) negative_exponent = text[i++] == '-';
    std::int64_t exponent = 0;
    while (at(IsDigit)) {
      // Saturate: any exponent this large already means infinity or zero.
      exponent = std::min<std::int64_t>(exponent * 10 + (text[i++] - '0'), 1'000'000'000);
    }
    decimal_exponent += negative_exponent ? -exponent : exponent;
  }
  if (significant == 0) return negative ? -0.0 : 0.0;
  if (decimal_exponent > 400) return negative ? -HUGE_VAL : HUGE_VAL;
  if (decimal_exponent < -400) return negative ? -0.0 : 0.0;

  std::size_t length = 2 + significant;
  buffer[0] = '0';
  buffer[1] = '.';
  if (dropped_non_zero) buffer[length++] = '1';
  buffer[length++] = 'e';
  const auto [end, ec] = std::to_chars(buffer.data() + length, buffer.data() + buffer.size(),
                                       static_cast<int>(decimal_exponent));
  double value = 0;
  const auto result = std::from_chars(buffer.data(), end, value);
  if (result.ec == std::errc::result_out_of_range) {
    value = decimal_exponent > 0 ? HUGE_VAL : 0.0;
  }
  return negative ? -value : value;
}

std::string NumberText(double value) { return FormatDouble(value, false); }

std::string PlainNumberText(double value) { return FormatDouble(value, true); }

std::string NumberText(Fixed value) {
  const bool negative = value.ten_thousandths < 0;
  // Work on the magnitude as unsigned so that the most negative count has one too.
  std::uint64_t magnitude = static_cast<std::uint64_t>(value.ten_thousandths);
  if (negative) magnitude = ~magnitude + 1;
  const std::uint64_t whole = magnitude / kTenThousand;
  std::uint64_t fraction = magnitude % kTenThousand;
  if (magnitude == 0) return "0";

  std::string text = negative ? "-" : "";
  if (whole > 0) text += std::to_string(whole);
  if (fraction > 0) {
    int decimals = 4;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --decimals;
    }
    const std::string digits = std::to_string(fraction);
    text += '.';
    text.append(static_cast<std::size_t>(decimals) - digits.size(), '0');
    text += digits;
  }
  return text;
}

std::optional<Fixed> TryCurrencyRound(double value) {
  const double count = RoundHalfEven(value * static_cast<double>(kTenThousand));
  // 2^63 is exactly representable; every double below it fits a signed 64-bit count.
  constexpr double kLimit = 9223372036854775808.0;
  if (!(count >= -kLimit && count < kLimit)) return std::nullopt;
  return Fixed{static_cast<std::int64_t>(count)};
}

std::optional<Fixed> TryFixedAdd(Fixed a, Fixed b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a.ten_thousandths, b.ten_thousandths, &sum)) return std::nullopt;
  return Fixed{sum};
}

Fixed CurrencyRound(double value) {
  if (const auto fixed = TryCurrencyRound(value)) return *fixed;
  throw OverflowError("value outside the fixed-point range");
}

Fixed FixedAdd(Fixed a, Fixed b) {
  if (const auto sum = TryFixedAdd(a, b)) return *sum;
  throw OverflowError("sum outside the fixed-point range");
}

double StrictNumber(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  const std::string_view number =
      first == std::string_view::npos ? std::string_view{} : text.substr(first, last - first + 1);

  // [sign] digits-with-at-most-one-point [exponent-letter [sign] digits], at least one digit in
  // the mantissa.
  std::size_t i = 0;
  const auto skip_sign = [&] {
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
  };
  const auto skip_digits = [&] {
    const std::size_t start = i;
    while (i < number.size() && IsDigit(number[i])) ++i;
    return i - start;
  };
  skip_sign();
  std::size_t mantissa_digits = skip_digits();
  if (i < number.size() && number[i] == '.') {
    ++i;
    mantissa_digits += skip_digits();
  }
  bool valid = mantissa_digits > 0;
  if (valid && i < number.size() && IsExponentLetter(number[i])) {
    ++i;
    skip_sign();
    valid = skip_digits() > 0;
  }
  if (!valid || i != number.size()) {
    throw ConversionError("not a number: \"" + std::string(number.substr(0, 40)) + "\"");
  }
  const double value = LeadingNumber(number);
  if (!std::isfinite(value)) throw ConversionError("number beyond the range of a double");
  return value;
}

std::int16_t RoundToInteger(double value) {
  const double rounded = RoundHalfEven(value);
  if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
        rounded <= std::numeric_limits<std::int16_t>::max())) {
    throw OverflowError("value outside the 16-bit integer range");
  }
  return static_cast<std::int16_t>(rounded);
}

double RoundTo15Digits(double value) {
  if (!std::isfinite(value) || value == 0) return value;
  std::array<char, 32> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::scientific, 14);
  double rounded = value;
  std::from_chars(buffer.data(), end, rounded);
  return rounded;
}

}  // namespace calvex
