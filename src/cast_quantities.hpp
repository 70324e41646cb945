// What is derived from a cast beyond the sixteen functions: potential
// temperature and density of a parcel moved adiabatically, the buoyancy
// frequency by adiabatic levelling of two samples, and the trapezoid step of
// the geopotential anomaly. Built on the equation of state and the adiabatic
// gradient. S practical salinity, T degC (IPTS-68), P and Pr sea pressure in
// dbar.
#ifndef SEAWATER_CAST_QUANTITIES_HPP
#define SEAWATER_CAST_QUANTITIES_HPP

#include <limits>

#include "equation_of_state.hpp"
#include "properties.hpp"

namespace seawater {

// Pascals in a decibar.
constexpr double pascal_per_dbar = 1e4;

// Potential temperature (degC): the temperature of a parcel at S, T, P brought
// adiabatically to the reference pressure Pr. One fourth-order Runge-Kutta
// step (Gill's variant) of the adiabatic gradient over h = Pr - P, with the
// 1983 collection's coefficients as printed; sub-steps would converge to a
// value a few 1e-5 degC away from its published check value.
inline double potentialTemperature(double S, double T, double P, double Pr) {
  const double h = Pr - P;
  const double mid = P + h / 2.0;
  const double d1 = h * adiabaticTemperatureGradient(S, T, P);
  const double t1 = T + d1 / 2.0;
  const double q1 = d1;
  const double d2 = h * adiabaticTemperatureGradient(S, t1, mid);
  const double t2 = t1 + 0.29289322 * (d2 - q1);
  const double q2 = 0.58578644 * d2 + 0.121320344 * q1;
  const double d3 = h * adiabaticTemperatureGradient(S, t2, mid);
  const double t3 = t2 + 1.707106781 * (d3 - q2);
  const double q3 = 3.414213562 * d3 - 4.121320344 * q2;
  const double d4 = h * adiabaticTemperatureGradient(S, t3, P + h);
  return t3 + (d4 - 2.0 * q3) / 6.0;
}

// Potential density (kg/m^3): the in-situ density, by the direct route, of
// the parcel brought adiabatically to Pr, at Pr.
inline double potentialDensity(double S, double T, double P, double Pr) {
  return density(S, potentialTemperature(S, T, P, Pr), Pr);
}

// Square of the buoyancy frequency (s^-2) between samples 1 and 2, each
// brought adiabatically to the pressure Pc where the value stands, and their
// densities compared there: g^2 (rho2 - rho1) / (P2 - P1), the pressure
// difference in Pa and g the surface gravity (m/s^2). Positive where the
// deeper sample is denser (stable), whichever comes first. NaN for equal
// pressures.
inline double buoyancy_at_gravity(double S1, double T1, double P1, double S2, double T2, double P2,
                                  double Pc, double g) {
  if (!(P2 != P1)) return std::numeric_limits<double>::quiet_NaN();
  const double rho1 = potentialDensity(S1, T1, P1, Pc);
  const double rho2 = potentialDensity(S2, T2, P2, Pc);
  return (g * g) * (rho2 - rho1) / ((P2 - P1) * pascal_per_dbar);
}

// The same with the gravity of the latitude (degrees), as the depth
// formula has it.
inline double buoyancyFrequencySquared(double S1, double T1, double P1, double S2, double T2,
                                       double P2, double Pc, double latitude) {
  return buoyancy_at_gravity(S1, T1, P1, S2, T2, P2, Pc, surface_gravity(latitude));
}

// Trapezoid step of the geopotential anomaly (J/kg) from a sample with
// specific volume anomaly delta1 (m^3/kg) at P1 to one with delta2 at P2.
inline double geopotential_step(double delta1, double P1, double delta2, double P2) {
  return (delta1 + delta2) / 2.0 * ((P2 - P1) * pascal_per_dbar);
}

}  // namespace seawater

#endif
