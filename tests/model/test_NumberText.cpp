#include "NumberText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <locale.h>
#include <random>

TEST(NumberText, FixedTextMatchesPrintf) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> spread(-1e6, 1e6);
  // Negative values that round to zero are the one exception, below.
  std::vector<double> values = {0.0, 0.00005, 0.00015, 2.5, -2.5, 99.99995, 1e15, 123.45675};
  for (int i = 0; i < 2000; ++i)
    values.push_back(spread(random));
  for (const double x : values) {
    char expected[400];
    std::snprintf(expected, sizeof expected, "%0.4f", x);
    EXPECT_EQ(fixed4(x), expected) << x;
  }
}

TEST(NumberText, HugeValuesAreWrittenWholeAndReadBack) {
  const double biggest = std::numeric_limits<double>::max();
  EXPECT_EQ(parseNumber(fixed4(biggest)), biggest);
  const std::string text = fixed4(1e300);
  EXPECT_EQ(text.size(), 301u + 5u);
  EXPECT_EQ(text.substr(text.size() - 5), ".0000");
  EXPECT_EQ(fixed4(-std::numeric_limits<double>::max()).size(), 310u + 5u);
}

// Saving twice must write the same bytes, so every text written reads back as
// a value that is written the same again. Found by fuzzing the library readers.
TEST(NumberText, WrittenTextsReadBackAsThemselves) {
  const double max = std::numeric_limits<double>::max();
  const struct {
    double value;
    const char* text;
  } cases[] = {{-0.0, "0.0000"},         {-0.00001, "0.0000"}, {-0.00004999, "0.0000"},
               {-0.00005001, "-0.0001"}, {HUGE_VAL, nullptr},  {-HUGE_VAL, nullptr},
               {std::nan(""), "0.0000"}};
  for (const auto& c : cases) {
    const std::string text = fixed4(c.value);
    if (c.text) {
      EXPECT_EQ(text, c.text) << c.value;
    }
    EXPECT_EQ(fixed4(parseNumber(text)), text) << c.value;
  }
  EXPECT_EQ(fixed4(HUGE_VAL), fixed4(max));
  EXPECT_EQ(fixed4(-HUGE_VAL), fixed4(-max));
}

struct ParseCase {
  const char* text;
  double value;
};

class ParseNumber : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumber, TakesTheLongestDecimalPrefix) {
  EXPECT_EQ(parseNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseNumber,
    ::testing::Values(ParseCase{"12.5000", 12.5}, ParseCase{"  \t-3.25 trailing", -3.25},
                      ParseCase{"+7", 7}, ParseCase{"1e2", 100}, ParseCase{"1e", 1},
                      ParseCase{"2.5e+1x", 25}, ParseCase{".5", 0.5}, ParseCase{"5.", 5},
                      ParseCase{"", 0}, ParseCase{"abc", 0}, ParseCase{"-", 0}, ParseCase{".", 0},
                      ParseCase{"0x10", 0}, ParseCase{"inf", 0}, ParseCase{"nan", 0},
                      ParseCase{"infinity", 0}, ParseCase{"12,5", 12}, ParseCase{"3.5\r", 3.5},
                      ParseCase{"1e400", std::numeric_limits<double>::max()},
                      ParseCase{"-1e400", -std::numeric_limits<double>::max()}));

TEST(NumberText, ScanFloatsReadsLikeTheFormattedInput) {
  float values[3] = {-1, -1, -1};
  EXPECT_EQ(scanFloats("10.0000 20.5000", values, 2), 2);
  EXPECT_EQ(values[0], 10.0f);
  EXPECT_EQ(values[1], 20.5f);
  EXPECT_EQ(scanFloats("  1.5", values, 3), 1);
  EXPECT_EQ(scanFloats("", values, 3), 0);
  EXPECT_EQ(scanFloats("text 1", values, 3), 0);
  EXPECT_EQ(scanFloats("1,5 2", values, 2), 1) << "a comma is no decimal separator here";
}

// Plain decimals take a short way round from_chars; every one must still read
// as the very number from_chars makes of it, at and beyond that way's limits.
TEST(NumberText, PlainDecimalsReadExactlyAsFromChars) {
  std::mt19937_64 random(11);
  // Now and then a character next to the digits in the code table, or one a number may hold.
  // No x: hexadecimal texts are strtof's, tested above.
  const std::string others = "/:.-+eE \xB0\x80";
  const auto digits = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += random() % 40 == 0 ? others[random() % others.size()]
                                 : static_cast<char>('0' + random() % 10);
    return text;
  };
  for (int i = 0; i < 400000; ++i) {
    std::string text = random() % 3 == 0 ? "-" : "";
    text += digits(static_cast<int>(random() % 18));
    if (random() % 4 != 0)
      text += "." + digits(static_cast<int>(random() % 25));
    if (text.find_first_of("0123456789") == std::string::npos)
      continue;
    const char* const end = text.data() + text.size();
    double expected = 0;
    // Out of range is parseNumber's own case, tested above.
    if (std::from_chars(text.data(), end, expected).ec != std::errc())
      continue;
    const double read = parseNumber(text);
    ASSERT_EQ(std::signbit(read), std::signbit(expected)) << text;
    ASSERT_EQ(read, expected) << text;
    float expectedFloat = 0;
    if (std::from_chars(text.data(), end, expectedFloat).ec != std::errc())
      continue;
    float readFloat = 0;
    ASSERT_EQ(scanFloats(text + " 1", &readFloat, 1), 1) << text;
    ASSERT_EQ(std::signbit(readFloat), std::signbit(expectedFloat)) << text;
    ASSERT_EQ(readFloat, expectedFloat) << text;
  }
}

// Whatever short way a number takes, the values are those of "%f" in the C
// locale, which reads hexadecimal, infinity and NaN texts as well.
TEST(NumberText, ScanFloatsAgreesWithStrtofOnEveryKindOfText) {
  const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  for (const char* text : {"0x10 1", "-0x1p3 2", "0X1A", "inf 2", "-infinity", "nan 3", "+5.5 +.5",
                           "1e3 1E-2", "1x 2", "12.3456 0.0000 100.0000", "-0.0000 7", ".5 -.25",
                           "00012.50000 3", "1234567.8 16777217", "0.1234567890123 9"}) {
    float expected[3] = {};
    int expectedCount = 0;
    const char* p = text;
    for (; expectedCount < 3; ++expectedCount) {
      char* stop = nullptr;
      const float value = strtof_l(p, &stop, c);
      if (stop == p)
        break;
      expected[expectedCount] = value;
      p = stop;
    }
    float values[3] = {};
    ASSERT_EQ(scanFloats(text, values, 3), expectedCount) << text;
    for (int i = 0; i < expectedCount; ++i) {
      if (std::isnan(expected[i])) {
        EXPECT_TRUE(std::isnan(values[i])) << text;
        continue;
      }
      EXPECT_EQ(values[i], expected[i]) << text << " #" << i;
      EXPECT_EQ(std::signbit(values[i]), std::signbit(expected[i])) << text << " #" << i;
    }
  }
  freelocale(c);
}
