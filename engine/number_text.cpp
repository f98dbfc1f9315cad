// Conversions between numbers and their texts. Every number in Calvex travels as text with "." as
// the decimal point, whatever the process locale says, so nothing here may use printf, strtod or
// streams: only std::from_chars / std::to_chars and hand-written digit handling.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/number_text_internal.h"

namespace calvex {
namespace {

constexpr std::int64_t kTenThousand = 10000;

// 10^0 to 10^19, every power of ten a 64-bit count can reach.
constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (auto& entry : powers) {
    entry = power;
    power *= 10;  // past the last entry this wraps round, unused
  }
  return powers;
}();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The white space that LeadingNumber steps over wherever it stands.
bool IsIgnoredSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool IsExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

__extension__ typedef unsigned __int128 Wide;

// A finite non-zero value to 15 significant digits: |value| is near digits / 10^scale, with
// digits from 10^14 to 10^15 (10^15 itself when the rounding carries over).
struct Exact15 {
  std::uint64_t digits;
  int scale;
};

// What to_chars writes for a double with 15 significant digits, worked out with integers
// instead: |value| times a power of ten is made a 15-digit integer, rounded exactly (an exact
// halfway case to the even neighbour, as to_chars does). Nothing outside 1E-05 to 1E+15, where
// the power of ten would not be exact or the product not fit 128 bits.
std::optional<Exact15> ExactTo15Digits(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased_exponent = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased_exponent == 0 || biased_exponent == 0x7ff) return std::nullopt;
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  // |value| = mantissa * 2^-shift.
  const int shift = 1075 - biased_exponent;
  if (shift < 1 || shift > 120) return std::nullopt;
  // floor(n * log10(2)) for the |n| < 1650 met here, in integers (78913 / 2^18 is log10(2)). The
  // power of ten of the first digit is this estimate or one more; the tests below decide.
  const int estimate = ((52 - shift) * 78913) >> 18;
  constexpr std::uint64_t kSmallest15Digits = 100000000000000;
  constexpr std::uint64_t kSmallest16Digits = 1000000000000000;
  for (int scale = 14 - estimate; scale >= 14 - estimate - 1; --scale) {
    if (scale < 0 || scale > 19) return std::nullopt;
    const Wide scaled = Wide{mantissa} * static_cast<std::uint64_t>(kExactPowers[scale]);
    const auto whole = static_cast<std::uint64_t>(scaled >> shift);
    if (whole >= kSmallest16Digits) continue;
    if (whole < kSmallest15Digits) return std::nullopt;
    const Wide rest = scaled & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    const bool up = rest > half || (rest == half && (whole & 1) != 0);
    return Exact15{whole + (up ? 1 : 0), scale};
  }
  return std::nullopt;
}

// The value from_chars reads from those digits: both numbers being exact doubles, one division
// rounds correctly.
std::optional<double> ExactRoundTo15Digits(double value) {
  // Most values take a shorter way in doubles, which the operators' results wait for: |value|
  // times a power of ten, brought to 15 digits before the point, is rounded to a whole number by
  // the processor's own rounding. The product is correctly rounded, and a double of 15 digits
  // has a fraction in steps of at least 1/64, so its nearest whole number is the exact product's,
  // unless the product lies exactly halfway, where the exact product decides below.
  const double magnitude = std::abs(value);
  const int binary = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
  int scale = 14 - ((binary * 78913) >> 18);
  if (scale >= 1 && scale <= 19) {
    double scaled = magnitude * kExactPowers[scale];
    if (scaled >= 1e15) scaled = magnitude * kExactPowers[--scale];
    const double digits = RoundToWhole(scaled);
    if (scaled >= 1e14 && std::abs(scaled - digits) != 0.5) {
      const double rounded = digits / kExactPowers[scale];
      return value < 0 ? -rounded : rounded;
    }
  }
  const auto exact = ExactTo15Digits(value);
  if (!exact) return std::nullopt;
  const double rounded = static_cast<double>(exact->digits) / kExactPowers[exact->scale];
  return value < 0 ? -rounded : rounded;
}

// A number split into at most 15 significant digits (no trailing zeros) and the power of ten of
// its first digit: 1234.5 is {"12345", 3}. Kept in place, as every number text is short.
struct Decimal {
  bool negative = false;
  char digits[24] = {};
  std::size_t count = 0;
  int exponent = 0;
};

Decimal ToDecimal15(double value) {
  Decimal decimal;
  decimal.negative = value < 0;
  if (const auto exact = ExactTo15Digits(value)) {
    std::size_t count = 0;
    for (std::uint64_t rest = exact->digits; rest > 0; rest /= 10) ++count;
    std::uint64_t rest = exact->digits;
    for (std::size_t i = count; i > 0; --i, rest /= 10) {
      decimal.digits[i - 1] = static_cast<char>('0' + rest % 10);
    }
    decimal.count = count;
    decimal.exponent = static_cast<int>(count) - 1 - exact->scale;
  } else {
    // "d.dddddddddddddde+XXX": to_chars rounds correctly to 15 significant digits.
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::scientific, 14);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    std::size_t i = decimal.negative ? 1 : 0;
    for (; i < text.size() && text[i] != 'e'; ++i) {
      if (IsDigit(text[i])) decimal.digits[decimal.count++] = text[i];
    }
    const bool negative_exponent = text[i + 1] == '-';
    int exponent = 0;
    std::from_chars(text.data() + i + 2, text.data() + text.size(), exponent);
    decimal.exponent = negative_exponent ? -exponent : exponent;
  }
  while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0') --decimal.count;
  return decimal;
}

// The number of at most four decimals and 15 digits whose nearest double `value` is, when there
// is one: the common case, as the engine's numbers have four decimals. Its 15-digit text is then
// the fixed-point text of that number, which reads back as `value` itself.
std::optional<Fixed> FourDecimals(double value) {
  constexpr double kLargestExactCount = 1e15;
  const double count = value * 10000.0;
  if (!(count > -kLargestExactCount && count < kLargestExactCount)) return std::nullopt;
  const auto whole = static_cast<std::int64_t>(count);
  if (static_cast<double>(whole) != count || static_cast<double>(whole) / 10000.0 != value) {
    return std::nullopt;
  }
  return Fixed{whole};
}

// Numbers whose first digit has a power of ten in this range are written without an exponent;
// the upper bound keeps every plain integer exact to its last written digit.
constexpr int kSmallestPlainExponent = -5;
constexpr int kLargestPlainExponent = 14;

std::string FormatDouble(double value, bool zero_before_point) {
  if (!std::isfinite(value)) throw OverflowError("number beyond the range of a double");
  if (value == 0) return "0";
  if (const auto fixed = FourDecimals(value)) {
    char text[kFixedTextCapacity + 1];
    std::size_t n = WriteFixedText(*fixed, text);
    const bool below_one = fixed->ten_thousandths > -10000 && fixed->ten_thousandths < 10000;
    if (zero_before_point && below_one) {
      // ".5" becomes "0.5", "-.5" becomes "-0.5".
      const std::size_t point = value < 0 ? 1 : 0;
      std::copy_backward(text + point, text + n, text + n + 1);
      text[point] = '0';
      ++n;
    }
    return std::string(text, n);
  }
  const Decimal d = ToDecimal15(value);
  // Sign, 15 digits, point, up to 19 zeros, exponent: far below this.
  char text[64];
  std::size_t n = 0;
  const auto put = [&](char c) { text[n++] = c; };
  const auto put_digits = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) put(d.digits[i]);
  };
  if (d.negative) put('-');
  if (d.exponent < kSmallestPlainExponent || d.exponent > kLargestPlainExponent) {
    put(d.digits[0]);
    if (d.count > 1) {
      put('.');
      put_digits(1, d.count);
    }
    const int magnitude = std::abs(d.exponent);
    put('E');
    put(d.exponent < 0 ? '-' : '+');
    if (magnitude >= 100) put(static_cast<char>('0' + magnitude / 100));
    put(static_cast<char>('0' + magnitude / 10 % 10));
    put(static_cast<char>('0' + magnitude % 10));
  } else if (d.exponent >= 0) {
    const auto whole_digits = static_cast<std::size_t>(d.exponent) + 1;
    if (d.count <= whole_digits) {
      put_digits(0, d.count);
      for (std::size_t i = d.count; i < whole_digits; ++i) put('0');
    } else {
      put_digits(0, whole_digits);
      put('.');
      put_digits(whole_digits, d.count);
    }
  } else {
    if (zero_before_point) put('0');
    put('.');
    for (int i = -d.exponent - 1; i > 0; --i) put('0');
    put_digits(0, d.count);
  }
  return std::string(text, n);
}

}  // namespace

namespace {

// The common short numbers, read without building a text for from_chars; nothing when the text
// needs the general reading (blanks or an exponent after the digits, long or extreme numbers).
std::optional<double> ShortLeadingNumber(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const char* const end = text.data() + text.size();
  const NumberRun run = ReadShortRun(text.data() + i, end);
  if (run.end != end && (IsIgnoredSpace(*run.end) || IsExponentLetter(*run.end))) {
    return std::nullopt;
  }
  if (!run.any_digit) return 0.0;
  if (!run.value) return std::nullopt;
  return negative ? -*run.value : *run.value;
}

}  // namespace

double LeadingNumber(std::string_view text) {
  if (const auto value = ShortLeadingNumber(text)) return *value;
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

std::string PositionalNumberText(double value) {
  const std::string text = PlainNumberText(value);
  const std::size_t e = text.find('E');
  if (e == std::string::npos) return text;
  // The mantissa has one digit before its point: move the point by the exponent.
  const bool negative = text[0] == '-';
  std::string digits = text.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  std::ptrdiff_t point = 1;
  if (digits.size() > 1) digits.erase(1, 1);
  point += std::stoi(text.substr(e + 1));
  std::string out = negative ? "-" : "";
  const auto count = static_cast<std::ptrdiff_t>(digits.size());
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= count) {
    out += digits + std::string(static_cast<std::size_t>(point - count), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
           digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::string NumberText(Fixed value) {
  char buffer[kFixedTextCapacity];
  return std::string(buffer, WriteFixedText(value, buffer));
}

std::size_t WriteFixedText(Fixed value, char* out) {
  const bool negative = value.ten_thousandths < 0;
  // Work on the magnitude as unsigned so that the most negative count has one too.
  std::uint64_t magnitude = static_cast<std::uint64_t>(value.ten_thousandths);
  if (negative) magnitude = ~magnitude + 1;
  if (magnitude == 0) {
    out[0] = '0';
    return 1;
  }
  std::uint64_t whole = magnitude / kTenThousand;
  const auto fraction = static_cast<unsigned>(magnitude % kTenThousand);

  // The whole part is written backwards from its last digit, two digits at a time.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  std::size_t length = 0;
  if (negative) out[length++] = '-';
  // Digits of the whole part (none for 0): the estimate from its bit length is the count or one
  // less.
  std::size_t whole_digits = 0;
  if (whole > 0) {
    const auto estimate = static_cast<std::size_t>((std::bit_width(whole) * 1233) >> 12);
    whole_digits = estimate + (whole >= kPowersOfTen[estimate] ? 1 : 0);
  }
  length += whole_digits;
  char* p = out + length;
  for (; whole >= 100; whole /= 100) {
    p -= 2;
    p[0] = kPairs[2 * (whole % 100)];
    p[1] = kPairs[2 * (whole % 100) + 1];
  }
  if (whole >= 10) {
    p[-2] = kPairs[2 * whole];
    p[-1] = kPairs[2 * whole + 1];
  } else if (whole > 0) {
    p[-1] = static_cast<char>('0' + whole);
  }
  if (fraction > 0) {
    // Four decimals, of which those before the trailing zeros count.
    out[length] = '.';
    std::memcpy(out + length + 1, &kPairs[2 * (fraction / 100)], 2);
    std::memcpy(out + length + 3, &kPairs[2 * (fraction % 100)], 2);
    length += fraction % 10 != 0 ? 5 : fraction % 100 != 0 ? 4 : fraction % 1000 != 0 ? 3 : 2;
  }
  return length;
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

double NumberTextValue(double value) {
  if (value == 0) return 0.0;  // "0", whatever the sign
  if (FourDecimals(value)) return value;
  return FifteenDigitTextValue(value);
}

double FifteenDigitTextValue(double value) {
  if (const auto rounded = ExactRoundTo15Digits(value)) return *rounded;
  return LeadingNumber(NumberText(value));
}

double RoundTo15Digits(double value) {
  if (!std::isfinite(value) || value == 0) return value;
  if (const auto rounded = ExactRoundTo15Digits(value)) return *rounded;
  std::array<char, 32> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::scientific, 14);
  double rounded = value;
  std::from_chars(buffer.data(), end, rounded);
  return rounded;
}

}  // namespace calvex
