// The quick ways of reading numbers, each against what it stands in for:
// plain_decimal against std::from_chars (every bit), and the splitting of a
// line at blanks against a byte-by-byte reading of the rule. Hard cases in
// tables, then many seeded random ones.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "numbers.hpp"
#include "text.hpp"

namespace {

using seawater::cast::plain_decimal;

// from_chars takes no '+'.
double from_chars(const std::string &text) {
  std::string_view t = text;
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double v = 0.0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  EXPECT_EQ(r.ptr, t.data() + t.size()) << text;
  return v;
}

// Read the quick way: whether it took the field, and then every bit of it.
::testing::AssertionResult reads_as_from_chars(const std::string &text, bool &took) {
  double v = -1.0;
  took = plain_decimal(text, v);
  if (!took) return ::testing::AssertionSuccess();
  const double expected = from_chars(text);
  if (check::bits(v) == check::bits(expected)) return ::testing::AssertionSuccess();
  char a[32], b[32];
  std::snprintf(a, sizeof a, "%a", v);
  std::snprintf(b, sizeof b, "%a", expected);
  return ::testing::AssertionFailure() << "\"" << text << "\" read as " << a << ", from_chars "
                                       << b;
}

TEST(PlainDecimal, EveryBitAsFromChars) {
  struct Case {
    const char *text;
    bool quick;  // within the quick way: digits below 2^53, 10^k with |k| <= 22
  };
  const Case cases[] = {
      {"2001.117", true},
      {"-0.003", true},
      {"0.0000e+00", true},
      {"-9.990e-29", false},  // 9990 10^-32
      {"-0", true},
      {"-0.000", true},
      {"+0.5", true},
      {".5", true},
      {"5.", true},
      {"-.5e1", true},
      {"0.1", true},
      {"0.3", true},
      // The largest mantissa of the quick way, and the first past it.
      {"9007199254740991", true},
      {"9007199254740992", false},
      {"9007199254740993", false},
      {"900719925474099.1", true},
      {"0.9007199254740991", true},
      {"9.007199254740993", false},
      // Seventeen digits, and sixteen above 2^53.
      {"1.2345678901234567", false},
      {"9.513282814504773", false},
      {"990997441.4579967", false},
      // Sixteen below 2^53: the reader of fifteen at most took these to the
      // general parser.
      {"1.234567890123456", true},
      {"8999999999.999999", true},
      {"4503599627370497", true},
      // The powers of ten at the edges of the exact ones.
      {"1e22", true},
      {"1e-22", true},
      {"1e23", false},
      {"1e-23", false},
      {"9007199254740991e22", true},
      {"9007199254740991e-22", true},
      {"123.456e-20", false},
      {"123.456e19", true},
      {"0.000000000000000000001", true},
      {"0.0000000000000000000001", true},
      {"0.00000000000000000000001", false},
      // Leading zeros are no digits of the mantissa.
      {"00000000000000000000001.5", true},
      {"0.000000000000000000000", true},
      {"000000000000000000000", true},
      {"0000000000000000000000000000000000000000001", true},
      {"12345678901234567890", false},
      {"0.0000000000000000000012345678901234567890", false},
      // Just below and above powers of ten.
      {"9.99999999999999", true},
      {"99999999999999.9", true},
      {"10.00000000000001", true},
      {"0.0999999999999999", true},
      {"9.999999999999999", false},
      {"0.09999999999999999", false},
      {"1e0000", true},
      {"1e00000", false},
      // Not the quick way's, nor numbers.
      {"", false},
      {"-", false},
      {".", false},
      {"+", false},
      {"1e", false},
      {"1e+", false},
      {"1.5 ", false},
      {" 1.5", false},
      {"1,5", false},
      {"0x10", false},
      {"nan", false},
      {"inf", false},
      {"--1", false},
      {"1.2.3", false},
  };
  for (const Case &c : cases) {
    bool took = false;
    EXPECT_TRUE(reads_as_from_chars(c.text, took));
    EXPECT_EQ(took, c.quick) << c.text;
  }
}

// Doubles printed as instruments and programs print them, fixed, %g and
// %e, and strings of random digits: whatever the quick way takes reads as
// from_chars reads it, and it takes every field of at most fifteen digits
// whose exponent is in its range.
TEST(PlainDecimal, RandomFieldsAsFromChars) {
  std::mt19937_64 rng(2027);
  std::uniform_int_distribution<int> decimals(0, 10), digits(1, 17), exponent(-30, 30);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  long taken = 0;
  for (int k = 0; k < 300000; ++k) {
    const double v = mantissa(rng) * std::pow(10.0, exponent(rng) / 3);
    char text[64];
    switch (k % 3) {
      case 0:
        std::snprintf(text, sizeof text, "%.*f", decimals(rng), v);
        break;
      case 1:
        std::snprintf(text, sizeof text, "%.*g", digits(rng), v);
        break;
      default:
        std::snprintf(text, sizeof text, "%.*e", decimals(rng), v);
        break;
    }
    bool took = false;
    ASSERT_TRUE(reads_as_from_chars(text, took));
    taken += took;
  }
  EXPECT_GT(taken, 250000);
  // Random digit strings, a point somewhere, an exponent: up to 19 digits.
  std::uniform_int_distribution<int> length(1, 19), scale(-26, 26);
  for (int k = 0; k < 300000; ++k) {
    const int n = length(rng);
    std::string t;
    if (k % 2 == 1) t += '-';
    const auto point = static_cast<std::size_t>(rng() % (n + 1));
    std::uint64_t m = 0;
    const auto lead = k % 5 == 0 ? rng() % 25 : 0;  // leading zeros
    t.append(lead, '0');
    for (int i = 0; i < n; ++i) {
      if (static_cast<std::size_t>(i) == point) t += '.';
      const auto d = static_cast<unsigned>(rng() % 10);
      t += static_cast<char>('0' + d);
      m = m * 10 + d;
    }
    const int e = k % 4 == 0 ? 0 : scale(rng);
    if (e != 0) t += "e" + std::to_string(e);
    bool took = false;
    ASSERT_TRUE(reads_as_from_chars(t, took));
    // In the quick way's range it must be taken.
    const int k10 = e - (n - static_cast<int>(point));
    if (m < (std::uint64_t{1} << 53) && k10 >= -22 && k10 <= 22) {
      EXPECT_TRUE(took) << t;
    }
  }
}

// The rule: a field is a longest run of bytes that are none of space, tab
// and CR.
std::vector<std::string> split_reference(const std::string &line) {
  std::vector<std::string> out;
  std::string field;
  for (const char c : line) {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!field.empty()) out.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty()) out.push_back(field);
  return out;
}

std::vector<std::string> split(const std::string &line) {
  std::vector<std::string_view> fields;
  seawater::cast::split_blank(line, fields);
  return {fields.begin(), fields.end()};
}

TEST(SplitBlank, FieldsBetweenBlanks) {
  const std::string cnv = "          1     -0.003    23.9945   5.412284 0.0000e+00";
  EXPECT_EQ(split(cnv),
            (std::vector<std::string>{"1", "-0.003", "23.9945", "5.412284", "0.0000e+00"}));
  EXPECT_EQ(split(""), std::vector<std::string>{});
  EXPECT_EQ(split(" \t\r "), std::vector<std::string>{});
  EXPECT_EQ(split("a"), std::vector<std::string>{"a"});
  EXPECT_EQ(split("\ta\r"), std::vector<std::string>{"a"});
  // Other control bytes are no blanks.
  EXPECT_EQ(split(std::string("a\vb\fc\0d e", 9)),
            (std::vector<std::string>{std::string("a\vb\fc\0d", 7), "e"}));
  // Fields across the sixteen-byte pieces, lines of 15 to 33 bytes.
  for (std::size_t n = 1; n <= 50; ++n)
    for (std::size_t cut = 0; cut < n; ++cut) {
      std::string line(n, 'x');
      line[cut] = ' ';
      ASSERT_EQ(split(line), split_reference(line)) << n << " " << cut;
      line.assign(n, ' ');
      line[cut] = 'x';
      ASSERT_EQ(split(line), split_reference(line)) << n << " " << cut;
    }
  std::mt19937_64 rng(1955);
  const char bytes[] = {' ', ' ', ' ', '\t', '\r', 'a', '1', '-', '.', '\n', '\v', '\0', '\x80'};
  for (int k = 0; k < 100000; ++k) {
    std::string line(rng() % 80, ' ');
    for (char &c : line) c = bytes[rng() % sizeof bytes];
    ASSERT_EQ(split(line), split_reference(line)) << k;
  }
}

}  // namespace
