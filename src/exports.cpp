// The shared object's only symbols: C-linkage wrappers over the inline
// formulas, each compiled to straight-line code.
#include "formulas.hpp"
#include "seawater.h"

extern "C" {

// size counts bytes: {1, 2, 3} needs 24, and at x = 2 the sum runs 3, 8, 17.
double polynome(double x, const double *table, int size) {
  return seawater::kernel::poly_bytes(x, table, size);
}
// Divides by x at each step: {1, 2, 3} at x = 2 runs 3, 3.5, 2.75.
double polynome_neg(double x, const double *table, int size) {
  return seawater::kernel::poly_neg_bytes(x, table, size);
}

double density(double S, double T, double P) { return seawater::density(S, T, P); }
// Differs slightly from density less 1000, being another route: 62.53816982 against 1062.538172 at
// 35, 25, 10000.
double densitySigma(double S, double T, double P) { return seawater::densitySigma(S, T, P); }
double volume(double S, double T, double P) { return seawater::volume(S, T, P); }
double volumeAnomaly(double S, double T, double P) { return seawater::volumeAnomaly(S, T, P); }

double sal(double x, double dT) { return seawater::sal(x, dT); }
double dsal(double x, double dT) { return seawater::dsal(x, dT); }
// C up to about 0.02146 mS/cm, a ratio of 0.0005, gives 0.
double salinity(double C, double T, double P) { return seawater::salinity(C, T, P); }
// Inverts the PSS-78 polynomial alone, so results above 42, where salinity changes formula, do not
// round-trip.
double conductivity(double S, double T, double P) { return seawater::conductivity(S, T, P); }

double specificHeat(double S, double T, double P) { return seawater::specificHeat(S, T, P); }
double fusionTemperature(double S, double P) { return seawater::fusionTemperature(S, P); }
double adiabaticTemperatureGradient(double S, double T, double P) {
  return seawater::adiabaticTemperatureGradient(S, T, P);
}
// The sine of latitude is squared, so 30 and -30 give the same depth.
double depth(double P, double latitude) { return seawater::depth(P, latitude); }
double soundVelocity(double S, double T, double P) { return seawater::soundVelocity(S, T, P); }
double saturationO2(double S, double T) { return seawater::saturationO2(S, T); }

}  // extern "C"
