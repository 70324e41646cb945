#include <cmath>
#include <limits>

#include "check.hpp"
#include "seawater.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

using check::Case2;
using check::Case3;

TEST(Sal, CheckValues) {
  const Case2 sal_cases[] = {
      {1, -15, 35}, {1, 0, 35}, {1, 10, 35}, {0.5, 10, 7.632936957}, {1.2, 5, 52.95521645},
  };
  check::expect_table("sal", sal, sal_cases);
  const Case2 dsal_cases[] = {
      {1, 0, 78.3194},
      {1, 10, 78.75915904},
      {0.5, 10, 33.00761503},
      {1.2, 5, 101.6490127},
  };
  check::expect_table("dsal", dsal, dsal_cases);
  // Zeroth coefficients of PSS78_A and PSS78_G.
  EXPECT_EQ(sal(0, 0), 0.008);
  EXPECT_EQ(dsal(0, 0), -0.1692);
}

TEST(Sal, DsalIsTheSlopeOfSal) {
  for (double x : {0.3, 0.8, 1.0, 1.3})
    for (double dT : {-15.0, 0.0, 20.0}) {
      const double h = 1e-6;
      const double numeric = (sal(x + h, dT) - sal(x - h, dT)) / (2 * h);
      EXPECT_NEAR(dsal(x, dT), numeric, 1e-6) << x << ", " << dT;
    }
}

TEST(Salinity, CheckValues) {
  const Case3 cases[] = {
      // PSS78_C(15) is 1.0000000019375, not 1: not exactly 35.
      {42.914, 15, 0, 34.99999992},
      {42.914, 15, 1000, 34.60924523},
      {30, 10, 0, 26.86094693},
      {50, 20, 2000, 36.02649695},
      {20, 5, 3000, 19.02531105},
      {55, 25, 10000, 34.23012046},
      {0.0215, 15, 0, 0.01708707221},
      // Just below the switch at 42: the PSS-78 value unchanged.
      {34.2, 0, 0, 41.96628161},
      {62.34, 25, 0, 41.99173053},
  };
  check::expect_table("salinity", salinity, cases);
}

TEST(Salinity, LowerBoundIsStrict) {
  // 0.021457 / 42.914 is exactly 0.0005 as a double: not above the bound.
  ASSERT_EQ(0.021457 / 42.914, 0.0005);
  for (double T : {-2.0, 15.0, 40.0, kNaN})
    for (double P : {0.0, 5000.0, kNaN}) EXPECT_EQ(salinity(0.021457, T, P), 0.0);
  for (double C : {0.0, -0.0, -1.0, kNaN}) EXPECT_EQ(salinity(C, 15, 0), 0.0) << C;
  EXPECT_GT(salinity(0.0215, 15, 0), 0.0);
}

TEST(Salinity, HighSalinityFormulaAboveFortyTwo) {
  // PSS-78 values above 42 for these inputs: 44.90865008, 47.92993684 and
  // 81.91858200 (sal at the square root of the corrected ratio). The
  // high-salinity formula replaces them; the expected values are that
  // formula worked in exact rational arithmetic at r = Rt, t = T.
  const Case3 cases[] = {
      {60, 20, 500, 44.91592064},
      {70, 25, 0, 47.94309815},
      {100, 20, 0, 77.98394182},
  };
  check::expect_table("salinity", salinity, cases);
}

TEST(Salinity, NaNTemperatureOrPressureGivesNaN) {
  EXPECT_TRUE(std::isnan(salinity(42.914, kNaN, 0)));
  EXPECT_TRUE(std::isnan(salinity(42.914, 15, kNaN)));
}

TEST(Salinity, NaNPss78ValueStaysNaN) {
  // The pressure factor turns negative, so Rt < 0 and sqrt(Rt) is NaN; the
  // high-salinity formula would have made a finite number of it.
  EXPECT_TRUE(std::isnan(salinity(40, 10, -60000)));
}

TEST(Salinity, NoValuePastTheHighSalinityMaximum) {
  // Taken as written the formula would give 11.5 and -270 here.
  EXPECT_TRUE(std::isnan(salinity(150, 20, 0)));
  EXPECT_TRUE(std::isnan(salinity(200, 25, 0)));
}

TEST(Salinity, NaNBeginsAtTheHighSalinityMaximum) {
  // The last value before NaN is the formula's maximum over r, worked
  // independently in exact rational arithmetic: 77.67317512 at 0 degC
  // (r = 2.27678), 82.34968321 at 20 degC (r = 2.36712), 84.87773710 at
  // 35 degC (r = 2.42191).
  const struct {
    double T, maximum;
  } cases[] = {{0, 77.67317512}, {20, 82.34968321}, {35, 84.87773710}};
  for (const auto &c : cases) {
    double lo = 60, hi = 250;  // finite at lo, NaN at hi
    for (int i = 0; i < 200; ++i) {
      const double mid = 0.5 * (lo + hi);
      (std::isnan(salinity(mid, c.T, 0)) ? hi : lo) = mid;
    }
    EXPECT_NEAR(salinity(lo, c.T, 0), c.maximum, 1e-8) << "T " << c.T;
  }
}

TEST(Salinity, RisesWithConductivityOnEachSideOfTheSwitch) {
  for (double T : {0.0, 10.0, 20.0, 30.0})
    for (double P : {0.0, 5000.0}) {
      SCOPED_TRACE(testing::Message() << "T " << T << ", P " << P);
      double prev = salinity(0.05, T, P);
      bool above = false;
      for (double C = 0.1; C < 200.0; C += 0.1) {
        const double s = salinity(C, T, P);
        if (std::isnan(s)) {
          // Past the maximum: once NaN, NaN for every larger conductivity.
          ASSERT_TRUE(above);
          for (double C2 = C; C2 < 250.0; C2 += 1.0) EXPECT_TRUE(std::isnan(salinity(C2, T, P)));
          break;
        }
        if (s > 42.0 && !above) {
          above = true;  // the step at the switch is checked below
        } else {
          EXPECT_GT(s, prev) << "C " << C;
        }
        prev = s;
      }
    }
}

TEST(Salinity, HighSalinityValueMeetsFortyTwoAtTheSwitch) {
  // Find, by bisection on C, the sample whose PSS-78 value is 42; the
  // formula's value there is compared with 42.
  for (double T : {0.0, 5.0, 10.0, 15.0, 20.0, 25.0, 30.0, 35.0})
    for (double P : {0.0, 5000.0}) {
      double lo = 20, hi = 120;
      for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (salinity(mid, T, P) <= 42.0 ? lo : hi) = mid;
      }
      EXPECT_NEAR(salinity(hi, T, P), 42.0, 0.08) << "T " << T << ", P " << P;
    }
}

TEST(Conductivity, CheckValues) {
  const Case3 cases[] = {
      {35, 15, 0, 42.91400008},
      {35, 15, 1000, 43.34608768},
      {35, 15, 10000, 46.04833934},
      {35, 0, 0, 29.03602867},
      {35, 25, 0, 53.06476645},
      {35, 20, 5000, 49.76360759},
      {2, 15, 0, 3.046727000},
      {0.5, 15, 0, 0.8131226100},
      {30, 10, 0, 33.15395981},
      {20, 5, 3000, 20.93226197},
      {40, 25, 2000, 60.61293777},
      {0.0200001, 15, 0, 0.02718113568},
      // Above 42 the PSS-78 value alone is inverted.
      {50, 20, 500, 65.90887804},
  };
  check::expect_table("conductivity", conductivity, cases);
}

TEST(Conductivity, LowerBoundIsStrict) {
  for (double T : {-2.0, 15.0, kNaN})
    for (double P : {0.0, 5000.0, kNaN}) EXPECT_EQ(conductivity(0.02, T, P), 0.0);
  for (double S : {0.0, -1.0, kNaN}) EXPECT_EQ(conductivity(S, 15, 0), 0.0) << S;
  // Between the two lower bounds.
  EXPECT_EQ(conductivity(salinity(0.0215, 15, 0), 15, 0), 0.0);
}

TEST(Conductivity, NaNTemperatureOrPressureGivesNaN) {
  EXPECT_TRUE(std::isnan(conductivity(35, 15, kNaN)));
  EXPECT_TRUE(std::isnan(conductivity(35, kNaN, 0)));
}

TEST(Conductivity, CompositionWithSalinity) {
  const Case3 there_and_back[] = {
      {0.5, 15, 0, 0.5000704812}, {10, 15, 0, 10.00004455}, {35, 15, 0, 35.00000000}};
  for (const Case3 &c : there_and_back)
    EXPECT_CLOSE(salinity(conductivity(c.a, c.b, c.c), c.b, c.c), c.expected, check::ten_digits)
        << c.a;
  const Case3 back_and_there[] = {
      {30, 10, 0, 30.00000045}, {50, 20, 2000, 50.00000000}, {1, 15, 0, 1.000121350}};
  for (const Case3 &c : back_and_there)
    EXPECT_CLOSE(conductivity(salinity(c.a, c.b, c.c), c.b, c.c), c.expected, check::ten_digits)
        << c.a;
}

TEST(Conductivity, InvertsSalinityOverTheOceanRange) {
  for (double S = 0.1; S <= 41.9; S += 0.7)
    for (double T = -2.0; T <= 35.0; T += 3.7)
      for (double P = 0.0; P <= 10000.0; P += 2500.0) {
        const double back = salinity(conductivity(S, T, P), T, P);
        EXPECT_NEAR(back, S, 1e-4) << S << ", " << T << ", " << P;
      }
  EXPECT_NEAR(salinity(conductivity(41.9, 35, 10000), 35, 10000), 41.9, 1e-4);
  EXPECT_NEAR(salinity(conductivity(0.021, -2, 0), -2, 0), 0.021, 1e-4);
}

}  // namespace
