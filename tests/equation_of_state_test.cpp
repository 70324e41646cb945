#include <cmath>
#include <limits>

#include "check.hpp"
#include "seawater.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

using check::Case3;

TEST(Density, CheckValues) {
  const Case3 cases[] = {
      {0, 25, 0, 997.0479575},      {35, 0, 0, 1028.106331},     {35, 25, 0, 1023.343058},
      {35, 25, 10000, 1062.538172}, {35, 0, 10000, 1070.958384}, {40, 40, 10000, 1059.820377},
      {35, 25, -100, 1022.911308},
  };
  check::expect_table("density", density, cases);
  // Pure water at 0 degC, surface: the zeroth coefficient, exactly.
  EXPECT_EQ(density(0, 0, 0), 999.842594);
}

TEST(Density, NegativePressureExtrapolates) {
  EXPECT_LT(density(35, 25, -100), density(35, 25, 0));
}

TEST(AnomalyRoute, CheckValues) {
  const Case3 anomaly[] = {
      {0, 0, 0, 2.749539368e-05},
      {35, 25, 0, 4.527371936e-06},
      {35, 25, 10000, 7.399560185e-06},
  };
  check::expect_table("volumeAnomaly", volumeAnomaly, anomaly);
  const Case3 vol[] = {
      {0, 0, 0, 1.000157462e-03},
      {35, 25, 0, 9.771894401e-04},
      {35, 25, 10000, 9.411426879e-04},
  };
  check::expect_table("volume", volume, vol);
  const Case3 sigma[] = {
      {35, 25, 0, 23.34305848},
      {35, 25, 10000, 62.53816982},
      {35, 0, 10000, 70.95838189},
  };
  check::expect_table("densitySigma", densitySigma, sigma);
  // -28.263737 + 28.106331
  EXPECT_NEAR(densitySigma(0, 0, 0), -0.157406, 1e-14);
}

TEST(AnomalyRoute, StandardOceanAgainstItselfIsZero) {
  EXPECT_NEAR(volumeAnomaly(35, 0, 0), 0.0, 1e-12);
  EXPECT_NEAR(volumeAnomaly(35, 0, 10000), 0.0, 1e-12);
}

TEST(AnomalyRoute, NonPositivePressureGivesTheSurfaceValueExactly) {
  // Over a grid of waters, among them many where the full formula at P = 0
  // would differ from the surface value in the last bits.
  for (double S = 0.0; S <= 42.0; S += 3.5)
    for (double T = -2.0; T <= 40.0; T += 3.0) {
      const double surface[] = {volumeAnomaly(S, T, -100.0), volume(S, T, -100.0),
                                densitySigma(S, T, -100.0)};
      for (double P : {0.0, -0.0, -1e-300, -100.0}) {
        EXPECT_EQ(check::bits(volumeAnomaly(S, T, P)), check::bits(surface[0])) << S << T << P;
        EXPECT_EQ(check::bits(volume(S, T, P)), check::bits(surface[1])) << S << T << P;
        EXPECT_EQ(check::bits(densitySigma(S, T, P)), check::bits(surface[2])) << S << T << P;
      }
      // The surface value by its closed form: density at P = 0 less 1000.
      EXPECT_NEAR(densitySigma(S, T, 0.0), density(S, T, 0.0) - 1000.0, 1e-12);
    }
}

TEST(AnomalyRoute, VolumeLessAnomalyIsTheStandardOcean) {
  // V35(0) = 1/1028.1063 at the surface, V35(p) below it.
  EXPECT_CLOSE(volume(20, 10, 0) - volumeAnomaly(20, 10, 0), 1.0 / 1028.1063, 1e-12);
  EXPECT_CLOSE(volume(35, 25, -5) - volumeAnomaly(35, 25, -5), 9.726620681e-04, check::ten_digits);
  EXPECT_CLOSE(volume(35, 25, 10000) - volumeAnomaly(35, 25, 10000), 9.337431277e-04,
               check::ten_digits);
  // V35(p) depends on pressure alone.
  EXPECT_CLOSE(volume(5, 30, 10000) - volumeAnomaly(5, 30, 10000), 9.337431277e-04, 1e-9);
}

TEST(AnomalyRoute, SigmaIsTheInverseVolumeLessItsReference) {
  // 1028.1063 - 28.106331 = 999.999969
  for (double S : {0.0, 20.0, 35.0, 42.0})
    for (double T : {-2.0, 10.0, 40.0})
      for (double P : {0.0, 2500.0, 10000.0}) {
        SCOPED_TRACE(testing::Message() << S << ", " << T << ", " << P);
        EXPECT_NEAR(densitySigma(S, T, P), 1.0 / volume(S, T, P) - 999.999969, 1e-10);
      }
}

TEST(AnomalyRoute, AgreesWithTheDirectRoute) {
  // At the surface the routes differ only by rounding; under pressure by the
  // small offsets between their reference values.
  for (double S : {0.0, 35.0, 42.0})
    for (double T : {-2.0, 15.0, 40.0}) {
      SCOPED_TRACE(testing::Message() << S << ", " << T);
      EXPECT_NEAR(densitySigma(S, T, 0), density(S, T, 0) - 1000.0, 1e-13);
      // Just below the surface (about 0.0045 kg/m^3 a dbar from the compression) too.
      for (double P : {0.5, 1.0})
        EXPECT_NEAR(densitySigma(S, T, P), density(S, T, P) - 1000.0, 2.5e-6) << P;
      for (double P : {1000.0, 5000.0, 10000.0}) {
        const double lower = density(S, T, P) - 1000.0 - densitySigma(S, T, P);
        EXPECT_GT(lower, 0.0);
        EXPECT_LT(lower, 2.5e-6);
      }
    }
  EXPECT_NEAR(density(35, 25, 10000) - 1000.0 - densitySigma(35, 25, 10000), 1.938e-06, 1e-9);
  // The specific volume exceeds 1/density by a relative 2.99e-08 to 3.21e-08
  // over the ocean's range, from the same two reference offsets.
  for (double S = 0.0; S <= 42.0; S += 6.0)
    for (double T = -2.0; T <= 40.0; T += 6.0)
      for (double P = 0.0; P <= 10000.0; P += 2000.0) {
        const double excess = volume(S, T, P) * density(S, T, P) - 1.0;
        EXPECT_GT(excess, 2.99e-08) << S << ", " << T << ", " << P;
        EXPECT_LT(excess, 3.21e-08) << S << ", " << T << ", " << P;
      }
  EXPECT_NEAR(density(35, 0, 10000) - 1000.0 - densitySigma(35, 0, 10000), 2.185e-06, 1e-9);
}

TEST(EquationOfState, NegativeSalinityAndNaNGiveNaN) {
  using Fn = double (*)(double, double, double);
  for (Fn f : {Fn{density}, Fn{densitySigma}, Fn{volume}, Fn{volumeAnomaly}}) {
    EXPECT_TRUE(std::isnan(f(-1, 10, 0)));
    EXPECT_TRUE(std::isnan(f(-1, 10, 1000)));
    EXPECT_TRUE(std::isnan(f(kNaN, 10, 1000)));
    EXPECT_TRUE(std::isnan(f(35, kNaN, 1000)));
    EXPECT_TRUE(std::isnan(f(35, 10, kNaN)));
  }
}

}  // namespace
