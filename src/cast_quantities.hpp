// What is derived from a cast beyond the sixteen functions: potential
// temperature and density of a parcel moved adiabatically, the buoyancy
// frequency by adiabatic levelling of two samples, and the trapezoid step of
// the geopotential anomaly; the quantities the CTD vendor's software adds
// to a cast (its salinity and densities, steric and plume anomalies); and
// the least-squares rates along a cast (descent rate, acceleration, an
// oxygen voltage's slope). Built on the equation of state, the salinity
// scale and the adiabatic gradient. S practical salinity, T degC (IPTS-68),
// P and Pr sea pressure in dbar.
#ifndef SEAWATER_CAST_QUANTITIES_HPP
#define SEAWATER_CAST_QUANTITIES_HPP

#include <cmath>
#include <limits>

#include "equation_of_state.hpp"
#include "kernel.hpp"
#include "practical_salinity.hpp"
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

// ---- The CTD vendor's derived columns ----
// Computed as its software computes them, so that they print its digits:
// from its own salinity, and with a density that takes a negative salinity
// (a temperature dropout) as 0 where the EOS-80 formula would give NaN.

// The salinity the vendor's derived columns take, from C (mS/cm), T, P:
// the PSS-78 polynomial's value as it stands, above 42 too (no high-salinity
// formula), and no lower than -1999, which only a dropout reaches. A NaN
// temperature or pressure gives NaN, a NaN conductivity 0 (as salinity).
inline double salinity_floored(double C, double T, double P) {
  const double S = salinity_pss78(C, T, P);
  return S < -1999.0 ? -1999.0 : S;
}

// A salinity as the vendor's densities take it: a negative one as 0.
inline double salinity_or_zero(double S) { return S < 0.0 ? 0.0 : S; }

// The density (kg/m^3) the vendor turns ml/l into umol/kg with: of the
// water brought adiabatically to the surface, rho(S, theta(S, T, P, 0), 0),
// theta taking the salinity as it is and the density a negative one as 0.
inline double potential_density_surface(double S, double T, double P) {
  return density(salinity_or_zero(S), potentialTemperature(S, T, P, 0.0), 0.0);
}

namespace steric {
namespace {
// The standard ocean's (S 35, 0 degC) specific volume at one atmosphere,
// m^3/kg, and its secant bulk modulus, a polynomial in p (bars), as the
// vendor's anomalies take them: its bulk modulus's linear term is 3.3594055
// where EOS-80's (equation_of_state.hpp) is 3.359406, and the thermosteric
// anomaly's volume is rounded to five digits.
constexpr double STERIC_V35[] = {9.7266204e-04};
constexpr double STERIC_K35[] = {21582.27, 3.3594055, 5.03217e-05};
constexpr double THERMOSTERIC_V35[] = {9.7266e-04};
}  // namespace
}  // namespace steric

// Specific volume anomaly (m^3/kg; the vendor's sva column is this times
// 1e8): the in-situ specific volume 1/rho(S, T, P) less the standard
// ocean's at the same pressure, v35 (1 - p/K35(p)), by subtraction. Not the
// anomaly route of volumeAnomaly, which carries the differences and so
// differs in the last digits the vendor prints. A negative pressure is
// taken as it is.
inline double stericAnomaly(double S, double T, double P) {
  using namespace steric;
  const double p = P / 10.0;
  const double k35 = STERIC_K35[0] + STERIC_K35[1] * p + STERIC_K35[2] * p * p;
  return 1.0 / density(salinity_or_zero(S), T, P) - STERIC_V35[0] * (1.0 - p / k35);
}

// Thermosteric anomaly (m^3/kg; the vendor's tsa is this times 1e8): the
// specific volume at the surface less the standard ocean's there.
inline double thermostericAnomaly(double S, double T) {
  return 1.0 / density(salinity_or_zero(S), T, 0.0) - steric::THERMOSTERIC_V35[0];
}

// Plume anomaly (degC, IPTS-68): the potential temperature at Pr less what
// the background's theta_b (degC) and salinity_b, with ratio (degC per unit
// of salinity) the slope of its theta-S relation, account for:
// theta(S, T, P, Pr) - theta_b - ratio (S - salinity_b).
inline double plumeAnomaly(double S, double T, double P, double Pr, double theta_b,
                           double salinity_b, double ratio) {
  return potentialTemperature(S, T, P, Pr) - theta_b - ratio * (S - salinity_b);
}

// ---- Rates along a cast ----

// Scans in a time window of `seconds` at the sample interval dt (s): one
// more than the intervals it spans, and at least two (a window of 0 s is the
// step between two scans).
inline long window_scans(double seconds, double dt) {
  const double n = std::round(seconds / dt) + 1.0;
  return n >= 2.0 ? static_cast<long>(n) : 2;
}

// The least-squares slope (x per second) of x against time over the n scans
// first ... first + n - 1, scan j at time j dt (j counted from the cast's
// first scan) with value x(j):
// (n Sum t x - Sum t Sum x) / (n Sum t^2 - (Sum t)^2), summed in scan order,
// as the vendor's software does. Where the exact slope is 0 the sums leave
// rounding noise of about 1e-16 of n Sum t x over the denominator (it grows
// along the cast, to 1e-9 m/s after 10000 scans at 24 Hz), which the
// vendor's files print too.
template <class Value>
inline double window_slope(long first, long n, double dt, Value &&x) {
  double st = 0.0, sx = 0.0, stx = 0.0, stt = 0.0;
  for (long j = first; j < first + n; ++j) {
    const double t = static_cast<double>(j) * dt;
    const double v = x(j);
    st += t;
    sx += v;
    stx += t * v;
    stt += t * t;
  }
  const auto m = static_cast<double>(n);
  return (m * stx - st * sx) / (m * stt - st * st);
}

// The slope over the n scans ending at scan i (the vendor's Data
// Conversion): a scan before the first keeps its own time and takes scan 0's
// value, so the first n - 2 slopes after scan 0 ramp up. Scan 0's window
// holds its value alone, whose slope is 0: exactly 0, as the vendor prints
// it, not the sums' noise.
template <class Value>
inline double trailing_slope(long i, long n, double dt, Value &&x) {
  if (i <= 0) return 0.0;
  return window_slope(i - n + 1, n, dt, [&x](long j) { return x(j < 0 ? 0 : j); });
}

// The slope over a window centred on scan i of a cast of `count` scans (the
// vendor's Derive): h = n/2 scans each side (an even n widened by one), and
// 0 where that does not fit, the first and last h scans.
template <class Value>
inline double centred_slope(long i, long count, long n, double dt, Value &&x) {
  const long h = n / 2;
  if (i < h || i + h >= count) return 0.0;
  return window_slope(i - h, 2 * h + 1, dt, x);
}

// Acceleration (m/s^2) from a scan's descent rate and the previous scan's
// (m/s, unrounded: the slopes of pressure taken as metres), dt (s) apart.
inline double acceleration(double rate, double previous_rate, double dt) {
  return (rate - previous_rate) / dt;
}

// Feet in a metre (the international foot, 0.3048 m, to the vendor's six
// digits).
constexpr double feet_per_metre = 3.28084;

}  // namespace seawater

#endif
