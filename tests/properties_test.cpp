/*
 * Pins six seawater property functions to tables of expected numbers and to rules their results
 * must obey, such as sign, symmetry and direction of change. Each function has a table test that
 * hands the function itself and its rows to check::expect_table; points that need an exact or NaN
 * result get assertions of their own. The tests share only the constant kNaN, so they can run in
 * any order.
 */
#include <cmath>
#include <limits>

#include "check.hpp"
#include "seawater.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

using check::Case2;
using check::Case3;

TEST(SpecificHeat, CheckValues) {
  const Case3 cases[] = {
      {35, 0, 0, 3986.532920},     {35, 20, 0, 3993.854243},     {0, 20, 5000, 4052.969252},
      {35, 25, 1000, 3975.796182}, {40, 40, 10000, 3849.499481}, {35, 10, 10000, 3804.415449},
  };
  check::expect_table("specificHeat", specificHeat, cases);
  // With S, T and P all zero the result must be this very double; no tolerance applies.
  EXPECT_EQ(specificHeat(0, 0, 0), 4217.4);
  // sqrt(S) enters the one-atmosphere term too.
  EXPECT_TRUE(std::isnan(specificHeat(-1, 10, 100)));
  EXPECT_TRUE(std::isnan(specificHeat(-1, 10, 0)));
}

TEST(FusionTemperature, CheckValues) {
  const Case2 cases[] = {
      {0, 10000, -7.530000000}, {35, 0, -1.922301341},   {34.5, 0, -1.893625252},
      {40, 0, -2.212067466},    {40, 500, -2.588567466}, {35, 1000, -2.675301341},
  };
  check::expect_table("fusionTemperature", fusionTemperature, cases);
  EXPECT_TRUE(std::isnan(fusionTemperature(-1, 0)));
}

TEST(FusionTemperature, FreshWaterAtTheSurfaceIsNegativeZero) {
  const double tf = fusionTemperature(0, 0);
  // -0.0 == 0.0 holds, so this line accepts either zero; the sign bit below tells them apart.
  EXPECT_EQ(tf, 0.0);
  EXPECT_TRUE(std::signbit(tf));
}

// 500 dbar lower the point by 500 * 0.000753 = 0.3765 degC, as the S = 40 rows of the table show:
// -2.212067466 to -2.588567466.
TEST(FusionTemperature, FallsLinearlyWithPressure) {
  // 0.000753 degC per decibar, whatever the salinity.
  for (double S : {0.0, 20.0, 40.0})
    EXPECT_NEAR(fusionTemperature(S, 0) - fusionTemperature(S, 500), 0.3765, 1e-12) << S;
}

// S = -1 is an ordinary finite row here, while specificHeat, fusionTemperature and soundVelocity
// give NaN for it.
TEST(AdiabaticTemperatureGradient, CheckValues) {
  const Case3 cases[] = {
      {0, 0, 0, -3.0459e-05},         {35, 20, 0, 1.8427324e-04},  {35, 25, 1000, 2.228395306e-04},
      {40, 40, 10000, 3.2559758e-04}, {0, 20, 5000, 1.946495e-04}, {-1, 10, 100, 6.357732563e-05},
  };
  check::expect_table("adiabaticTemperatureGradient", adiabaticTemperatureGradient, cases);
  EXPECT_EQ(adiabaticTemperatureGradient(35, 0, 0), 3.5803e-05);
  EXPECT_TRUE(std::isnan(adiabaticTemperatureGradient(35, kNaN, 0)));
}

TEST(Depth, CheckValues) {
  const Case2 cases[] = {
      {10000, 30, 9712.653072}, {1000, 0, 992.1170956},   {1000, 90, 986.8848217},
      {10000, 0, 9725.470875},  {10000, 90, 9674.231441}, {5000, 45, 4902.080752},
      {2000, 60, 1971.716718},  {-100, 30, -99.34355177},
  };
  check::expect_table("depth", depth, cases);
}

TEST(Depth, SymmetriesAndLimits) {
  // 1e6 is no real latitude, yet zero pressure must still give zero depth.
  for (double lat : {0.0, 17.5, 45.0, 90.0, -90.0, 1e6}) EXPECT_EQ(depth(0, lat), 0.0) << lat;
  for (double P : {100.0, 5000.0, 10000.0}) {
    for (double lat : {10.0, 45.0, 72.0})
      EXPECT_EQ(depth(P, lat), depth(P, -lat)) << P << ", " << lat;
    // 60 and 120 degrees have the same sine, but the computed sines may differ in their last bits,
    // hence a tolerance where the change of sign above needs none.
    EXPECT_CLOSE(depth(P, 60), depth(P, 120), 1e-15);
    // Gravity is largest at the poles: the same pressure is reached sooner.
    EXPECT_LT(depth(P, 90), depth(P, 0));
    EXPECT_LT(depth(P, -90), depth(P, 45));
  }
  EXPECT_TRUE(std::isnan(depth(1000, kNaN)));
  // An infinite angle has no sine, so the result is NaN.
  EXPECT_TRUE(std::isnan(depth(1000, std::numeric_limits<double>::infinity())));
}

TEST(SoundVelocity, CheckValues) {
  const Case3 cases[] = {
      {0, 20, 0, 1482.343308},     {35, 0, 0, 1449.138828},      {35, 20, 0, 1521.461973},
      {35, 10, 1000, 1506.338153}, {35, 25, 10000, 1699.224817}, {40, 40, 10000, 1731.995394},
  };
  check::expect_table("soundVelocity", soundVelocity, cases);
  EXPECT_EQ(soundVelocity(0, 0, 0), 1402.388);
  EXPECT_TRUE(std::isnan(soundVelocity(-1, 10, 0)));
}

TEST(SaturationO2, CheckValues) {
  const Case2 cases[] = {
      {0, 20, 284.6505393},  {0, 0, 456.9818341},   {35, 20, 225.5363503}, {35, 0, 347.8999479},
      {35, 10, 274.5972966}, {35, 30, 190.7485280}, {40, 25, 200.2552048},
  };
  check::expect_table("saturationO2", saturationO2, cases);
  EXPECT_TRUE(std::isnan(saturationO2(kNaN, 10)));
}

TEST(SaturationO2, FallsWithSalinityAndWithTemperature) {
  for (double S = 0.0; S <= 42.0; S += 0.5)
    for (double T = -2.0; T <= 40.0; T += 0.5) {
      const double c = saturationO2(S, T);
      // Keeps the neighbour inside the grid. Steps of 0.5 are exact in binary, so the loops reach
      // 42.0 and 40.0 exactly and visit 85 by 85 points.
      if (S + 0.5 <= 42.0) {
        EXPECT_LT(saturationO2(S + 0.5, T), c) << S << ", " << T;
      }
      if (T + 0.5 <= 40.0) {
        EXPECT_LT(saturationO2(S, T + 0.5), c) << S << ", " << T;
      }
    }
}

// A single NaN argument must be enough to make the result NaN.
TEST(OtherProperties, NaNPropagates) {
  EXPECT_TRUE(std::isnan(specificHeat(35, 10, kNaN)));
  EXPECT_TRUE(std::isnan(fusionTemperature(35, kNaN)));
  EXPECT_TRUE(std::isnan(adiabaticTemperatureGradient(kNaN, 10, 0)));
  EXPECT_TRUE(std::isnan(depth(kNaN, 30)));
  EXPECT_TRUE(std::isnan(soundVelocity(35, kNaN, 0)));
  EXPECT_TRUE(std::isnan(saturationO2(35, kNaN)));
}

}  // namespace
