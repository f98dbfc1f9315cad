#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/number_text_internal.h"

namespace calvex {
namespace {

using namespace std::string_view_literals;

struct ReadCase {
  std::string_view text;
  double want;
};

// The number at the start of a text: optional sign, digits with at most one point, optional "E"
// or "D" exponent; blanks, tabs and line feeds are stepped over anywhere; no digit reads as 0.
const ReadCase kLeadingNumbers[] = {
    {"", 0},
    {"-", 0},
    {"*", 0},
    {"+.5", 0.5},
    {"1E+20", 1e20},
    {"1.2.3", 1.2},
    {".", 0},
    {"-.25", -0.25},
    {"12R", 12},
    {"1 2\t3\n4", 1234},
    {" - 7", -7},
    {"1d2", 100},
    {"2e-3", 0.002},
    {"1E", 1},
    {"1E+", 1},
    {"1.5E-07", 1.5e-7},
    {"007.50", 7.5},
    {"1E999", HUGE_VAL},
    {"-1E999", -HUGE_VAL},
    {"1E-999", 0},
    {"4.9E-324", 4.9e-324},
    {"1.7976931348623157E+308", 1.7976931348623157e308},
};

TEST(LeadingNumber, ReadsTheNumberAtTheStart) {
  for (const auto& c : kLeadingNumbers) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LeadingNumber(c.text), c.want);
  }
}

// Very long digit runs read as the correctly rounded double: a value just above the halfway
// point between 1 and the next double must round up even when the deciding digit is far away.
TEST(LeadingNumber, LongDigitRunsRoundCorrectly) {
  const std::string halfway = "1.00000000000000011102230246251565404236316680908203125";
  EXPECT_EQ(LeadingNumber(halfway), 1.0);  // exactly halfway: to even
  EXPECT_EQ(LeadingNumber(halfway + std::string(2000, '0') + "1"), std::nextafter(1.0, 2.0));
  EXPECT_EQ(LeadingNumber(std::string(400, '9')), HUGE_VAL);
  EXPECT_EQ(LeadingNumber("." + std::string(500, '0') + "1"), 0);
  EXPECT_EQ(LeadingNumber(std::string(5000, '0') + "25"), 25);
}

struct WriteCase {
  double value;
  std::string_view short_text;
  std::string_view plain_text;
};

// Short form: no "0" before the point, no trailing zeros, at most 15 significant digits, an
// exponent with a sign and at least two digits below 1E-05 and from 1E+15. The plain form differs
// only by the "0" before the point.
const WriteCase kNumberTexts[] = {
    {0.5, ".5", "0.5"},
    {-0.25, "-.25", "-0.25"},
    {0, "0", "0"},
    {-0.0, "0", "0"},
    {3, "3", "3"},
    {-3, "-3", "-3"},
    {2.5, "2.5", "2.5"},
    {1.0 / 3, ".333333333333333", "0.333333333333333"},
    {2.0 / 3, ".666666666666667", "0.666666666666667"},
    {1780435.6771764725, "1780435.67717647", "1780435.67717647"},
    {123456789012345, "123456789012345", "123456789012345"},
    {999999999999999.9, "1E+15", "1E+15"},
    {1e15, "1E+15", "1E+15"},
    {1e20, "1E+20", "1E+20"},
    {-2.5e100, "-2.5E+100", "-2.5E+100"},
    {0.0001, ".0001", "0.0001"},
    {0.00001, ".00001", "0.00001"},
    {0.000001, "1E-06", "1E-06"},
    {1.5e-7, "1.5E-07", "1.5E-07"},
    {4.9e-324, "4.94065645841247E-324", "4.94065645841247E-324"},
};

TEST(NumberText, WritesShortAndPlainForms) {
  for (const auto& c : kNumberTexts) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(NumberText(c.value), c.short_text);
    EXPECT_EQ(PlainNumberText(c.value), c.plain_text);
  }
  EXPECT_THROW(NumberText(HUGE_VAL), OverflowError);
  EXPECT_THROW(PlainNumberText(std::nan("")), OverflowError);
}

// The positional form is the plain one with any exponent written out, so the engine, whose
// alphabet has no "E", reads it back as the same number.
TEST(NumberText, WritesThePositionalFormWithoutExponent) {
  const std::pair<double, std::string_view> cases[] = {
      {0.5, "0.5"},
      {-3, "-3"},
      {123456789012345, "123456789012345"},
      {1e15, "1000000000000000"},
      {1e20, "100000000000000000000"},
      {-2.5e17, "-250000000000000000"},
      {1234567890123456789.0, "1234567890123460000"},
      {0.000001, "0.000001"},
      {-1.5e-7, "-0.00000015"},
      {1.23456789012345e-6, "0.00000123456789012345"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(PositionalNumberText(value), text);
    EXPECT_EQ(LeadingNumber(PositionalNumberText(value)), LeadingNumber(PlainNumberText(value)));
  }
  EXPECT_EQ(PositionalNumberText(1e300).size(), 301u);
  EXPECT_THROW(PositionalNumberText(HUGE_VAL), OverflowError);
}

// Every text NumberText writes reads back to the same value to 15 significant digits, over the
// whole range of doubles, both sides of the switch to the exponent form.
TEST(NumberText, ReadsBackToFifteenDigits) {
  std::mt19937_64 random(20240601);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-307, 307);
  for (int i = 0; i < 20000; ++i) {
    const double value = (i % 2 ? -1 : 1) * mantissa(random) * std::pow(10.0, exponent(random));
    const std::string text = NumberText(value);
    SCOPED_TRACE(text);
    const double back = LeadingNumber(text);
    ASSERT_LE(std::abs(back - value), std::abs(value) * 5.1e-15);
    ASSERT_EQ(NumberText(back), text);
    ASSERT_EQ(LeadingNumber(PlainNumberText(value)), back);
  }
}

// What to_chars and from_chars make of a value at 15 significant digits, the definition the
// faster integer rounding must match.
double RoundTo15DigitsByText(double value) {
  char buffer[32];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  double rounded = value;
  std::from_chars(buffer, written.ptr, rounded);
  return rounded;
}

// The significant digits of a number text without leading and trailing zeros: "-.0250" and
// "2.5E-02" both give "25".
std::string SignificantDigits(std::string_view text) {
  std::string digits;
  for (const char c : text.substr(0, text.find_first_of("eE"))) {
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

// Values from every part of the range, with many that sit exactly halfway between two 15-digit
// texts (an integer of 15 digits plus a half, a quarter or an eighth), results of arithmetic and
// numbers of four decimals.
std::vector<double> ValuesToRound() {
  std::mt19937_64 random(515);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-330, 310);
  std::uniform_int_distribution<std::int64_t> fifteen(100000000000000, 999999999999999);
  std::uniform_int_distribution<std::int64_t> small(1, 99999);
  std::uniform_int_distribution<int> pick19(1, 19);
  static constexpr double kPowersOfTenTo19[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
  std::vector<double> values = {1e-5,
                                1e15,
                                999999999999999.5,
                                0.1,
                                0.3,
                                2.0 / 3,
                                5e-324,
                                1.7976931348623157e308,
                                123456789012345.5,
                                12345678901234.25};
  for (int i = 0; i < 30000; ++i) {
    values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    values.push_back(static_cast<double>(fifteen(random)) + 0.5);
    values.push_back(static_cast<double>(fifteen(random) / 10) + 0.25);
    values.push_back(static_cast<double>(fifteen(random) / 100) + 0.125);
    // Near halfway once scaled: the product with the power of ten may round to exactly halfway
    // while the value itself is not.
    values.push_back((static_cast<double>(fifteen(random)) + 0.5) /
                     kPowersOfTenTo19[pick19(random)]);
    values.push_back(static_cast<double>(small(random)) / static_cast<double>(small(random)));
    values.push_back(static_cast<double>(small(random)) * 1.0001 / 7);
    // Four decimals, as most of the engine's numbers have.
    values.push_back(static_cast<double>(fifteen(random) / 10) / 10000);
    values.push_back(static_cast<double>(small(random)) / 10000);
  }
  return values;
}

// The rounding that the engine uses when it keeps numbers instead of their texts gives what the
// texts give: RoundTo15Digits as to_chars and from_chars, NumberText the digits to_chars writes,
// NumberTextValue the value of the text read back.
TEST(NumberText, ValuesKeptWithoutTextMatchTheirTexts) {
  for (const double magnitude : ValuesToRound()) {
    for (const double value : {magnitude, -magnitude}) {
      SCOPED_TRACE(testing::Message() << std::hexfloat << value);
      ASSERT_EQ(std::bit_cast<std::uint64_t>(RoundTo15Digits(value)),
                std::bit_cast<std::uint64_t>(RoundTo15DigitsByText(value)));
      if (!std::isfinite(value) || value == 0) continue;
      char scientific[32];
      const auto written = std::to_chars(scientific, scientific + sizeof scientific, value,
                                         std::chars_format::scientific, 14);
      ASSERT_EQ(SignificantDigits(NumberText(value)),
                SignificantDigits(std::string_view(scientific, written.ptr - scientific)));
      ASSERT_EQ(std::bit_cast<std::uint64_t>(NumberTextValue(value)),
                std::bit_cast<std::uint64_t>(LeadingNumber(NumberText(value))));
    }
  }
}

// Short digit texts, which LeadingNumber reads without building a text, read as from_chars reads
// them: the correctly rounded double, -0 for a negative zero.
TEST(LeadingNumber, ShortTextsReadAsFromChars) {
  std::mt19937 random(99);
  std::uniform_int_distribution<int> length(1, 24);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int i = 0; i < 100000; ++i) {
    std::string text = percent(random) < 30 ? "-" : "";
    const int digits = length(random);
    const int point = percent(random) < 70 ? percent(random) % (digits + 1) : -1;
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      // Mostly zeros in some texts, to reach leading and trailing zeros and zero itself.
      text += static_cast<char>('0' + (i % 3 == 0 && percent(random) < 70 ? 0 : digit(random)));
    }
    SCOPED_TRACE(text);
    double want = 0;
    std::from_chars(text.data(), text.data() + text.size(), want);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(LeadingNumber(text)),
              std::bit_cast<std::uint64_t>(want));
    ASSERT_EQ(LeadingNumber(text + "*2"), want);
    if (text.find('.') != std::string::npos) {
      ASSERT_EQ(LeadingNumber(text + ".5"), want);  // a second point ends the number
    }
  }
}

// Runs of 20 digits and more overflow a 64-bit integer; some wrap round to exactly 0 (2^64 and
// its multiples), which must not pass for a short number. Leading zeros, however many, are no
// significant digits.
TEST(LeadingNumber, DigitRunsBeyondSixtyFourBitsReadAsFromChars) {
  const std::string_view texts[] = {
      "18446744073709551616",        "36893488147419103232",         "000018446744073709551616",
      "1844674407370955161.6",       "-18446744073709551616",        "184467440737095516160000",
      "99999999999999999999",        "10000000000000000000.5",       ".000018446744073709551616",
      "0000000000000000000000012.5", "0.00000000000000000000000125", "00000000000000000000.1.5",
  };
  for (const auto text : texts) {
    SCOPED_TRACE(text);
    double want = 0;
    std::from_chars(text.data(), text.data() + text.size(), want);
    EXPECT_EQ(LeadingNumber(text), want);
  }
  Engine engine;
  EXPECT_EQ(engine.Evaluate("18446744073709551616+0"), "18446744073709551616+0");  // beyond 64 bits
  EXPECT_EQ(engine.Evaluate("(18446744073709551616*0)+1"), "1");
}

struct FixedCase {
  std::int64_t ten_thousandths;
  std::string_view text;
};

// Fixed-point values: at most four decimals, never an exponent, no "0" before the point.
constexpr FixedCase kFixedTexts[] = {
    {17804356772, "1780435.6772"},
    {0, "0"},
    {-2500, "-.25"},
    {5, ".0005"},
    {1250, ".125"},
    {50000, "5"},
    {std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"},
    {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"},
};

TEST(NumberText, WritesFixedPointValues) {
  for (const auto& c : kFixedTexts) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberText(Fixed{c.ten_thousandths}), c.text);
  }
}

struct RoundCase {
  double value;
  std::int64_t ten_thousandths;
};

// Four decimals, a value exactly halfway going to the even neighbour.
constexpr RoundCase kCurrencyRounds[] = {
    {0.03125, 312}, {0.09375, 938}, {-0.03125, -312},     {0.00005, 0},
    {0.00004, 0},   {2.5, 25000},   {-0.49999980, -5000}, {1780435.67717647, 17804356772},
};

TEST(CurrencyRound, RoundsHalvesToEven) {
  for (const auto& c : kCurrencyRounds) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(CurrencyRound(c.value), Fixed{c.ten_thousandths});
  }
}

// Outside -922337203685477.5808 to 922337203685477.5807 is an overflow, for values and for sums.
TEST(CurrencyRound, OverflowsOutsideItsRange) {
  for (const double value : {1e15, -1e15, 1e20, HUGE_VAL, -HUGE_VAL, std::nan("")}) {
    SCOPED_TRACE(value);
    EXPECT_THROW(CurrencyRound(value), OverflowError);
  }
  const Fixed top{std::numeric_limits<std::int64_t>::max()};
  EXPECT_THROW(FixedAdd(top, Fixed{1}), OverflowError);
  EXPECT_EQ(FixedAdd(top, Fixed{-1}), Fixed{top.ten_thousandths - 1});
  EXPECT_EQ(FixedAdd(Fixed{1}, Fixed{2}), Fixed{3});
}

// The whole text, blanks around it aside, must be one number that LeadingNumber reads.
TEST(StrictNumber, AcceptsOnlyWholeNumbers) {
  const ReadCase accepted[] = {{".5", 0.5}, {"-.25", -0.25}, {"17", 17},   {"1E+20", 1e20},
                               {"  5 ", 5}, {"+3.", 3},      {"2d2", 200}, {"1e-3", 0.001}};
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrictNumber(c.text), c.want);
  }
  const std::string_view refused[] = {
      "Sign Error", "*ERR-DIV", "*ERR-?", "*ERR-LONG", "Missing  (", "Missing  )", "",
      "   ",        ".",        "-",      "1.2.3",     "5x",         "1E",         "1 2",
      "10^20+1",    "1N1",      "\t5",    "5\n",       "1E999",      "\0"sv,       "5\0"sv,
  };
  for (const auto text : refused) {
    SCOPED_TRACE(text);
    EXPECT_THROW(StrictNumber(text), ConversionError);
  }
}

// The nearest 16-bit integer, halves to even; beyond -32768 to 32767 is an overflow.
TEST(RoundToInteger, RoundsHalvesToEvenWithinSixteenBits) {
  const std::pair<double, int> rounded[] = {{2.5, 2}, {3.5, 4},         {-2.5, -2},
                                            {0.4, 0}, {32767.4, 32767}, {-32768.5, -32768},
                                            {15, 15}, {-0.5, 0}};
  for (const auto& [value, want] : rounded) {
    SCOPED_TRACE(value);
    EXPECT_EQ(RoundToInteger(value), want);
  }
  for (const double value : {32767.5, -32769.0, 1e10, HUGE_VAL, std::nan("")}) {
    SCOPED_TRACE(value);
    EXPECT_THROW(RoundToInteger(value), OverflowError);
  }
}

}  // namespace
}  // namespace calvex
