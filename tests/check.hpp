// Shared helpers for the table-driven tests.
#ifndef SEAWATER_TESTS_CHECK_HPP
#define SEAWATER_TESTS_CHECK_HPP

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace check {

// Values given to ten significant digits: a relative tolerance of 5e-10.
constexpr double ten_digits = 5e-10;

inline ::testing::AssertionResult close(double actual, double expected, double rel) {
  if (std::isnan(expected)) {
    if (std::isnan(actual)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected NaN, got " << actual;
  }
  const double err = std::fabs(actual - expected);
  if (err <= rel * std::fabs(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << std::to_string(actual) << " (" << actual << "), expected " << expected
         << ", relative error " << err / std::fabs(expected) << " > " << rel;
}

inline std::uint64_t bits(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

// Rows of check values: the arguments, then the expected result.
struct Case2 {
  double a, b, expected;
};
struct Case3 {
  double a, b, c, expected;
};

// Checks f on every row, each failure naming the call.
template <std::size_t N>
void expect_table(const char *name, double (*f)(double, double), const Case2 (&rows)[N],
                  double rel = ten_digits) {
  for (const Case2 &r : rows)
    EXPECT_TRUE(close(f(r.a, r.b), r.expected, rel)) << name << "(" << r.a << ", " << r.b << ")";
}

template <std::size_t N>
void expect_table(const char *name, double (*f)(double, double, double), const Case3 (&rows)[N],
                  double rel = ten_digits) {
  for (const Case3 &r : rows)
    EXPECT_TRUE(close(f(r.a, r.b, r.c), r.expected, rel))
        << name << "(" << r.a << ", " << r.b << ", " << r.c << ")";
}

}  // namespace check

#define EXPECT_CLOSE(actual, expected, rel) EXPECT_TRUE(check::close((actual), (expected), (rel)))

#endif
