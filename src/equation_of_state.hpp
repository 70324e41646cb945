// Equation of state of seawater, EOS-80 (UNESCO 1983): in-situ density by
// the direct route, and the anomaly route referred to the standard ocean
// (S 35, 0 degC, same pressure) for sigma, specific volume and its anomaly.
// S practical salinity, T degC, P dbar; the formulas work in bars.
#ifndef SEAWATER_EQUATION_OF_STATE_HPP
#define SEAWATER_EQUATION_OF_STATE_HPP

#include <cmath>

#include "kernel.hpp"

namespace seawater {
namespace eos80 {
namespace {
// Polynomials in T (degC), zeroth power first. The tables with a trailing t
// hold pure-water values; EOS80_A/E/H/K are the same less the standard ocean.
constexpr double EOS80_At[] = {999.842594,   0.06793952,    -0.00909529,
                               0.0001001685, -1.120083e-06, 6.536332e-09};
constexpr double EOS80_B[] = {0.824493, -0.0040899, 7.6438e-05, -8.2467e-07, 5.3875e-09};
constexpr double EOS80_C[] = {-0.00572466, 0.00010227, -1.6546e-06};
constexpr double EOS80_D[] = {0.00048314};
constexpr double EOS80_Et[] = {19652.21, 148.4206, -2.327105, 0.01360477, -5.155288e-05};
constexpr double EOS80_F[] = {54.6746, -0.603459, 0.0109987, -6.167e-05};
constexpr double EOS80_G[] = {0.07944, 0.016483, -0.00053009};
constexpr double EOS80_Ht[] = {3.239908, 0.00143713, 0.000116092, -5.77905e-07};
constexpr double EOS80_I[] = {0.0022838, -1.0981e-05, -1.6078e-06};
constexpr double EOS80_J[] = {0.000191075};
constexpr double EOS80_Kt[] = {8.50935e-05, -6.12293e-06, 5.2787e-08};
constexpr double EOS80_M[] = {-9.9348e-07, 2.0816e-08, 9.1697e-10};

constexpr double EOS80_A[] = {-28.263737,   0.06793952,    -0.00909529,
                              0.0001001685, -1.120083e-06, 6.536332e-09};
constexpr double EOS80_E[] = {-1930.06, 148.4206, -2.327105, 0.01360477, -5.155288e-05};
constexpr double EOS80_H[] = {-0.1194975, 0.00143713, 0.000116092, -5.77905e-07};
constexpr double EOS80_K[] = {3.47718e-05, -6.12293e-06, 5.2787e-08};
// Secant bulk modulus of the standard ocean, polynomial in p (bars).
constexpr double EOS80_N[] = {21582.27, 3.359406, 5.03217e-05};
// One-atmosphere density of the standard ocean, and the same less 1000.
constexpr double RHO_35_0_0[] = {1028.1063};
constexpr double DR_35_0_0[] = {28.106331};
}  // namespace

using kernel::poly;

// In-situ density (kg/m^3): rho0 / (1 - p/K) with K the secant bulk modulus.
inline double density(double S, double T, double P) {
  const double p = P / 10.0;
  const double q = std::sqrt(S);
  const double rho0 =
      poly(T, EOS80_At) + S * (poly(T, EOS80_B) + (poly(T, EOS80_C) * q + EOS80_D[0] * S));
  const double k0 = poly(T, EOS80_Et) + S * (poly(T, EOS80_F) + poly(T, EOS80_G) * q);
  const double k1 = poly(T, EOS80_Ht) + S * (poly(T, EOS80_I) + EOS80_J[0] * q);
  const double k2 = poly(T, EOS80_Kt) + poly(T, EOS80_M) * S;
  const double k = (k2 * p + k1) * p + k0;
  return rho0 / (1.0 - p / k);
}

enum class Anomaly { volume_anomaly, volume, sigma };

// The anomaly route. Differences from the standard ocean are carried
// throughout, so the anomaly never comes from subtracting two nearly equal
// volumes. At p <= 0 (either zero) the surface value is returned; a NaN
// pressure takes the long path.
template <Anomaly What>
inline double anomaly_route(double S, double T, double P) {
  const double p = P / 10.0;
  const double q = std::sqrt(S);
  const double drho0 =
      poly(T, EOS80_A) + S * (poly(T, EOS80_B) + (poly(T, EOS80_C) * q + EOS80_D[0] * S));
  const double v35_0 = 1.0 / RHO_35_0_0[0];
  const double delta0 = (-drho0 * v35_0) / (drho0 + RHO_35_0_0[0]);
  if (p <= 0.0) {
    if constexpr (What == Anomaly::volume_anomaly) return delta0;
    if constexpr (What == Anomaly::volume) return delta0 + v35_0;
    if constexpr (What == Anomaly::sigma) return drho0 + DR_35_0_0[0];
  }
  const double dk0 = poly(T, EOS80_E) + S * (poly(T, EOS80_F) + poly(T, EOS80_G) * q);
  const double dk1 = poly(T, EOS80_H) + S * (poly(T, EOS80_I) + EOS80_J[0] * q);
  const double dk2 = poly(T, EOS80_K) + poly(T, EOS80_M) * S;
  const double dk = (dk2 * p + dk1) * p + dk0;
  const double k35 = poly(p, EOS80_N);
  const double v0 = delta0 + v35_0;
  const double compression = 1.0 - p / k35;
  const double excess = (v0 * p * dk) / ((k35 + dk) * k35);
  if constexpr (What == Anomaly::volume) return compression * v0 + excess;
  const double delta = compression * delta0 + excess;
  if constexpr (What == Anomaly::volume_anomaly) return delta;
  const double v35 = compression * v35_0;
  const double drho35 = p / (k35 * v35);
  return (DR_35_0_0[0] + drho35) - delta / ((v35 + delta) * v35);
}

}  // namespace eos80

// Specific volume anomaly, m^3/kg.
inline double volumeAnomaly(double S, double T, double P) {
  return eos80::anomaly_route<eos80::Anomaly::volume_anomaly>(S, T, P);
}
// Specific volume, m^3/kg.
inline double volume(double S, double T, double P) {
  return eos80::anomaly_route<eos80::Anomaly::volume>(S, T, P);
}
// In-situ density less 1000, kg/m^3.
inline double densitySigma(double S, double T, double P) {
  return eos80::anomaly_route<eos80::Anomaly::sigma>(S, T, P);
}
using eos80::density;

}  // namespace seawater

#endif
