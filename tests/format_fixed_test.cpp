// The .cnv writer's fixed-point digits: its exact integer path against
// printf of the exact binary value, a tie moved one double away from zero
// first (the rule of the vendor's files), over every magnitude a .cnv
// prints and the edges of that path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "numbers.hpp"

namespace {

std::string reference(double v, int d) {
  // v 10^d ends in exactly one half when v 2^(d+1) is an odd integer.
  const double t = std::ldexp(v, d + 1);
  if (std::fabs(t) < 9007199254740992.0 && t == std::trunc(t) && std::fmod(t, 2.0) != 0.0)
    v = std::nextafter(v, v > 0 ? HUGE_VAL : -HUGE_VAL);
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", d, v);
  return buf;
}

std::string ours(double v, int d) {
  char buf[400];
  const char *end = seawater::cast::format_fixed(buf, buf + sizeof buf, v, d);
  return std::string(static_cast<const char *>(buf), end);
}

TEST(FormatFixed, AgreesWithPrintfOfTheExactValue) {
  const double edges[] = {0.0,
                          -0.0,
                          0.5,
                          -0.5,
                          2.5,
                          1e-300,
                          -4e-320,  // subnormal
                          0.0005,
                          -0.0004999,
                          2638.33984375,  // a raw frequency, 675415/256
                          2638.3984375,   // a tie at three decimals
                          -2638.3984375,
                          999999999.9999999,
                          -999999999.5,
                          123456789.123456789,
                          std::ldexp(1.0, 29) + 0.5,
                          0.1,
                          0.125,
                          9.5e-10};
  for (const double v : edges)
    for (int d = 0; d <= 9; ++d) EXPECT_EQ(ours(v, d), reference(v, d)) << v << " " << d;
  std::mt19937_64 rng(1978);
  std::uniform_int_distribution<int> decimals(0, 9), exponent(-12, 9);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  for (int k = 0; k < 200000; ++k) {
    const int d = decimals(rng);
    double v = mantissa(rng) * std::pow(10.0, exponent(rng) - 1);
    // Every fourth a multiple of 2^-8 or 2^-12: ties at some decimals.
    if (k % 4 == 0) v = std::round(v * 256.0) / 256.0;
    if (k % 4 == 1) v = std::round(v * 4096.0) / 4096.0;
    // And the doubles either side of one: a hair from a tie.
    if (k % 8 == 2) v = std::nextafter(std::round(v * 256.0) / 256.0, HUGE_VAL);
    if (k % 8 == 6) v = std::nextafter(std::round(v * 4096.0) / 4096.0, -HUGE_VAL);
    // The reference's step to the next double is a step past the next
    // decimal too where doubles are further apart than half a unit.
    if (std::nextafter(std::fabs(v), HUGE_VAL) - std::fabs(v) >= 0.5 * std::pow(10.0, -d)) continue;
    ASSERT_EQ(ours(v, d), reference(v, d)) << v << " " << d;
  }
  // There, the exact value: 220738955 + 4/4096 = 220738955.0009765625, a tie
  // at nine decimals, rounds away from zero (printf of the next double up
  // would give ...976592).
  EXPECT_EQ(ours(220738955.0009765625, 9), "220738955.000976563");
  EXPECT_EQ(ours(-220738955.0009765625, 9), "-220738955.000976563");
  // Beyond the integer path: printf's own digits.
  EXPECT_EQ(ours(1e9, 2), "1000000000.00");
  EXPECT_EQ(ours(-3.5e15, 1), "-3500000000000000.0");
  EXPECT_EQ(ours(1.25, 12), "1.250000000000");
  // And its exact ties away from zero too (printf alone rounds them to
  // even): a time in seconds since 1970 with half a second, 2^-11 =
  // 0.00048828125 at ten decimals, 1 + 2^-13 = 1.0001220703125 at twelve.
  EXPECT_EQ(ours(1000000000.5, 0), "1000000001");
  EXPECT_EQ(ours(-1700000000.5, 0), "-1700000001");
  EXPECT_EQ(ours(1700000002.25, 1), "1700000002.3");
  EXPECT_EQ(ours(std::ldexp(1.0, -11), 10), "0.0004882813");
  EXPECT_EQ(ours(1.0 + std::ldexp(1.0, -13), 12), "1.000122070313");
}

// The in-place form the .cnv writer uses: the same text ending where it is
// told, for every value of its range; outside it, nothing.
TEST(FormatFixed, BackwardsIsTheSameText) {
  std::mt19937_64 rng(1979);
  std::uniform_int_distribution<int> decimals(0, 9), exponent(-12, 9);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  for (int k = 0; k < 100000; ++k) {
    const int d = decimals(rng);
    double v = mantissa(rng) * std::pow(10.0, exponent(rng) - 1);
    if (k % 3 == 0) v = std::round(v * 256.0) / 256.0;
    if (!(std::fabs(v) < 1e9)) continue;
    char buf[64];
    std::fill(buf, buf + sizeof buf, '#');
    char *start = seawater::cast::format_fixed_back(buf + 40, v, d);
    ASSERT_NE(start, nullptr) << v;
    ASSERT_EQ(std::string(start, buf + 40), ours(v, d)) << v << " " << d;
    ASSERT_EQ(buf[40], '#');  // nothing after its end
  }
  char buf[64];
  EXPECT_EQ(seawater::cast::format_fixed_back(buf + 40, 1e9, 2), nullptr);
  EXPECT_EQ(seawater::cast::format_fixed_back(buf + 40, std::nan(""), 2), nullptr);
  EXPECT_EQ(seawater::cast::format_fixed_back(buf + 40, 1.5, 10), nullptr);
  EXPECT_EQ(std::string(seawater::cast::format_fixed_back(buf + 40, -0.0, 3), buf + 40), "-0.000");
}

std::string exponent_reference(double v, int d) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*e", d, v);
  return buf;
}

std::string exponent_ours(double v, int d) {
  char buf[400];
  const char *end = seawater::cast::format_exponent(buf, buf + sizeof buf, v, d);
  return std::string(static_cast<const char *>(buf), end);
}

// The exponent form (a PAR column, the flag, a value too wide for its
// field) is printf's "%.*e" of the exact binary value, an exact tie to
// even: over magnitudes from 1e-30 to 1e30 and 0 to 9 digits, with values
// a hair from a half, powers of ten and those that round up to the next.
TEST(FormatExponent, AgreesWithPrintf) {
  const double edges[] = {0.0,     -0.0,     1.0,      10.0,      0.1,         1e-15,
                          9.99995, -9.99995, 99999.5,  0.125,     2.5,         1.5,
                          0.5,     1e20,     1e-16,    1e22,      123456.5,    1.00005,
                          1e300,   -4e-320,  HUGE_VAL, -HUGE_VAL, std::nan("")};
  for (const double v : edges)
    for (int d = 0; d <= 9; ++d) EXPECT_EQ(exponent_ours(v, d), exponent_reference(v, d)) << v;
  std::mt19937_64 rng(1980);
  std::uniform_int_distribution<int> digits(0, 9), exponent(-30, 30);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  for (int k = 0; k < 300000; ++k) {
    const int d = digits(rng);
    const int e = exponent(rng);
    double v = mantissa(rng) * std::pow(10.0, e);
    // Halves of the last digit kept, and the doubles beside them.
    if (k % 4 == 0) {
      const double unit = std::pow(10.0, e - d);
      v = (std::floor(v / unit) + 0.5) * unit;
      if (k % 8 == 4) v = std::nextafter(v, HUGE_VAL);
    }
    // Powers of ten, and just below them.
    if (k % 16 == 1) v = std::pow(10.0, e);
    if (k % 16 == 3) v = std::nextafter(std::pow(10.0, e), 0.0);
    ASSERT_EQ(exponent_ours(v, d), exponent_reference(v, d)) << v << " " << d;
  }
}

// The vendor's print of its derived columns, each case a cell of its files
// (g01mcan06c.cnv, the SBE 19plus o2-full and Ox-Sat files) or the edge of
// the rule: fixed in the field, %.4e beyond 10^(9 - decimals) and below
// 1e-6, a negative value's exponent form with 3 digits, -0.000 kept.
TEST(FormatDerived, TheVendorsCells) {
  const struct {
    double v;
    int decimals;
    const char *text;
  } cases[] = {
      {242.9241, 3, "242.924"},          // sbeox0Mm/Kg
      {-9527.3049, 3, "-9527.305"},      // a dropout's oxygen
      {-5507.153441, 5, "-5507.15344"},  // 11 characters: the field is full
      {634620.4, 5, "6.3462e+05"},       // oxsatMm/Kg beyond 10^4
      {65805.1, 5, "6.5805e+04"},
      {9999.999994, 5, "9999.99999"},  // below the bound, fixed
      {12345.6, 5, "1.2346e+04"},
      {9.99999999, 8, "9.99999999"},
      {15.0, 8, "1.5000e+01"},
      {0.5, 9, "0.500000000"},
      {1.5, 9, "1.5000e+00"},
      {-67060.8024, 3, "-67060.802"},  // sva
      {5.1159e-13, 3, "5.1159e-13"},   // dz/dtM of two equal pressures
      {-5.1159e-13, 3, "-5.116e-13"},
      {-1.0232e-12, 3, "-1.023e-12"},
      {3.0337e-14, 5, "3.0337e-14"},   // sbox1dV/dT
      {-0.0004, 3, "-0.000"},          // a small negative keeps its sign
      {-0.0000066667, 5, "-0.00001"},  // above the noise bound, fixed
      {0.0, 3, "0.000"},
      {0.0, 5, "0.00000"},
      {9.9e-7, 3, "9.9000e-07"},
      {1e-6, 3, "0.000"},
      {999999.9994, 3, "999999.999"},
      {1e6, 3, "1.0000e+06"},
      {-1e6, 3, "-1.000e+06"},
      {1e9, 0, "1.0000e+09"},
      {7.0, 0, "7"},  // bpos
  };
  for (const auto &c : cases) {
    char buf[64];
    const char *end = seawater::cast::format_derived(buf, buf + sizeof buf, c.v, c.decimals);
    EXPECT_EQ(std::string(static_cast<const char *>(buf), end), c.text) << c.v;
    EXPECT_LE(end - buf, 11) << c.v;
  }
  // The plume anomaly: always the exponent form.
  for (const auto &[v, text] : {std::pair{29.8364, "2.9836e+01"}, std::pair{-90.5049, "-9.050e+01"},
                                std::pair{0.0, "0.0000e+00"}}) {
    char buf[64];
    const char *end = seawater::cast::format_derived_exponent(buf, buf + sizeof buf, v);
    EXPECT_EQ(std::string(static_cast<const char *>(buf), end), text) << v;
  }
}

}  // namespace
