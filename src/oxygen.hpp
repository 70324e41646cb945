// Dissolved oxygen as CTD software computes it beside the library's own
// saturationO2 (Benson and Krause, umol/kg): two more fits of the
// solubility, in ml/l, and the SBE 43 membrane sensor's equation with its
// hysteresis and response-time corrections. S practical salinity; T degC,
// on the scale each formula names; P sea pressure, dbar.
//
// Garcia, H. E. and Gordon, L. I. (1992), Oxygen solubility in seawater:
// better fitting equations, Limnol. Oceanogr. 37, 1307-1312 (the fit to
// Benson and Krause's data, in cm^3/dm^3). Weiss, R. F. (1970), The
// solubility of nitrogen, oxygen and argon in water and seawater, Deep-Sea
// Res. 17, 721-735. Sea-Bird Electronics, SBE 43 calibration sheets and
// Application Note 64-3 (the 2007 equation, hysteresis and tau).
#ifndef SEAWATER_OXYGEN_HPP
#define SEAWATER_OXYGEN_HPP

#include <cmath>

#include "kernel.hpp"

namespace seawater {

namespace garcia_gordon {
namespace {
// Polynomials in the scaled temperature Ts: ln C = A(Ts) + S B(Ts) + C0 S^2.
constexpr double O2GG_A[] = {2.00907, 3.22014, 4.05010, 4.94457, -0.256847, 3.88767};
constexpr double O2GG_B[] = {-6.24523e-03, -7.37614e-03, -1.03410e-02, -8.17083e-03};
constexpr double O2GG_C[] = {-4.88682e-07};
}  // namespace
}  // namespace garcia_gordon

// Oxygen solubility (ml/l) of seawater in equilibrium with water-saturated
// air at one atmosphere, Garcia and Gordon's fit; T ITS-90. The fit covers
// the freezing point to 40 degC and S 0 to 42; it is evaluated as it stands
// outside them (see oxygen_solubility for the vendor's range).
inline double saturationO2GarciaGordon(double S, double T) {
  using namespace garcia_gordon;
  const double ts = std::log((298.15 - T) / (273.15 + T));
  const double a = kernel::poly(ts, O2GG_A);
  const double b = kernel::poly(ts, O2GG_B);
  return std::exp(a + S * b + O2GG_C[0] * S * S);
}

// What the CTD vendor's software puts in place of the solubility outside the
// range it accepts, and so into every oxygen computed from it.
constexpr double oxygen_solubility_out_of_range = -99.0;

// The range the vendor accepts, inclusive: T ITS-90 -5 to 50 degC and S 0
// to 60. Its files pin the limits only to intervals: the lower temperature
// in (-9.04, -0.14], the upper in (30.35, 98.98), the upper salinity in
// (59.39, 62.95]; these are round numbers inside them, wide enough that no
// sea, lake or brine pool short of a dropout is cut off. A negative or NaN
// salinity is outside.
inline bool oxygen_solubility_in_range(double S, double T) {
  return T >= -5.0 && T <= 50.0 && S >= 0.0 && S <= 60.0;
}

// The solubility (ml/l) as the vendor's derived columns take it: Garcia and
// Gordon's inside the range above, -99 outside (a temperature dropout).
inline double oxygen_solubility(double S, double T) {
  return oxygen_solubility_in_range(S, T) ? saturationO2GarciaGordon(S, T)
                                          : oxygen_solubility_out_of_range;
}

namespace weiss {
namespace {
// ln C = A0 + A1 (100/K) + A2 ln(K/100) + A3 (K/100) + S B(K/100), K kelvin.
constexpr double O2W_A[] = {-173.4292, 249.6339, 143.3483, -21.8492};
constexpr double O2W_B[] = {-0.033096, 0.014259, -0.0017000};
}  // namespace
}  // namespace weiss

// Oxygen solubility (ml/l) from moist air at one atmosphere, Weiss's fit;
// T IPTS-68, for which it was made (0 to 40 degC, S 0 to 40). No range is
// imposed.
inline double saturationO2Weiss(double S, double T) {
  using namespace weiss;
  const double kelvin = T + 273.15;
  const double k = kelvin / 100.0;
  const double a = O2W_A[0] + O2W_A[1] * (100.0 / kelvin) + O2W_A[2] * std::log(k) + O2W_A[3] * k;
  return std::exp(a + S * kernel::poly(k, O2W_B));
}

// ---- Units of an oxygen concentration given in ml/l ----

// Milligrams of O2 in a millilitre of the gas at STP, and micromoles: the
// factors the vendor's software uses (1 ml of O2 is 44.66 umol at STP).
constexpr double o2_mg_per_ml = 1.4291;
constexpr double o2_umol_per_ml = 44.66;

inline double oxygen_mg_per_l(double ml_per_l) { return ml_per_l * o2_mg_per_ml; }
inline double oxygen_umol_per_l(double ml_per_l) { return ml_per_l * o2_umol_per_ml; }

// umol/kg from ml/l, by the density of the water the litre holds (kg/m^3;
// the vendor takes the potential density at the surface): 44.66 umol/ml
// times 1000 l/m^3 over rho.
inline double oxygen_umol_per_kg(double ml_per_l, double rho) { return ml_per_l * (44660.0 / rho); }

// Percent of the solubility (both ml/l).
inline double oxygen_percent_saturation(double ml_per_l, double solubility) {
  return 100.0 * ml_per_l / solubility;
}

// ---- The SBE 43 dissolved-oxygen sensor ----

// Its calibration, the "Sea-Bird equation" block of its calibration sheet:
// Soc (ml/l per volt), offset (V), A, B, C (the temperature correction,
// per degC, degC^-2, degC^-3), E (the pressure correction), Tau20 (s: the
// membrane's response time at 20 degC and the surface), D1 (per dbar) and
// D2 (per degC) for its change, and H1, H2 (dbar), H3 (s) for the
// hysteresis. D0 appears on the sheet but in no equation.
struct Sbe43 {
  double soc, offset, a, b, c, e;
  double tau20, d1, d2;
  double h1, h2, h3;
};

// Oxygen (ml/l) from the sensor's voltage V (the hysteresis-corrected one
// where that correction is made), tau_slope the tau correction's term
// tau dV/dt (V; 0 without it), at S, T ITS-90, P dbar:
// Soc (V + offset + tau dV/dt) OxSol(S, T) (1 + A T + B T^2 + C T^3)
// exp(E P / (T + 273.15)), OxSol the vendor's solubility above, its -99
// included.
inline double sbe43_oxygen(const Sbe43 &k, double V, double tau_slope, double S, double T,
                           double P) {
  const double temperature = 1.0 + k.a * T + k.b * T * T + k.c * T * T * T;
  return k.soc * (V + k.offset + tau_slope) * oxygen_solubility(S, T) * temperature *
         std::exp(k.e * P / (T + 273.15));
}

// The membrane's response time (s) at T (ITS-90) and P (dbar):
// Tau20 exp(D1 P + D2 (T - 20)).
inline double sbe43_tau(const Sbe43 &k, double T, double P) {
  return k.tau20 * std::exp(k.d1 * P + k.d2 * (T - 20.0));
}

// The hysteresis correction, run scan by scan over x = V + offset: the
// previous scan's x and its corrected value carry the membrane's memory of
// pressure. The first scan is its own correction.
struct Sbe43Hysteresis {
  double x, corrected;
};

inline Sbe43Hysteresis sbe43_hysteresis_start(const Sbe43 &k, double V) {
  return {V + k.offset, V + k.offset};
}

// The next scan, of voltage V at pressure P (dbar), dt (s) after the
// previous one: with D = 1 + H1 (exp(P/H2) - 1) of this scan's pressure and
// C = exp(-dt/H3), corrected = (x + corrected' C D - x' C) / D (the primes
// the previous scan's).
inline Sbe43Hysteresis sbe43_hysteresis_step(const Sbe43 &k, Sbe43Hysteresis previous, double V,
                                             double P, double dt) {
  // exp - 1 as written, not expm1: near the surface, where they differ,
  // H1 times the difference is below 1e-17.
  // cppcheck-suppress unpreciseMathCall
  const double d = 1.0 + k.h1 * (std::exp(P / k.h2) - 1.0);
  const double c = std::exp(-dt / k.h3);
  const double x = V + k.offset;
  return {x, (x + previous.corrected * c * d - previous.x * c) / d};
}

// The corrected voltage (V) of a state.
inline double sbe43_hysteresis_voltage(const Sbe43 &k, Sbe43Hysteresis state) {
  return state.corrected - k.offset;
}

}  // namespace seawater

#endif
