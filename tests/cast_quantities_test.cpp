// Potential temperature and density: the published check value, and the
// identities that hold whatever the coefficients: no move, no change; there
// and back; the direction of the change; the two routes to sigma. The
// vendor's steric, thermosteric and plume anomalies against the library's
// own routes.
#include "cast_quantities.hpp"

#include <cmath>

#include "check.hpp"
#include "seawater.h"

namespace {

using seawater::potentialDensity;
using seawater::potentialTemperature;

TEST(PotentialTemperature, CheckValue) {
  // UNESCO 1983: 36.89073 degC; to ten digits by hand from the printed
  // coefficients, 36.89072645.
  EXPECT_NEAR(potentialTemperature(40, 40, 10000, 0), 36.89073, 5e-6);
  EXPECT_CLOSE(potentialTemperature(40, 40, 10000, 0), 36.89072645, check::ten_digits);
  // Ten sub-steps of the same scheme converge elsewhere (36.89069): one step
  // is the algorithm.
  double t = 40.0;
  for (int k = 0; k < 10; ++k) t = potentialTemperature(40, t, 10000 - 1000 * k, 9000 - 1000 * k);
  EXPECT_NEAR(t, 36.89069, 5e-6);
}

TEST(PotentialTemperature, AtItsOwnPressureIsTheTemperature) {
  for (double S : {0.0, 20.0, 35.0, 42.0})
    for (double T : {-2.0, 0.0, 4.5, 30.0})
      for (double P : {0.0, 1000.0, 6000.0}) EXPECT_EQ(potentialTemperature(S, T, P, P), T);
}

TEST(PotentialTemperature, ThereAndBackAcrossTheOceansRange) {
  // One step's error grows as the fifth power of the distance: within 1e-6
  // degC up to 4000 dbar there and back, 1.1e-4 over 10000 (fresh water at
  // -2 degC, the worst case).
  double near = 0.0, far = 0.0;
  for (double S = 0.0; S <= 42.0; S += 6.0)
    for (double T = -2.0; T <= 40.0; T += 3.5)
      for (double P = 0.0; P <= 10000.0; P += 1000.0)
        for (double Pr = 0.0; Pr <= 10000.0; Pr += 1000.0) {
          const double back = potentialTemperature(S, potentialTemperature(S, T, P, Pr), Pr, P);
          double &worst = std::fabs(P - Pr) <= 4000.0 ? near : far;
          worst = std::fmax(worst, std::fabs(back - T));
        }
  EXPECT_LT(near, 1e-6);
  EXPECT_LT(far, 1.1e-4);
}

TEST(PotentialTemperature, MovesTheWayTheGradientPoints) {
  // Brought up, a parcel cools where the lapse rate is positive and warms
  // where it is negative (fresh water near 0 degC).
  EXPECT_LT(potentialTemperature(35, 20, 5000, 0), 20.0);
  EXPECT_GT(potentialTemperature(0, 0, 1000, 0), 0.0);
  EXPECT_GT(potentialTemperature(35, 20, 0, 5000), 20.0);  // brought down: warms
  for (double S : {0.0, 10.0, 35.0})
    for (double T : {-2.0, 0.0, 1.0, 10.0, 25.0}) {
      const double gradient = adiabaticTemperatureGradient(S, T, 500.0);
      if (std::fabs(gradient) < 1e-6) continue;
      const double change = potentialTemperature(S, T, 500.0, 0.0) - T;
      EXPECT_EQ(change<0, gradient> 0) << S << " " << T;
    }
}

TEST(PotentialDensity, AgreesWithTheAnomalyRouteAndTheInSituDensity) {
  for (double S : {0.0, 20.0, 35.0, 42.0})
    for (double T : {-2.0, 5.0, 20.0, 40.0})
      for (double P : {0.0, 2000.0, 10000.0}) {
        const double theta = potentialTemperature(S, T, P, 0.0);
        // sigma-theta by the direct route against the anomaly route at the
        // surface.
        EXPECT_NEAR(potentialDensity(S, T, P, 0.0) - 1000.0, densitySigma(S, theta, 0.0), 2.5e-6);
        // Referred to its own pressure it is the in-situ density.
        EXPECT_EQ(potentialDensity(S, T, P, P), density(S, T, P));
      }
}

TEST(StericAnomaly, TheVendorsRouteMeetsTheAnomalyRoute) {
  // The in-situ volume less the standard ocean's, by subtraction, against
  // the anomaly route that carries the differences: the same quantity
  // within 4e-12 m^3/kg over the ocean's range (the vendor prints it to
  // 1e-11). At the surface the thermosteric anomaly is the same volume
  // less a reference rounded to 9.7266e-4 rather than 9.7266204e-4.
  for (double S : {0.0, 20.0, 35.0, 42.0})
    for (double T : {-2.0, 5.0, 20.0, 35.0}) {
      for (double P : {0.0, 1000.0, 5000.0, 10000.0})
        EXPECT_NEAR(seawater::stericAnomaly(S, T, P), volumeAnomaly(S, T, P), 4e-12)
            << S << " " << T << " " << P;
      EXPECT_NEAR(seawater::thermostericAnomaly(S, T) - seawater::stericAnomaly(S, T, 0.0),
                  9.7266204e-4 - 9.7266e-4, 1e-18);
    }
  // A negative salinity (a dropout) is taken as 0 in the density.
  EXPECT_EQ(seawater::stericAnomaly(-1999.0, 10.0, 100.0),
            seawater::stericAnomaly(0.0, 10.0, 100.0));
  EXPECT_EQ(seawater::potential_density_surface(-5.0, 10.0, 100.0),
            density(0.0, potentialTemperature(-5.0, 10.0, 100.0, 0.0), 0.0));
}

TEST(PlumeAnomaly, ThePotentialTemperatureLessTheBackground) {
  // With no background it is the potential temperature; a background
  // theta_b and salinity_b with the ratio r take theta_b + r (S - S_b) off.
  EXPECT_EQ(seawater::plumeAnomaly(35, 10, 3000, 0, 0, 0, 0),
            potentialTemperature(35, 10, 3000, 0));
  EXPECT_DOUBLE_EQ(seawater::plumeAnomaly(35, 10, 3000, 1000, 2.0, 34.0, 0.5),
                   potentialTemperature(35, 10, 3000, 1000) - 2.5);
}

}  // namespace
