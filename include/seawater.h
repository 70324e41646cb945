/*
 * seawater — properties of seawater: EOS-80 equation of state, PSS-78
 * practical salinity and the UNESCO 1983 algorithms.
 *
 * Every function is pure: no state, no allocation, no I/O, no errno.
 * Safe to call from any number of threads at once.
 *
 * Units throughout:
 *   S  practical salinity (dimensionless)
 *   T  temperature, degrees Celsius
 *   P  sea pressure, decibars (zero at the sea surface)
 *   C  conductivity, mS/cm (standard seawater at S 35, 15 degC, P 0: 42.914)
 * No input is range-checked. Outside the oceanographic range
 * (S 0..42, T -2..40 degC, P 0..10000 dbar) the polynomials are evaluated
 * as they stand. A negative salinity gives NaN wherever sqrt(S) is taken;
 * a NaN argument gives NaN unless stated otherwise.
 */
#ifndef SEAWATER_H
#define SEAWATER_H

#define SEAWATER_VERSION_MAJOR 1
#define SEAWATER_VERSION_MINOR 0
#define SEAWATER_VERSION_PATCH 0
#define SEAWATER_VERSION_STRING "1.0.0"

#if defined(SEAWATER_BUILDING_LIBRARY)
#define SEAWATER_API __attribute__((visibility("default")))
#else
#define SEAWATER_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Polynomial kernel (x and the coefficients in any consistent units).
 * polynome(x, table, size): table[0] + table[1]*x + table[2]*x^2 + ..., by
 *   Horner from the highest coefficient. size is the table's size in bytes
 *   (8 per coefficient, a remainder is ignored); below 8 the result is 0.0
 *   and the table is not read. With one coefficient x is not used. */
SEAWATER_API double polynome(double x, const double *table, int size);
/* polynome_neg(x, table, size): table[0] + table[1]/x + table[2]/x^2 + ...,
 *   Horner dividing by x at each step (1/x is never formed); size as above. */
SEAWATER_API double polynome_neg(double x, const double *table, int size);

/* Equation of state, EOS-80.
 * density(S, T degC, P dbar): in-situ density, kg/m^3. */
SEAWATER_API double density(double S, double T, double P);
/* densitySigma(S, T degC, P dbar): in-situ density less 1000 by the
 *   anomaly route, kg/m^3. For P <= 0 the surface value. */
SEAWATER_API double densitySigma(double S, double T, double P);
/* volume(S, T degC, P dbar): specific volume, m^3/kg. For P <= 0 the
 *   surface value. */
SEAWATER_API double volume(double S, double T, double P);
/* volumeAnomaly(S, T degC, P dbar): specific volume anomaly against S 35,
 *   0 degC at the same pressure, m^3/kg (no scale factor). For P <= 0 the
 *   surface value. */
SEAWATER_API double volumeAnomaly(double S, double T, double P);

/* Practical salinity, PSS-78.
 * sal(x, dT degC): PSS-78 practical salinity from x = sqrt(Rt), the square
 *   root of the corrected conductivity ratio (dimensionless), and
 *   dT = T - 15. */
SEAWATER_API double sal(double x, double dT);
/* dsal(x, dT degC): d sal / dx at fixed dT (practical salinity per unit
 *   of x), arguments as for sal. */
SEAWATER_API double dsal(double x, double dT);
/* salinity(C mS/cm, T degC, P dbar): practical salinity from a
 *   conductivity measurement. 0.0 when C/42.914 is not above 0.0005. Where the
 *   PSS-78 value exceeds 42 the result is the high-salinity formula in the
 *   corrected ratio Rt and T; NaN past that formula's maximum, where it
 *   would no longer rise with conductivity. */
SEAWATER_API double salinity(double C, double T, double P);
/* conductivity(S, T degC, P dbar): conductivity in mS/cm whose PSS-78
 *   salinity is S (Newton iteration, tolerance 0.0001 in S, at most
 *   10 steps). 0.0 when S is not above 0.02. Above 42 it inverts the PSS-78
 *   value, not the high-salinity formula. */
SEAWATER_API double conductivity(double S, double T, double P);

/* Other properties, UNESCO 1983 unless stated.
 * specificHeat(S, T degC, P dbar): specific heat at constant pressure,
 *   J/(kg degC). */
SEAWATER_API double specificHeat(double S, double T, double P);
/* fusionTemperature(S, P dbar): freezing point, degC. */
SEAWATER_API double fusionTemperature(double S, double P);
/* adiabaticTemperatureGradient(S, T degC, P dbar): adiabatic lapse rate,
 *   degC/dbar. Takes no square root: finite for a negative S. */
SEAWATER_API double adiabaticTemperatureGradient(double S, double T, double P);
/* depth(P dbar, latitude deg): depth below the sea surface, m; negative
 *   for a negative pressure. */
SEAWATER_API double depth(double P, double latitude);
/* soundVelocity(S, T degC, P dbar): speed of sound (Chen and Millero),
 *   m/s. */
SEAWATER_API double soundVelocity(double S, double T, double P);
/* saturationO2(S, T degC): oxygen saturation concentration (Benson and
 *   Krause, logarithmic form), umol/kg. */
SEAWATER_API double saturationO2(double S, double T);

#ifdef __cplusplus
}
#endif

#endif /* SEAWATER_H */
