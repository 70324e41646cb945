// The calibration equations of Sea-Bird's sensors: what turns an
// instrument's raw counts and frequencies into temperature, pressure and
// conductivity. They belong to the instruments, not to seawater, so they
// live with the raw-file reader rather than in the library; what seawater
// does with the results (salinity) is the library's. Each equation is
// written as the vendor's Data Conversion evaluates it, term by term, so
// that its doubles print the vendor's last digits.
#ifndef SEAWATER_CAST_READ_SENSORS_HPP
#define SEAWATER_CAST_READ_SENSORS_HPP

#include <cmath>

namespace seawater::cast::sbe {

// Pounds per square inch of the standard atmosphere, and decibars in a
// psi, as Data Conversion takes them (0.6894757, 0.689476 or 14.696 break
// the vendor's digits).
constexpr double atmosphere_psi = 14.7;
constexpr double dbar_per_psi = 0.6894759;
// Kelvin at 0 degC.
constexpr double kelvin_0C = 273.15;

// The thermistor's ITS-90 temperature (degC) from L, the logarithm of its
// resistance (or of its counts): 1/(A0 + A1 L + A2 L^2 + A3 L^3) - 273.15.
inline double thermistor_its90(double L, const double a[4]) {
  return 1.0 / (a[0] + a[1] * L + a[2] * L * L + a[3] * L * L * L) - kelvin_0C;
}

// The SBE 19plus V2 thermistor bridge: its A/D counts n (24 bits, 524288 at
// zero volts) give millivolts MV, the bridge gives the resistance R.
inline double thermistor_resistance(double n) {
  const double mv = (n - 524288.0) / 1.6e7;
  return (mv * 2.900e9 + 1.024e8) / (2.048e4 - mv * 2.0e5);
}

// A strain-gauge pressure sensor's coefficients.
struct StrainGauge {
  double pa0, pa1, pa2;              // psia from the compensated counts
  double ptempa0, ptempa1, ptempa2;  // its temperature from the compensation input
  double ptca0, ptca1, ptca2;        // the counts' temperature offset
  double ptcb0, ptcb1, ptcb2;        // and their temperature span
  double offset;                     // dbar, added last
};

// Sea pressure (dbar) from the bridge counts n and the temperature
// compensation input v (volts on the 19plus V2, counts on the SBE 37).
inline double strain_gauge_dbar(double n, double v, const StrainGauge &c) {
  const double y = c.ptempa0 + c.ptempa1 * v + c.ptempa2 * v * v;
  const double x = n - c.ptca0 - c.ptca1 * y - c.ptca2 * y * y;
  const double m = x * c.ptcb0 / (c.ptcb0 + c.ptcb1 * y + c.ptcb2 * y * y);
  const double psia = c.pa0 + c.pa1 * m + c.pa2 * m * m;
  return (psia - atmosphere_psi) * dbar_per_psi + c.offset;
}

// A conductivity cell's coefficients (S/m from kHz).
struct ConductivityCell {
  double g, h, i, j;
  double ctcor, cpcor;  // the cell's thermal expansion and compression
};

// Conductivity (S/m) from the cell's frequency F (Hz), at the same scan's
// unrounded ITS-90 temperature t90 (degC) and pressure p (dbar):
// (G + H f^2 + I f^3 + J f^4)/(1 + CTcor t90 + CPcor p), f in kHz.
inline double conductivity_sm(double F, double t90, double p, const ConductivityCell &c) {
  const double f = F / 1000.0;
  return (c.g + c.h * f * f + c.i * f * f * f + c.j * f * f * f * f) /
         (1.0 + c.ctcor * t90 + c.cpcor * p);
}

// An SBE 37 (wide-band) cell's frequency corrected for its temperature:
// F sqrt(1 + WBOTC t90).
inline double wide_band_frequency(double F, double t90, double wbotc) {
  return F * std::sqrt(1.0 + wbotc * t90);
}

// ---- The SBE 911plus's sensors ----

// ITS-90 to IPTS-68, as Data Conversion takes it for its temperature limits.
constexpr double t68_per_t90 = 1.00024;

// The SBE 3 temperature sensor's ITS-90 temperature (degC) from its
// frequency f (Hz): L = ln(F0/f), then the thermistor's polynomial in L with
// its G, H, I, J.
inline double sbe3_its90(double f, double f0, const double g[4]) {
  return thermistor_its90(std::log(f0 / f), g);
}

// Data Conversion's limits of a frequency temperature (ITS-90 degC, after
// slope and offset): a frequency of exactly 0 (no signal) prints 99 and its
// conductivity takes 99 degC IPTS-68; below -99 degC IPTS-68 (a dropout)
// both are -99 IPTS-68. `used` is what the conductivity takes.
struct LimitedTemperature {
  double printed, used;
};
inline LimitedTemperature sbe3_limits(double f, double t90) {
  if (f == 0.0) return {99.0, 99.0 / t68_per_t90};
  if (t68_per_t90 * t90 < -99.0) return {-99.0 / t68_per_t90, -99.0 / t68_per_t90};
  return {t90, t90};
}
// What the columns Data Conversion derives take of a printed temperature:
// the conductivity's (the 99 of no signal is 99 degC IPTS-68 there).
inline double sbe3_used(double printed) { return printed == 99.0 ? 99.0 / t68_per_t90 : printed; }

// The Digiquartz pressure sensor with its temperature compensation.
struct Digiquartz {
  double c1, c2, c3, d1, d2, t1, t2, t3, t4, t5;
  double slope, offset;   // offset in dbar, after the slope
  double ad590m, ad590b;  // degC of the compensation word
};

// Sea pressure (dbar) from the quartz frequency F (Hz) and the compensation
// word n (its mean over the last 30 s: the crystal's temperature changes
// slowly, its word is noisy): U = AD590M n + AD590B degC; tau = 1e6/F us;
// P = C (1 - T0^2/tau^2)(1 - D (1 - T0^2/tau^2)) psia with C, D, T0
// polynomials in U.
inline double digiquartz_dbar(double F, double n, const Digiquartz &q) {
  const double u = q.ad590m * n + q.ad590b;
  const double tau = 1e6 / F;
  const double c = q.c1 + q.c2 * u + q.c3 * u * u;
  const double d = q.d1 + q.d2 * u;
  const double t0 = q.t1 + q.t2 * u + q.t3 * u * u + q.t4 * u * u * u + q.t5 * u * u * u * u;
  const double x = 1.0 - t0 * t0 / (tau * tau);
  const double psia = c * x * (1.0 - d * x);
  return q.slope * (psia - atmosphere_psi) * dbar_per_psi + q.offset;
}

// The SBE 4 conductivity cell (S/m) from its frequency F (Hz), at the same
// scan's temperature t90 (degC, after its limits) and pressure p (dbar):
// its G, H, I, J give mS/cm, hence the 10.
inline double sbe4_conductivity_sm(double F, double t90, double p, const ConductivityCell &c) {
  const double f = F / 1000.0;
  return (c.g + c.h * f * f + c.i * f * f * f + c.j * f * f * f * f) /
         (10.0 * (1.0 + c.ctcor * t90 + c.cpcor * p));
}

// A 911plus A/D channel's volts from its 12-bit word: 0 V reads 4095, 5 V
// reads 0 (the deck unit's "A/D offset" is not applied).
inline double deck_unit_volts(double n) { return 5.0 * (1.0 - n / 4095.0); }

// The auxiliary sensors on the A/D channels, from their volts v.
// Altimeter (m): 300 v/ScaleFactor + Offset.
inline double altimeter_m(double v, double scale_factor, double offset) {
  return 300.0 * v / scale_factor + offset;
}
// WET Labs CDOM fluorometer (mg/m^3): ScaleFactor (v - Vblank).
inline double cdom_fluorescence(double v, double scale_factor, double vblank) {
  return scale_factor * (v - vblank);
}
// Chelsea/Seatech transmissometer's beam attenuation (1/m) of its
// transmission M v + B (%) over its path length (m). Data Conversion floors
// the transmittance at 1e-6, so a blocked beam (v = 0, a transmission of 0
// or less) reads -ln(1e-6)/0.25 = 55.262 over a 0.25 m path, not the bad
// value.
constexpr double min_transmittance = 1e-6;
inline double beam_attenuation(double v, double m, double b, double path_length) {
  return -std::log(std::fmax((m * v + b) / 100.0, min_transmittance)) / path_length;
}
// Biospherical/Licor PAR sensor: Multiplier 1e9 10^((v - B)/M) /
// CalibrationConstant + Offset.
inline double par_irradiance(double v, double m, double b, double calibration_constant,
                             double multiplier, double offset) {
  return multiplier * 1e9 * std::pow(10.0, (v - b) / m) / calibration_constant + offset;
}

}  // namespace seawater::cast::sbe

#endif
