// The quick ways of reading and writing numbers, each against the standard
// function it stands in for: plain_decimal against std::from_chars (every
// bit), format_shortest against std::to_chars (every character), the form
// of a .cnv column of no known form against to_chars and printf, and the
// splitting of a line at blanks against a byte-by-byte reading of the rule.
// Hard cases in tables, then many seeded random ones.
#include "numbers.hpp"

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
#include "text.hpp"

namespace {

using seawater::cast::format_fitted;
using seawater::cast::format_fitted_back;
using seawater::cast::format_shortest;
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
  return ::testing::AssertionFailure()
         << "\"" << text << "\" read as " << a << ", from_chars " << b;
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

// A field is a view into its line: what follows it there is not its own,
// a point or digits included.
TEST(PlainDecimal, ReadsItsFieldOnly) {
  const std::string line = "5.5 1.55 -2.0e1x";
  const struct {
    std::size_t at, size;
    double expected;
  } fields[] = {{0, 1, 5.0}, {4, 3, 1.5}, {4, 1, 1.0}, {9, 6, -20.0}, {9, 4, -2.0}};
  for (const auto &f : fields) {
    double v = 0.0;
    const std::string_view field(line.data() + f.at, f.size);
    ASSERT_TRUE(plain_decimal(field, v)) << field;
    EXPECT_EQ(v, f.expected) << field;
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

std::string shortest(double v) {
  char buf[64];
  return {buf, format_shortest(buf, buf + sizeof buf, v)};
}

std::string to_chars(double v) {
  char buf[64];
  return {buf, std::to_chars(buf, buf + sizeof buf, v).ptr};
}

TEST(FormatShortest, AsToChars) {
  const double cases[] = {0.0, -0.0, 1.0, 0.5, 0.1, 0.2, 0.3, 1e-5, 1e-4, 1.5e-4,
                          0.00021159989793250098, 3.0900863612033716e-06, 1024.850432593365,
                          -2.0136016818699742, 1e15, 1e16, 123456789012345.0, 1234567890123456.0,
                          9007199254740991.0,  // 2^53 - 1
                          9007199254740992.0,  // 2^53
                          4503599627370495.5,
                          // Ties: the doubles 2^50 + k/4 for odd k lie halfway between two
                          // of their sixteen-digit neighbours.
                          1125899906842624.25, 1125899906842624.75, -1125899906842625.25,
                          std::ldexp(1.0, -36), std::nextafter(std::ldexp(1.0, -36), 0.0),
                          std::nextafter(std::ldexp(1.0, -36), 1.0), std::ldexp(1.0, 52),
                          std::nextafter(std::ldexp(1.0, 53), 0.0), 9.999999999999999e-5, 1e-3,
                          9.5367431640625e-07,  // 2^-20
                          1.7976931348623157e308, 4.9406564584124654e-324, 2.2250738585072014e-308,
                          HUGE_VAL, -HUGE_VAL};
  for (const double v : cases) EXPECT_EQ(shortest(v), to_chars(v)) << v;
  // Every power of two and of ten, and the doubles either side.
  for (int e = -1074; e <= 1023; ++e) {
    const double v = std::ldexp(1.0, e);
    for (const double w : {v, std::nextafter(v, 0.0), std::nextafter(v, HUGE_VAL)})
      ASSERT_EQ(shortest(w), to_chars(w)) << w;
  }
  for (int e = -323; e <= 308; ++e) {
    const double v = std::pow(10.0, e);
    for (const double w : {v, std::nextafter(v, 0.0), std::nextafter(v, HUGE_VAL)})
      ASSERT_EQ(shortest(w), to_chars(w)) << w;
  }
}

TEST(FormatShortest, RandomAsToChars) {
  std::mt19937_64 rng(1953);
  // Any bits at all; then the quick way's binades; then decimals of few
  // digits and the doubles beside them (shortest forms of few digits).
  for (int k = 0; k < 200000; ++k) {
    const std::uint64_t bits = rng();
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isnan(v)) {
      ASSERT_EQ(shortest(v), to_chars(v)) << v;
    }
  }
  std::uniform_int_distribution<int> binade(-40, 56);
  for (int k = 0; k < 500000; ++k) {
    double v = std::ldexp(1.0 + static_cast<double>(rng() >> 12) * 0x1p-52, binade(rng));
    if (k % 2 == 1) v = -v;
    ASSERT_EQ(shortest(v), to_chars(v)) << v;
  }
  std::uniform_int_distribution<int> digits(1, 17), scale(-20, 20);
  for (int k = 0; k < 300000; ++k) {
    const auto m = rng() % static_cast<std::uint64_t>(std::pow(10.0, digits(rng)));
    const std::string text = std::to_string(m) + "e" + std::to_string(scale(rng));
    const double v = from_chars(text);
    for (const double w : {v, std::nextafter(v, 0.0), std::nextafter(v, HUGE_VAL)})
      ASSERT_EQ(shortest(w), to_chars(w)) << text;
  }
}

// A .cnv column of no known form, as the writer printed it before its
// quick way: to_chars' shortest text if it fits; else as many decimals as
// fit beside printf's whole part (those of format_fixed, the vendor's
// rounding: printf of the exact value, an exact tie away from zero), else
// printf's %.4e.
std::string fitted_reference(double v, int room) {
  char buf[400];
  char *stop = std::to_chars(buf, buf + sizeof buf, v).ptr;
  if (stop - buf <= room) return {buf, stop};
  const int whole = std::snprintf(buf, sizeof buf, "%.0f", v);
  const int decimals = room - whole - 1;
  if (decimals >= 1 && std::fabs(v) >= 1e-3) {
    double w = v;
    const double t = std::ldexp(w, decimals + 1);
    if (std::fabs(t) < 9007199254740992.0 && t == std::trunc(t) && std::fmod(t, 2.0) != 0.0)
      w = std::nextafter(w, w > 0 ? HUGE_VAL : -HUGE_VAL);
    std::snprintf(buf, sizeof buf, "%.*f", decimals, w);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.4e", v);
  return buf;
}

void expect_fitted(double v, int room) {
  char buf[400];
  const std::string ours(buf, format_fitted(buf, buf + sizeof buf, v, room));
  const std::string expected = fitted_reference(v, room);
  ASSERT_EQ(ours, expected) << v << " in " << room;
  // Backwards, where it is the quick way's: the same text, ending where
  // told, at most 24 characters before.
  char field[64];
  std::memset(field, '#', sizeof field);
  char *start = format_fitted_back(field + 40, v, room);
  const double a = std::fabs(v);
  // Taken wherever a .cnv field of 11 holds it, its room 10.
  const bool quick =
      a >= std::ldexp(1.0, -36) && a < std::ldexp(1.0, 53) && room >= 1 && room <= 11;
  if (quick) {
    ASSERT_NE(start, nullptr) << v << " in " << room;
  }
  if (start != nullptr) {
    ASSERT_EQ(std::string(start, field + 40), expected) << v << " in " << room;
    ASSERT_GE(start, field + 16);
    ASSERT_EQ(field[40], '#');
  }
}

TEST(FormatFitted, AsTheShortestOrPrintf) {
  const double cases[] = {0.0, -0.0, 24.8504455367464, -2.0136016818699742, 3989.175352906176,
                          0.00021159989793250098, 3.0900863612033716e-06, 208.14835989210636, 1e-3,
                          -1e-3, 0.0009999, 0.5, 9.5, 99.5, 999999.5, 9999999.5, 99999.99999999,
                          1e9, 123456789012.0, 1e15, 9e15, 1e16, 1e300, 5e-324, 1e-320, HUGE_VAL,
                          -HUGE_VAL,
                          // ties of the decimals: the vendor's rounding, away from zero
                          2638.3984375, -2638.3984375, 0.125, 1.0009765625};
  for (const double v : cases)
    for (int room = 1; room <= 16; ++room) expect_fitted(v, room);
  std::mt19937_64 rng(1954);
  std::uniform_int_distribution<int> rooms(3, 15), exponent(-14, 12);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  for (int k = 0; k < 400000; ++k) {
    double v = mantissa(rng) * std::pow(10.0, exponent(rng));
    // Every fifth of few digits (shortest forms that fit), every seventh a
    // multiple of 2^-8 (ties at some decimals).
    if (k % 5 == 0) {
      char t[64];
      std::snprintf(t, sizeof t, "%.*g", k % 9 + 1, v);
      v = std::strtod(t, nullptr);
    }
    if (k % 7 == 0) v = std::round(v * 256.0) / 256.0;
    expect_fitted(v, rooms(rng));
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
