// Practical salinity scale 1978 (UNESCO 1983): salinity from conductivity,
// temperature and pressure, the high-salinity formula that takes over above
// 42, and the Newton inversion back to conductivity.
// C mS/cm, T degC, P dbar (the scale works in decibars).
#ifndef SEAWATER_PRACTICAL_SALINITY_HPP
#define SEAWATER_PRACTICAL_SALINITY_HPP

#include <cmath>
#include <limits>

#include "kernel.hpp"

namespace seawater {
namespace pss78 {
namespace {
// Conductivity of standard seawater (S 35, 15 degC, P 0), mS/cm.
constexpr double STANDARD_CONDUCTIVITY[] = {42.914};
// sal(): polynomials in x = sqrt(Rt); PSS78_A sums to 35 and PSS78_B to 0.
constexpr double PSS78_A[] = {0.008, -0.1692, 25.3851, 14.0941, -7.0261, 2.7081};
constexpr double PSS78_B[] = {0.0005, -0.0056, -0.0066, -0.0375, 0.0636, -0.0144};
constexpr double PSS78_K[] = {0.0162};
// dsal(): the derivative tables of PSS78_A and PSS78_B.
constexpr double PSS78_G[] = {-0.1692, 50.7702, 42.2823, -28.1044, 13.5405};
constexpr double PSS78_H[] = {-0.0056, -0.0132, -0.1125, 0.2544, -0.072};
// Temperature factor rT, polynomial in T.
constexpr double PSS78_C[] = {0.6766097, 0.0200564, 0.0001104259, -6.9698e-07, 1.0031e-09};
// Pressure factor: denominator terms T, T^2, R, R*T, and numerator in P.
constexpr double PSS78_D[] = {0.03426, 0.0004464, 0.4215, -0.003107};
constexpr double PSS78_E[] = {2.07e-05, -6.37e-10, 3.989e-15};
// High-salinity formula: polynomials in the ratio r and temperature t, and
// the inner bracket's constant, r and t coefficients.
constexpr double PSS78_AR[] = {7.737, -9.819, 8.663, -2.625};
constexpr double PSS78_AT[] = {0.03473, 0.003188, -4.655e-05};
constexpr double PSS78_CR[] = {-0.1001, 0.0482, -0.0006682};
}  // namespace

using kernel::poly;

// Temperature factor of sal and dsal: dT / (1 + K dT).
inline double temperature_factor(double dT) { return dT / (PSS78_K[0] * dT + 1.0); }

// sal and dsal for a temperature factor f already formed: the Newton
// iteration forms it once for all its steps.
inline double sal_at(double x, double f) {
  const double a = poly(x, PSS78_A);
  return poly(x, PSS78_B) * f + a;
}

inline double dsal_at(double x, double f) {
  const double g = poly(x, PSS78_G);
  return poly(x, PSS78_H) * f + g;
}

inline double sal(double x, double dT) { return sal_at(x, temperature_factor(dT)); }

inline double dsal(double x, double dT) { return dsal_at(x, temperature_factor(dT)); }

// High-salinity formula in the corrected ratio r = Rt and t = T (degC):
// 35 r + r (r - 1) [AR(r) + t (AT(t) + r (CR0 + CR1 r + CR2 t))].
// Taken in Rt it meets the PSS-78 value at 42 to within 0.08 over 0..35 degC.
// Past its maximum in r it falls and turns negative, so there the result is
// NaN: a brine that conducts more cannot be less saline.
inline double high_salinity(double r, double t) {
  const double r35 = r * 35.0;
  const double rr = (r - 1.0) * r;
  const double ar = poly(r, PSS78_AR);
  const double at = poly(t, PSS78_AT);
  const double inner = (PSS78_CR[1] * r + PSS78_CR[0]) + PSS78_CR[2] * t;
  const double bracket = (at + inner * r) * t + ar;
  // dS/dr = 35 + (2r - 1) bracket + (r^2 - r) dbracket/dr
  const double dbracket = kernel::poly_slope(r, PSS78_AR) + (inner + PSS78_CR[1] * r) * t;
  const double slope = 35.0 + (2.0 * r - 1.0) * bracket + rr * dbracket;
  if (!(slope > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  return bracket * rr + r35;
}

// The PSS-78 value of a conductivity (mS/cm) at T (degC), P (dbar), and
// the corrected ratio Rt it was taken at; S 0 at or below the ratio 0.0005
// (Rt then unset).
struct Pss78 {
  double S, Rt;
};
inline Pss78 pss78_value(double C, double T, double P) {
  const double R = C / STANDARD_CONDUCTIVITY[0];
  if (!(R > 0.0005)) return {0.0, 0.0};
  const double rT = poly(T, PSS78_C);
  const double denominator =
      ((PSS78_D[1] * T + PSS78_D[0]) * T + 1.0) + (PSS78_D[3] * T + PSS78_D[2]) * R;
  const double Rp = poly(P, PSS78_E) * P / denominator + 1.0;
  const double Rt = R / (Rp * rT);
  return {sal(std::sqrt(Rt), T - 15.0), Rt};
}

// Practical salinity from conductivity (mS/cm), T (degC), P (dbar).
inline double salinity(double C, double T, double P) {
  const Pss78 v = pss78_value(C, T, P);
  // NaN (negative Rt, NaN pressure) stays NaN rather than being turned into
  // a finite value by the high-salinity formula.
  if (v.S <= 42.0 || std::isnan(v.S)) return v.S;
  return high_salinity(v.Rt, T);
}

// The PSS-78 polynomial's value as it stands, above 42 too: what CTD
// software that never replaces it computes.
inline double salinity_pss78(double C, double T, double P) { return pss78_value(C, T, P).S; }

// Conductivity from salinity, in pieces that the scalar function below and
// the lane-parallel batch form (batch.hpp) share.

// Lower bound of the inversion: at or below 0.02 (or NaN) the result is 0.
inline bool conductivity_defined(double S) { return S > 0.02; }

// Start of the Newton iteration on x = sqrt(Rt): sqrt(S / 35), since a
// ratio of 1 is salinity 35.
inline double newton_start(double S) { return std::sqrt(S / 35.0); }

// One Newton step on sal = S, from x whose salinity is Sx; f is the
// temperature factor of T - 15.
inline double newton_step(double S, double Sx, double x, double f) {
  return (S - Sx) / dsal_at(x, f) + x;
}

// The iteration stops once the salinity is within 0.0001 (NaN never is).
inline bool newton_converged(double Sx, double S) { return std::fabs(Sx - S) < 0.0001; }

// Steps run at most, each followed by the tolerance test: at least one.
constexpr int newton_steps = 10;

// Undoes the temperature and pressure corrections for the root x: the
// root of q R^2 + b R - c = 0, where Rt = x^2 = R / (Rp rT), and returns
// the conductivity R * 42.914 in mS/cm.
inline double conductivity_from_root(double x, double T, double P) {
  const double rT = poly(T, PSS78_C);
  const double u = rT * (x * x);
  const double q = PSS78_D[3] * T + PSS78_D[2];
  const double p = (PSS78_D[1] * T + PSS78_D[0]) * T + 1.0;
  const double c = (poly(P, PSS78_E) * P + p) * u;
  const double b = p - u * q;
  const double discriminant = b * b + (q * 4.0) * c;
  const double R = (std::sqrt(std::fabs(discriminant)) - b) * 0.5 / q;
  return R * STANDARD_CONDUCTIVITY[0];
}

// Conductivity (mS/cm) whose PSS-78 salinity is S at T (degC), P (dbar).
inline double conductivity(double S, double T, double P) {
  if (!conductivity_defined(S)) return 0.0;
  const double f = temperature_factor(T - 15.0);
  double x = newton_start(S);
  double Sx = sal_at(x, f);
  for (int i = 0; i < newton_steps; ++i) {
    x = newton_step(S, Sx, x, f);
    Sx = sal_at(x, f);
    if (newton_converged(Sx, S)) break;
  }
  return conductivity_from_root(x, T, P);
}

}  // namespace pss78

using pss78::conductivity;
using pss78::dsal;
using pss78::sal;
using pss78::salinity;
using pss78::salinity_pss78;

}  // namespace seawater

#endif
