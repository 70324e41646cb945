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

}  // namespace seawater::cast::sbe

#endif
