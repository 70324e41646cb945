#include <cmath>
#include <limits>

#include "check.hpp"
#include "seawater.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kOneTwoThree[] = {1.0, 2.0, 3.0};
// A caller's copy of the standard ocean's bulk-modulus polynomial.
const double kBulk[] = {21582.27, 3.359406, 5.03217e-05};

TEST(Kernel, WorkedChecks) {
  // 1 + 2*2 + 3*4 and 1 + 2/2 + 3/4, both exact in binary.
  EXPECT_EQ(polynome(2.0, kOneTwoThree, 24), 17.0);
  EXPECT_EQ(polynome_neg(2.0, kOneTwoThree, 24), 2.75);
  EXPECT_CLOSE(polynome(10.0, kBulk, 24), 21615.86909217, 1e-14);
  EXPECT_CLOSE(polynome_neg(10.0, kBulk, 24), 21582.6059411032, 1e-14);
}

TEST(Kernel, ZeroReturnsTheConstantCoefficient) {
  EXPECT_EQ(polynome(0.0, kBulk, 24), 21582.27);
  EXPECT_EQ(polynome_neg(0.0, kBulk, 24), kInf);  // divides by zero
}

TEST(Kernel, SizeRoundsDownToWholeCoefficients) {
  EXPECT_EQ(polynome(2.0, kOneTwoThree, 20), polynome(2.0, kOneTwoThree, 16));
  EXPECT_EQ(polynome(2.0, kOneTwoThree, 16), 5.0);
  EXPECT_EQ(polynome_neg(2.0, kOneTwoThree, 23), 2.0);
}

TEST(Kernel, OneCoefficientNeverTouchesX) {
  const double d[] = {0.00048314};
  for (double x : {0.0, -0.0, kNaN, kInf, -kInf, 3.5}) {
    EXPECT_EQ(polynome(x, d, 8), 0.00048314) << x;
    EXPECT_EQ(polynome_neg(x, d, 8), 0.00048314) << x;
  }
}

TEST(Kernel, SizeBelowOneCoefficientIsTheEmptySum) {
  // The table is not read: a null pointer must be safe here.
  for (int size : {7, 1, 0, -1, -8, std::numeric_limits<int>::min()}) {
    EXPECT_EQ(polynome(2.0, nullptr, size), 0.0) << size;
    EXPECT_EQ(polynome_neg(2.0, nullptr, size), 0.0) << size;
  }
}

TEST(Kernel, NaNPropagates) {
  EXPECT_TRUE(std::isnan(polynome(kNaN, kOneTwoThree, 24)));
  EXPECT_TRUE(std::isnan(polynome_neg(kNaN, kOneTwoThree, 24)));
  const double with_nan[] = {1.0, kNaN};
  EXPECT_TRUE(std::isnan(polynome(1.0, with_nan, 16)));
}

// Tables longer than the unrolled forms take the run-time loop: the
// coefficients k + 1 at x = 2 and x = 1/2 have closed forms,
// sum (k+1) 2^k = (n-1) 2^n + 1 and sum (k+1) 2^-k = 4 - (n+2) 2^(1-n),
// exact in binary up to 47 coefficients. A guard before the table catches a
// loop that runs a step too far.
TEST(Kernel, LongTablesAgainstClosedForms) {
  constexpr int kMax = 1000;
  double storage[kMax + 1];
  storage[0] = 1e6;  // the guard
  double *table = storage + 1;
  for (int k = 0; k < kMax; ++k) table[k] = k + 1.0;
  for (int n : {7, 8, 9, 13, 16, 17, 31, 33, 47}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(polynome(2.0, table, 8 * n), (n - 1) * std::ldexp(1.0, n) + 1);
    EXPECT_EQ(polynome_neg(2.0, table, 8 * n), 4.0 - (n + 2) * std::ldexp(1.0, 1 - n));
    EXPECT_EQ(polynome(0.5, table, 8 * n), polynome_neg(2.0, table, 8 * n));
  }
  for (int n : {100, 257, kMax}) {
    SCOPED_TRACE(n);
    EXPECT_CLOSE(polynome(0.5, table, 8 * n), 4.0 - (n + 2) * std::ldexp(1.0, 1 - n), 1e-15);
    EXPECT_CLOSE(polynome_neg(2.0, table, 8 * n), 4.0 - (n + 2) * std::ldexp(1.0, 1 - n), 1e-15);
    EXPECT_CLOSE(polynome_neg(-3.0, table, 8 * n), 0.5625, 1e-15);  // 1 / (1 + 1/3)^2
  }
}

TEST(Kernel, NegDividesAtEachStepRatherThanUsingTheReciprocal) {
  // 49 / 49 is exactly 1; 49 * (1/49) rounds to 1 - 2^-53.
  const double c[] = {0.0, 49.0};
  EXPECT_EQ(polynome_neg(49.0, c, 16), 1.0);
  EXPECT_NE(polynome(1.0 / 49.0, c, 16), 1.0);
}

}  // namespace
