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

}  // namespace check

#define EXPECT_CLOSE(actual, expected, rel) EXPECT_TRUE(check::close((actual), (expected), (rel)))

#endif
