// Checks the number-text rules against the C library, which reads and rounds decimal texts
// correctly in the "C" locale the fuzzer runs in. The first byte picks what the rest is:
//   0: a text for LeadingNumber and StrictNumber;
//   1: the eight bytes of a double, written by NumberText and PlainNumberText and read back;
//   2: the eight bytes of a fixed-point count, written by NumberText and read back.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "fuzz/fuzz_support.h"

namespace calvex::fuzz {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsExponentLetter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }

// Counts the digits from position i on and steps over them.
std::size_t SkipDigits(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i - start;
}

// The longest number at the start of text in the C library's syntax, once blanks, tabs and line
// feeds are gone wherever they stand (LeadingNumber steps over them everywhere), "D" counting as
// an exponent letter; "" when it has no digit. An exponent letter without digits is not read.
std::string NumberPrefix(std::string_view text) {
  std::string squeezed;
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') squeezed += c;
  }
  std::size_t i = 0;
  if (i < squeezed.size() && (squeezed[i] == '+' || squeezed[i] == '-')) ++i;
  std::size_t digits = SkipDigits(squeezed, i);
  if (i < squeezed.size() && squeezed[i] == '.') {
    ++i;
    digits += SkipDigits(squeezed, i);
  }
  if (digits == 0) return {};
  std::string number = squeezed.substr(0, i);
  if (i < squeezed.size() && IsExponentLetter(squeezed[i])) {
    std::size_t j = i + 1;
    if (j < squeezed.size() && (squeezed[j] == '+' || squeezed[j] == '-')) ++j;
    if (SkipDigits(squeezed, j) > 0) number += "e" + squeezed.substr(i + 1, j - i - 1);
  }
  return number;
}

double ReferenceValue(const std::string& number) {
  return number.empty() ? 0.0 : std::strtod(number.c_str(), nullptr);
}

// StrictNumber's syntax: blanks around one [sign] mantissa [exponent letter [sign] digits], the
// mantissa holding at least one digit and at most one point.
bool IsStrictSyntax(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  std::size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  std::size_t digits = SkipDigits(text, i);
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits += SkipDigits(text, i);
  }
  if (digits == 0) return false;
  if (i < text.size() && IsExponentLetter(text[i])) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (SkipDigits(text, i) == 0) return false;
  }
  return i == text.size();
}

bool SameDouble(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

std::string Show(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

void CheckText(std::string_view text) {
  const double reference = ReferenceValue(NumberPrefix(text));
  Require(SameDouble(LeadingNumber(text), reference),
          "LeadingNumber reads the number at the start as the C library does", text);

  const bool accepted = IsStrictSyntax(text) && std::isfinite(reference);
  try {
    const double value = StrictNumber(text);
    Require(accepted, "StrictNumber accepts only a whole finite number", text);
    Require(SameDouble(value, reference), "StrictNumber reads the value LeadingNumber does", text);
  } catch (const ConversionError&) {
    Require(!accepted, "StrictNumber accepts every whole finite number", text);
  }
}

// The double a text of 15 significant digits stands for.
double RoundedTo15Digits(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.14e", value);
  return std::strtod(text, nullptr);
}

std::size_t SignificantDigits(std::string_view text) {
  text = text.substr(0, text.find('E'));
  std::size_t count = 0;
  bool started = false;
  for (const char c : text) {
    if (!IsDigit(c)) continue;
    started = started || c != '0';
    if (started) ++count;
  }
  return count;
}

void CheckDouble(double value) {
  if (!std::isfinite(value)) {
    for (auto* write : {+[](double v) { return NumberText(v); }, &PlainNumberText}) {
      try {
        write(value);
        Require(false, "infinity and NaN have no text", Show(value));
      } catch (const OverflowError&) {
      }
    }
    return;
  }
  const std::string text = NumberText(value);
  const std::string plain = PlainNumberText(value);
  const double rounded = RoundedTo15Digits(value);

  Require(SignificantDigits(text) <= 15, "at most 15 significant digits", text);
  const double magnitude = std::fabs(rounded);
  const bool exponent = rounded != 0 && (magnitude < 1e-5 || magnitude >= 1e15);
  Require((text.find('E') != std::string::npos) == exponent,
          "an exponent below 1E-05 and from 1E+15, never between", text);
  Require(text.rfind("0.", 0) != 0 && text.rfind("-0.", 0) != 0, "no 0 before the point", text);
  std::string expected_plain = text;
  const std::size_t sign = text.front() == '-' ? 1 : 0;
  if (text.compare(sign, 1, ".") == 0) expected_plain.insert(sign, "0");
  Require(plain == expected_plain, "PlainNumberText is NumberText with a 0 before the point",
          plain);

  // Read back, each text is the value to 15 significant digits; one rounded beyond the largest
  // double is refused.
  for (const std::string& written : {text, plain}) {
    try {
      const double back = StrictNumber(written);
      Require(std::isfinite(rounded) && back == rounded,
              "a number text reads back as its value to 15 significant digits", written);
    } catch (const ConversionError&) {
      Require(!std::isfinite(rounded), "StrictNumber reads every number text back", written);
    }
  }
}

void CheckFixed(std::int64_t count) {
  const std::string text = NumberText(Fixed{count});
  Require(IsFixedPointText(text), "a fixed-point text has at most four decimals", text);

  // The digits with the decimals made four are the count itself.
  const std::size_t point = text.find('.');
  std::string digits = text.substr(0, point);
  if (point != std::string::npos) {
    const std::string decimals = text.substr(point + 1);
    digits += decimals + std::string(4 - decimals.size(), '0');
  } else if (text != "0") {
    digits += "0000";
  }
  const std::size_t sign = digits.front() == '-' ? 1 : 0;
  const std::size_t first = digits.find_first_not_of('0', sign);
  digits.erase(sign, (first == std::string::npos ? digits.size() : first) - sign);
  if (digits.empty() || digits == "-") digits = "0";
  Require(digits == std::to_string(count), "the text shows the exact count", text);

  const double value = StrictNumber(text);
  // A text of up to 15 significant digits survives the trip through a double.
  constexpr std::int64_t kExact = 1'000'000'000'000'000;
  if (count > -kExact && count < kExact) {
    Require(CurrencyRound(value) == Fixed{count}, "a fixed-point text reads back exactly", text);
  }
}

}  // namespace
}  // namespace calvex::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace calvex::fuzz;
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  unsigned char bytes[8] = {};
  std::memcpy(bytes, rest.data(), std::min<std::size_t>(rest.size(), sizeof bytes));
  switch (data[0] % 3) {
    case 0:
      CheckText(rest);
      break;
    case 1: {
      double value;
      std::memcpy(&value, bytes, sizeof value);
      CheckDouble(value);
      break;
    }
    default: {
      std::int64_t count;
      std::memcpy(&count, bytes, sizeof count);
      CheckFixed(count);
      break;
    }
  }
  return 0;
}
