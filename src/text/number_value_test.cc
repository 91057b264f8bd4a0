/*
 * Checks how margin texts become numbers, and how those numbers are rounded and measured against
 * the 80-column limit. A parameterized table carries each text through number_value, to_single,
 * round_to_integer and the over-length functions in turn. Separate tests cover type marks,
 * overflow limits, odd spellings and ties. The last test compares seeded random decimals with
 * strtod, bit pattern against bit pattern.
 */
#include "text/number_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "support/param_names.h"
#include "support/run_error_testing.h"

namespace glem2 {
namespace {

// The stored margin, the spaces it writes per line, and the shortest clean
// line that sets the warning off (0 for none that can).
struct MarginCase {
  std::string text;
  // The value after narrowing to single and widening back, which is why 0.4 is listed as
  // 0.4000000059604645.
  double margin;
  int spaces;    // -1: error 6 at the first line
  int warns_at;  // shortest warning line; 0: any line; -1: never
};

// Negative margins give no spaces, and others wrap at 255, so 300 leaves 45.
int spaces_for(int rounded) {
  return rounded < 0 ? 0 : rounded % 255;
}

// Tries each length in turn, as an independent check on the halving search in first_over_length. A
// margin of 5 gives 76, since 76 + 5 is the first sum above 80; a margin of 100 is over already at
// length 0.
int shortest_warning(float margin) {
  for (int length = 0; length <= 32767; ++length) {
    if (over_length(static_cast<std::size_t>(length), margin)) return length;
  }
  return -1;
}

class MarginTable : public testing::TestWithParam<MarginCase> {};

TEST_P(MarginTable, GivesValueSpacesAndWarning) {
  const MarginCase& c = GetParam();
  float margin = to_single(number_value(c.text));
  EXPECT_EQ(static_cast<double>(margin), c.margin) << c.text;
  // Here the text still converts to a single; only rounding to an integer raises. 32767.5 is a tie
  // that goes to the even 32768, just out of range.
  if (c.spaces < 0) {
    EXPECT_EQ(error_of([&] { round_to_integer(margin); }), 6) << c.text;
  } else {
    EXPECT_EQ(spaces_for(round_to_integer(margin)), c.spaces) << c.text;
  }
  EXPECT_EQ(shortest_warning(margin), c.warns_at) << c.text;
  std::size_t first = first_over_length(margin);
  // The search runs up to 65536, past the scan's last length, so it may still find a bound here:
  // -32768.5 gives 32849.
  if (c.warns_at < 0) {
    EXPECT_GT(first, 32767u) << c.text << ": longer than any line";
  } else {
    EXPECT_EQ(first, static_cast<std::size_t>(c.warns_at)) << c.text;
  }
}

// Without a mark, &HFFFF is taken as a signed 16-bit value, -1; with a trailing & it stays 65535,
// which is too large to round. In 1.2.3 the second point ends the number.
INSTANTIATE_TEST_SUITE_P(
    Margins, MarginTable,
    testing::Values(MarginCase{"", 0, 0, 81}, MarginCase{"5", 5, 5, 76},
                    MarginCase{"2.5", 2.5, 2, 78}, MarginCase{"3.5", 3.5, 4, 77},
                    MarginCase{"0.4", 0.4000000059604645, 0, 80},
                    MarginCase{"1.2.3", 1.2000000476837158, 1, 79}, MarginCase{"-4", -4, 0, 85},
                    MarginCase{"-0.5", -0.5, 0, 81}, MarginCase{"1E2", 100, 100, 0},
                    MarginCase{"1D2", 100, 100, 0}, MarginCase{"300", 300, 45, 0},
                    MarginCase{"ABC", 0, 0, 81}, MarginCase{"12ABC", 12, 12, 69},
                    MarginCase{"&H10", 16, 16, 65}, MarginCase{"&O17", 15, 15, 66},
                    MarginCase{"&17", 15, 15, 66}, MarginCase{"&HFFFF", -1, 0, 82},
                    MarginCase{"&HFFFF&", 65535, -1, 0}, MarginCase{"&H", 0, 0, 81},
                    MarginCase{"40000", 40000, -1, 0}, MarginCase{"32767.5", 32767.5, -1, 0},
                    MarginCase{"-32768.5", -32768.5, 0, -1}, MarginCase{"5%", 5, 5, 76},
                    MarginCase{"5#", 5, 5, 76}, MarginCase{"5!", 5, 5, 76}),
    [](const testing::TestParamInfo<MarginCase>& info) {
      return readable_name(info.index, info.param.text);
    });

TEST(NumberValue, TypeMarksThatDoNotFitAndValuesTooLarge) {
  // A mark needs at least one digit, no point and no exponent, so a bare % fails, and so does 1E2%
  // although 100 would fit. &HFFFFFFFF& is checked as 4294967295, before its bits are taken as
  // signed.
  for (std::string text : {"2.5%", "40000%", "%", "&HFFFFFFFF&", "1E2%", "3000000000&", "1.5&"}) {
    EXPECT_EQ(error_of([&] { number_value(text); }), 13) << text;
  }
  EXPECT_EQ(error_of([] { number_value("1E400"); }), 6);
  EXPECT_EQ(error_of([] { to_single(number_value("1E39")); }), 6);
  // This value lies halfway between the largest single and 2^128, and the tie rounds up to
  // infinity. The next double below it, on the following line, still rounds to the largest single.
  EXPECT_EQ(error_of([] { to_single(3.4028235677973366E+38); }), 6);
  EXPECT_EQ(to_single(3.4028235677973362E+38), 3.4028234663852886E+38f);
  EXPECT_EQ(error_of([] { number_value("&H100000000"); }), 6);
  EXPECT_EQ(number_value("-2147483648&"), -2147483648.0);
  EXPECT_EQ(number_value("32767%"), 32767.0);
}

TEST(NumberValue, FurtherCases) {
  struct Case {
    std::string text;
    double value;
  };
  // Only 18 significant digits are kept: 123456789012345678999E-3 drops three, and the exponent
  // cancels the scale they leave, giving 123456789012345678.
  for (const Case& c : std::vector<Case>{
           {" 7", 7},
           {"1 2 3", 123},
           {"1\n2", 12},
           {"+5", 5},
           {"--5", 0},
           {"-&H10", 0},
           {"&H-10", -16},
           {".5", 0.5},
           {"5.", 5},
           {"5E", 5},
           {"E5", 0},
           {"&HFFFFFFFF", -1},
           {"&h1f", 31},
           {"&o", 0},
           {"&8", 0},
           {"1e-400", 0},
           {"-0", 0},
           {"0.0E5000000000", 0},
           {"1.5E+3", 1500},
           {"25E-1", 2.5},
           {"1,5", 1},
           {"1234567890123456789", 1234567890123456700.0},
           {"123456789012345678999E-3", 123456789012345678000.0 / 1000.0},
       }) {
    EXPECT_EQ(number_value(c.text), c.value) << c.text;
  }
  // With no significant digit the result is plain 0.0 before the sign is applied, whereas -1E-400
  // has one and underflows to negative zero.
  EXPECT_FALSE(std::signbit(number_value("-")));
  EXPECT_TRUE(std::signbit(number_value("-1E-400")));
  // Only 255 characters after the blanks take part.
  EXPECT_EQ(number_value(std::string(254, '0') + "12"), 1.0);
  EXPECT_EQ(number_value(std::string(300, ' ') + "7"), 7.0);
}

TEST(RoundToInteger, TiesGoToEven) {
  for (auto [value, rounded] : std::vector<std::pair<double, int>>{{0.5, 0},
                                                                   {1.5, 2},
                                                                   {2.5, 2},
                                                                   {3.5, 4},
                                                                   {-2.5, -2},
                                                                   {-32768.5, -32768},
                                                                   {0.49999999999999994, 0},
                                                                   {2.5000000000000004, 3},
                                                                   {-0.5, 0},
                                                                   {-7.75, -8},
                                                                   {32767.4, 32767}}) {
    EXPECT_EQ(round_to_integer(value), rounded) << value;
  }
  EXPECT_EQ(error_of([] { round_to_integer(32767.5); }), 6);
  EXPECT_EQ(error_of([] { round_to_integer(-32769); }), 6);
}

// The scaling rounds more than once, so it may differ from a correctly
// rounding conversion, but in the last bit at most.
TEST(NumberValue, AgreesWithStrtodToTheLastBit) {
  // The fixed seed gives the same texts on every run.
  std::mt19937_64 random(20261223);
  int exact = 0;
  constexpr int kTexts = 20000;
  for (int i = 0; i < kTexts; ++i) {
    std::string text = random() % 2 ? "-" : "";
    // Up to 24 digits, so that some texts exceed the 18 that are kept.
    int digits = 1 + static_cast<int>(random() % 24);
    int point = random() % 2 ? static_cast<int>(random() % digits) : -1;
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    text += 'E';
    text += std::to_string(static_cast<int>(random() % 640) - 330);
    double want = std::strtod(text.c_str(), nullptr);
    double got = 0;
    // Overflow is accepted only where strtod also lands near or beyond the largest double.
    if (error_of([&] { got = number_value(text); }) == 6) {
      EXPECT_GE(std::fabs(want), 1.7976931348623157E+308 * 0.999) << text;
      continue;
    }
    if (std::fabs(want) < 2.2250738585072014E-308) continue;  // subnormal: fewer bits to compare
    // For doubles of the same sign, neighbouring values have bit patterns that differ by one as
    // integers, so the difference counts steps in the last place.
    std::int64_t a, b;
    std::memcpy(&a, &got, sizeof a);
    std::memcpy(&b, &want, sizeof b);
    EXPECT_LE(std::llabs(a - b), 1) << text;
    if (a == b) ++exact;
  }
  // Skipped texts count as not exact, so over 18000 of the 20000 must match strtod bit for bit.
  EXPECT_GT(exact, kTexts * 9 / 10);
}

}  // namespace
}  // namespace glem2
