// Other properties of seawater, one closed formula each (UNESCO 1983, and
// Benson and Krause for oxygen). S practical salinity, T degC, P dbar; the
// specific heat and the speed of sound work in bars internally.
#ifndef SEAWATER_PROPERTIES_HPP
#define SEAWATER_PROPERTIES_HPP

#include <cmath>

#include "kernel.hpp"

namespace seawater {

namespace heat {
namespace {
// Polynomials in T (degC). The letters name what each multiplies:
// CC 1, AA S, BB S^1.5 (one atmosphere); A p, B p^2, C p^3 (pure water);
// D S p, E S^1.5 p, F S p^2, G S^1.5 p^2, H S p^3, J T S^1.5 p^3.
constexpr double HEAT_CC[] = {4217.4, -3.720283, 0.1412855, -0.002654387, 2.093236e-05};
constexpr double HEAT_AA[] = {-7.643575, 0.1072763, -0.00138385};
constexpr double HEAT_BB[] = {0.1770383, -0.00407718, 5.148e-05};
constexpr double HEAT_A[] = {-0.49592, 0.0145747, -0.000313885, 2.0357e-06, 1.7168e-08};
constexpr double HEAT_B[] = {0.00024931, -1.08645e-05, 2.87533e-07, -4.0027e-09, 2.2956e-11};
constexpr double HEAT_C[] = {-5.422e-08, 2.638e-09, -6.5637e-11, 6.136e-13};
constexpr double HEAT_D[] = {0.0049247, -0.000128315, 9.802e-07, 2.5941e-08, -2.9179e-10};
constexpr double HEAT_E[] = {-0.00012331, -1.517e-06, 3.122e-08};
constexpr double HEAT_F[] = {-2.9558e-06, 1.17054e-07, -2.3905e-09, 1.8448e-11};
constexpr double HEAT_G[] = {9.971e-08};
constexpr double HEAT_H[] = {5.54e-10, -1.7682e-11, 3.513e-13};
constexpr double HEAT_J[] = {-1.43e-12};
}  // namespace
}  // namespace heat

// Specific heat at constant pressure, J/(kg degC).
inline double specificHeat(double S, double T, double P) {
  using namespace heat;
  using kernel::poly;
  const double p = P / 10.0;
  const double q = std::sqrt(S);
  const double c0 = (poly(T, HEAT_AA) + poly(T, HEAT_BB) * q) * S + poly(T, HEAT_CC);
  const double c1 = (poly(T, HEAT_A) + (poly(T, HEAT_B) + poly(T, HEAT_C) * p) * p) * p;
  const double d1 = ((poly(T, HEAT_D) + poly(T, HEAT_E) * q) * S) * p;
  const double d2 = (((poly(T, HEAT_F) + HEAT_G[0] * q) * S) * p) * p;
  const double d3 = ((((poly(T, HEAT_H) + (HEAT_J[0] * T) * q) * S) * p) * p) * p;
  const double c2 = (d1 + d2) + d3;
  return (c0 + c1) + c2;
}

// Freezing point, degC; P in dbar. Four coefficients, no table. For S = 0,
// P = 0 the result is -0.0.
inline double fusionTemperature(double S, double P) {
  const double q = std::sqrt(S);
  const double u = (0.001710523 * q + (-0.0575)) + S * (-0.0002154996);
  return u * S + P * (-0.000753);
}

namespace gradient {
namespace {
// Polynomials in T (degC): A 1, B (S - 35), C P, D (S - 35) P, E P^2, P in dbar.
constexpr double GRAD_A[] = {3.5803e-05, 8.5258e-06, -6.836e-08, 6.6228e-10};
constexpr double GRAD_B[] = {1.8932e-06, -4.2393e-08};
constexpr double GRAD_C[] = {1.8741e-08, -6.7795e-10, 8.733e-12, -5.4481e-14};
constexpr double GRAD_D[] = {-1.1351e-10, 2.7759e-12};
constexpr double GRAD_E[] = {-4.6206e-13, 1.8676e-14, -2.1687e-16};
}  // namespace
}  // namespace gradient

// Adiabatic lapse rate, degC/dbar.
inline double adiabaticTemperatureGradient(double S, double T, double P) {
  using namespace gradient;
  using kernel::poly;
  const double d = S - 35.0;
  const double g0 = poly(T, GRAD_A) + poly(T, GRAD_B) * d;
  const double g1 = poly(T, GRAD_C) + poly(T, GRAD_D) * d;
  return g0 + (g1 + poly(T, GRAD_E) * P) * P;
}

namespace depth_formula {
namespace {
// Numerator polynomial in P (dbar); the result is multiplied by P once more.
constexpr double DEPTH_C[] = {9.72659, -2.2512e-05, 2.279e-10, -1.82e-15};
}  // namespace
}  // namespace depth_formula

// Gravity at the sea surface (m/s^2) at a latitude in degrees: 9.780318 at
// the equator, 9.832177 at the poles.
inline double surface_gravity(double latitude) {
  const double phi = (latitude * 3.141592653589793) / 180.0;
  const double s = std::sin(phi);
  const double x = s * s;
  return ((x * 0.0052788 + 1.0) + (x * x) * 2.36e-05) * 9.780318;
}

// Depth (m) from sea pressure (dbar) where the surface gravity is g (m/s^2).
inline double depth_at_gravity(double P, double g) {
  const double n = kernel::poly(P, depth_formula::DEPTH_C) * P;
  // Gravity grows by 1.092e-06 m/s^2 per decibar of pressure.
  const double d = P * 1.092e-06 + g;
  return n / d;
}

// Depth (m) from sea pressure (dbar) and latitude (degrees).
inline double depth(double P, double latitude) {
  return depth_at_gravity(P, surface_gravity(latitude));
}

namespace sound {
namespace {
// Chen and Millero: polynomials in T (degC), the digit naming the power of p
// (bars): C pure water, A the S term, B the S^1.5 term, D the S^2 term.
constexpr double SOUND_C0[] = {1402.388, 5.03711, -0.0580852, 0.0003342, -1.478e-06, 3.1464e-09};
constexpr double SOUND_C1[] = {0.153563, 0.00068982, -8.1788e-06, 1.3621e-07, -6.1185e-10};
constexpr double SOUND_C2[] = {3.126e-05, -1.7107e-06, 2.5974e-08, -2.5335e-10, 1.0405e-12};
constexpr double SOUND_C3[] = {-9.7729e-09, 3.8504e-10, -2.3643e-12};
constexpr double SOUND_A0[] = {1.389, -0.01262, 7.164e-05, 2.006e-06, -3.21e-08};
constexpr double SOUND_A1[] = {9.4742e-05, -1.258e-05, -6.4885e-08, 1.0507e-08, -2.0122e-10};
constexpr double SOUND_A2[] = {-3.9064e-07, 9.1041e-09, -1.6002e-10, 7.988e-12};
constexpr double SOUND_A3[] = {1.1e-10, 6.649e-12, -3.389e-13};
constexpr double SOUND_B0[] = {-0.01922, -4.42e-05};
constexpr double SOUND_B1[] = {7.3637e-05, 1.7945e-07};
constexpr double SOUND_D0[] = {0.001727};
constexpr double SOUND_D1[] = {-7.9836e-06};
}  // namespace
}  // namespace sound

// Speed of sound, m/s.
inline double soundVelocity(double S, double T, double P) {
  using namespace sound;
  using kernel::poly;
  const double p = P / 10.0;
  const double cw =
      poly(T, SOUND_C0) + (poly(T, SOUND_C1) + (poly(T, SOUND_C2) + poly(T, SOUND_C3) * p) * p) * p;
  const double a =
      poly(T, SOUND_A0) + (poly(T, SOUND_A1) + (poly(T, SOUND_A2) + poly(T, SOUND_A3) * p) * p) * p;
  const double b = poly(T, SOUND_B1) * p + poly(T, SOUND_B0);
  const double d = SOUND_D1[0] * p + SOUND_D0[0];
  return ((std::sqrt(S) * b + d * S) + a) * S + cw;
}

namespace oxygen {
namespace {
// Polynomials in 1/Tk (kelvin): ln C = AT - S AS.
constexpr double O2_AT[] = {-135.29996, 157228.8, -66371490.0, 12436780000.0, -862106100000.0};
constexpr double O2_AS[] = {0.020573, -12.142, 2363.0, 1.0};
}  // namespace
}  // namespace oxygen

// Oxygen saturation concentration, umol/kg.
inline double saturationO2(double S, double T) {
  using namespace oxygen;
  const double tk = T + 273.15;
  const double at = kernel::poly_neg(tk, O2_AT);
  const double as = kernel::poly_neg(tk, O2_AS);
  return std::exp(at - S * as);
}

}  // namespace seawater

#endif
