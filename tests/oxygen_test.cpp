// Oxygen: the vendor's SBE 19plus V2 cast with an SBE 43, against the
// solubilities, the sensor's equation, its units and corrections and the
// slope routine. The vendor's Derive computes from the printed columns, so
// its columns are reproduced as printed; its Data Conversion from the
// unrounded ones, so from the printed voltage its columns are met within a
// few units of their last digit (measured; the bounds below). Beside them
// the hysteresis recursion and the slope on small fixtures worked by hand.
#include "oxygen.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cast_quantities.hpp"
#include "numbers.hpp"
#include "test_files.hpp"

namespace {

namespace fs = std::filesystem;
using test_files::vendor;

std::string file_text(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A .cnv's rows as printed, by column name.
struct Printed {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> cells;

  std::size_t column(const std::string &name) const {
    for (std::size_t k = 0; k < names.size(); ++k)
      if (names[k] == name) return k;
    ADD_FAILURE() << "no column " << name;
    return 0;
  }
  std::vector<double> values(const std::string &name) const {
    const std::size_t k = column(name);
    std::vector<double> v;
    for (const auto &row : cells) v.push_back(std::stod(row.at(k)));
    return v;
  }
  const std::string &cell(std::size_t row, const std::string &name) const {
    return cells.at(row).at(column(name));
  }
};

Printed printed_file(const fs::path &p) {
  const test_files::CnvText t = test_files::split_cnv(file_text(p));
  Printed out{t.names, {}};
  for (const std::string &row : t.rows)
    if (!row.empty()) out.cells.push_back(test_files::fields(row));
  return out;
}

std::string derived(double v, int decimals) {
  char buf[64];
  return {buf, seawater::cast::format_derived(buf, buf + sizeof buf, v, decimals)};
}

// The o2-full file's SBE 43, from its sensor list.
constexpr seawater::Sbe43 kSensor{3.8980e-001,   -0.4980,      -3.3982e-003, 1.5817e-004,
                                  -2.6651e-006,  3.6000e-002,  1.0800,       1.92634e-004,
                                  -4.64803e-002, -3.3000e-002, 5.0000e+003,  1.4500e+003};
constexpr double kInterval = 0.25;  // s, the file's
constexpr double kT68 = 1.00024;

const char *const kO2Full = "SBE19plus_01906398_2019_07_15_0033-seasoft-convert-o2-full.cnv";
fs::path ox_sat() { return vendor("../SBE19plus_0033-seasoft-convert-Ox-Sat.cnv"); }

// The printed T (ITS-90), C (S/m) and P, and the salinity Derive recomputes
// from them.
struct Cast {
  std::vector<double> T, C, P, S;
};

Cast cast_of(const Printed &f) {
  Cast c{f.values("tv290C"), f.values("c0S/m"), f.values("prdM"), {}};
  for (std::size_t i = 0; i < c.T.size(); ++i)
    c.S.push_back(seawater::salinity(10.0 * c.C[i], kT68 * c.T[i], c.P[i]));
  return c;
}

// ---- Derive: as printed ----

TEST(OxygenVendor, DerivesSolubilitiesAndSalinityFromThePrintedColumnsAsPrinted) {
  REQUIRE_VENDOR(ox_sat());
  const Printed f = printed_file(ox_sat());
  ASSERT_EQ(f.cells.size(), 982u);
  const Cast c = cast_of(f);
  long differ = 0;
  for (std::size_t i = 0; i < f.cells.size(); ++i) {
    const std::string sal = derived(c.S[i], 4);
    // Garcia and Gordon with ITS-90, Weiss with IPTS-68.
    const std::string sol = derived(seawater::oxygen_solubility(c.S[i], c.T[i]), 5);
    const std::string sat = derived(seawater::saturationO2Weiss(c.S[i], kT68 * c.T[i]), 5);
    if ((sal != f.cell(i, "sal00") || sol != f.cell(i, "oxsolML/L") ||
         sat != f.cell(i, "oxsatML/L")) &&
        differ++ < 5)
      ADD_FAILURE() << "row " << i << ": " << sal << " " << sol << " " << sat << ", the vendor's "
                    << f.cell(i, "sal00") << " " << f.cell(i, "oxsolML/L") << " "
                    << f.cell(i, "oxsatML/L");
  }
  EXPECT_EQ(differ, 0);
}

TEST(OxygenVendor, DerivesTheCentredSlopeOfThePrintedVoltageAsPrinted) {
  REQUIRE_VENDOR(vendor(kO2Full));
  const Printed f = printed_file(vendor(kO2Full));
  const std::vector<double> v = f.values("sbeox0V");
  const auto n = static_cast<long>(v.size());
  const long scans = seawater::window_scans(2.0, kInterval);
  ASSERT_EQ(scans, 9);
  long differ = 0, noise = 0;
  for (long i = 0; i < n; ++i) {
    const double s =
        seawater::centred_slope(i, n, scans, kInterval, [&](long j) { return v.at(j); });
    const std::string &theirs = f.cell(static_cast<std::size_t>(i), "sbox1dV/dT");
    // Where the exact slope is 0 both leave rounding noise, each its own.
    if (theirs.find('e') != std::string::npos) {
      ++noise;
      EXPECT_LT(std::fabs(s - std::stod(theirs)), 1e-13) << "row " << i;
      continue;
    }
    if (derived(s, 5) != theirs && differ++ < 5)
      ADD_FAILURE() << "row " << i << ": " << derived(s, 5) << ", the vendor's " << theirs;
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(noise, 1);  // row 685
  // The first and last four rows are 0.
  for (long i : {0L, 3L, n - 4, n - 1})
    EXPECT_EQ(f.cell(static_cast<std::size_t>(i), "sbox1dV/dT"), "0.00000");
}

// ---- Data Conversion: from the printed voltage, within the measured bounds ----

// The largest difference over the rows, in units of the last printed digit.
double worst(const std::vector<double> &ours, const std::vector<double> &theirs, int decimals) {
  double w = 0.0;
  for (std::size_t i = 0; i < ours.size(); ++i)
    w = std::fmax(w, std::fabs(ours[i] - theirs[i]) * std::pow(10.0, decimals));
  return w;
}

TEST(OxygenVendor, TheUncorrectedUnitsFromThePrintedVoltage) {
  REQUIRE_VENDOR(vendor(kO2Full));
  const Printed f = printed_file(vendor(kO2Full));
  const Cast c = cast_of(f);
  const std::vector<double> v = f.values("sbeox0V");
  std::vector<double> ml, mg, ps, umkg, uml;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double o = seawater::sbe43_oxygen(kSensor, v[i], 0.0, c.S[i], c.T[i], c.P[i]);
    const double rho = seawater::potential_density_surface(c.S[i], kT68 * c.T[i], c.P[i]);
    ml.push_back(o);
    mg.push_back(seawater::oxygen_mg_per_l(o));
    ps.push_back(
        seawater::oxygen_percent_saturation(o, seawater::oxygen_solubility(c.S[i], c.T[i])));
    umkg.push_back(seawater::oxygen_umol_per_kg(o, rho));
    uml.push_back(seawater::oxygen_umol_per_l(o));
  }
  // Measured: 1.49, 2.00, 2.27, 5.18, 5.09 units (the printed voltage
  // carries +-0.5e-4 V, 1.3e-4 of the oxygen; more digits, more units).
  EXPECT_LE(worst(ml, f.values("sbeox0ML/L"), 4), 1.5);
  EXPECT_LE(worst(mg, f.values("sbeox0Mg/L"), 4), 2.1);
  EXPECT_LE(worst(ps, f.values("sbeox0PS"), 3), 2.3);
  EXPECT_LE(worst(umkg, f.values("sbox0Mm/Kg"), 3), 5.2);
  EXPECT_LE(worst(uml, f.values("sbeox0Mm/L"), 3), 5.1);
}

TEST(OxygenVendor, TheTrailingSlopeFromThePrintedVoltage) {
  REQUIRE_VENDOR(vendor(kO2Full));
  const Printed f = printed_file(vendor(kO2Full));
  const std::vector<double> v = f.values("sbeox0V");
  std::vector<double> slope;
  for (long i = 0; i < static_cast<long>(v.size()); ++i)
    slope.push_back(seawater::trailing_slope(i, 9, kInterval, [&](long j) { return v.at(j); }));
  EXPECT_EQ(slope[0], 0.0);
  EXPECT_EQ(f.cell(0, "sbox0dV/dT"), "0.00000");
  // Measured 4.33 units of 1e-5 V/s: the printed voltage's rounding, over
  // the window's sum of squares.
  EXPECT_LE(worst(slope, f.values("sbox0dV/dT"), 5), 4.4);
}

TEST(OxygenVendor, HysteresisAndTauFromThePrintedVoltage) {
  REQUIRE_VENDOR(vendor(kO2Full));
  REQUIRE_VENDOR(ox_sat());
  const Printed f = printed_file(vendor(kO2Full));
  const Printed corrected = printed_file(ox_sat());
  const Cast c = cast_of(f);
  const std::vector<double> v = f.values("sbeox0V");
  std::vector<double> vh;
  seawater::Sbe43Hysteresis h = seawater::sbe43_hysteresis_start(kSensor, v[0]);
  vh.push_back(seawater::sbe43_hysteresis_voltage(kSensor, h));
  for (std::size_t i = 1; i < v.size(); ++i) {
    h = seawater::sbe43_hysteresis_step(kSensor, h, v[i], c.P[i], kInterval);
    vh.push_back(seawater::sbe43_hysteresis_voltage(kSensor, h));
  }
  std::vector<double> ml;
  for (long i = 0; i < static_cast<long>(v.size()); ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double slope =
        seawater::trailing_slope(i, 9, kInterval, [&](long j) { return vh.at(j); });
    const double tau = seawater::sbe43_tau(kSensor, c.T[k], c.P[k]);
    ml.push_back(seawater::sbe43_oxygen(kSensor, vh[k], tau * slope, c.S[k], c.T[k], c.P[k]));
  }
  // Measured 1.96 units of 1e-4 ml/l; without the hysteresis 4.8, with
  // the previous scan's pressure in it 2.01, without tau 7042. (Tau's slope
  // of the uncorrected voltage lands within 1.96 too: the printed voltage
  // cannot tell it from the corrected one's.)
  EXPECT_LE(worst(ml, corrected.values("sbeox0ML/L"), 4), 2.0);
}

// ---- Fixtures worked by hand ----

TEST(Oxygen, ThePressureStepOfTheHysteresis) {
  // A constant voltage, at the surface for scan 0 and at 5000 dbar from
  // scan 1 on. There D = 1 + H1 (e - 1) and the recursion is
  // Xh_n = X (1 - C)/D + C Xh_(n-1): it moves from X towards X/D by the
  // factor C = exp(-dt/H3) a scan, Xh_n = X/D + C^n X (1 - 1/D). At the
  // surface D = 1 and nothing changes.
  const double x = kSensor.offset + 2.5;
  const double d = 1.0 + kSensor.h1 * (std::exp(1.0) - 1.0);
  const double c = std::exp(-kInterval / kSensor.h3);
  seawater::Sbe43Hysteresis h = seawater::sbe43_hysteresis_start(kSensor, 2.5);
  EXPECT_EQ(seawater::sbe43_hysteresis_voltage(kSensor, h), 2.5);
  EXPECT_EQ(seawater::sbe43_hysteresis_step(kSensor, h, 2.5, 0.0, kInterval).corrected, x);
  for (int n = 1; n <= 100000; ++n) {
    h = seawater::sbe43_hysteresis_step(kSensor, h, 2.5, 5000.0, kInterval);
    if (n == 1 || n == 2 || n == 100 || n == 5800 || n == 100000) {
      EXPECT_NEAR(h.corrected, x / d + std::pow(c, n) * x * (1.0 - 1.0 / d), 1e-12) << n;
    }
  }
  // After 17 H3 (seven hours at 4 Hz) the memory has all but faded: X/D.
  EXPECT_NEAR(seawater::sbe43_hysteresis_voltage(kSensor, h), x / d - kSensor.offset, 1e-8);
}

TEST(Oxygen, TheSlopeOfAConstantIsExactlyZeroAndOfARampItsRate) {
  // Values and times that are binary fractions: every sum is exact.
  const auto constant = [](long) { return 2.5; };
  const auto ramp = [](long j) { return 1.0 + 0.5 * (static_cast<double>(j) * 0.25); };
  for (long i : {0L, 1L, 8L, 50L}) {
    EXPECT_EQ(seawater::trailing_slope(i, 9, 0.25, constant), 0.0) << i;
    EXPECT_EQ(seawater::window_slope(i - 8, 9, 0.25, constant), 0.0) << i;
    EXPECT_EQ(seawater::window_slope(i, 9, 0.25, ramp), 0.5) << i;
  }
  EXPECT_EQ(seawater::centred_slope(50, 100, 9, 0.25, constant), 0.0);
  EXPECT_EQ(seawater::centred_slope(50, 100, 9, 0.25, ramp), 0.5);
}

TEST(Oxygen, TheFirstRowsOfATrailingWindow) {
  // x_j = j at dt 0.25 s, 4 per second. Scan 0: nine copies of x_0, slope
  // 0. Scan 1: times -7/4 ... 1/4, values 0 (eight: scan 0's for those
  // before it) and 1: Sum t = -27/4, Sum x = 1, Sum t x = 1/4,
  // Sum t^2 = 141/16, so (9/4 + 27/4)/(9 141/16 - 729/16) = 9/33.75 = 4/15.
  // Scan 2: values 0 x 7, 1, 2 at times -6/4 ... 2/4: Sum t = -18/4,
  // Sum x = 3, Sum t x = 5/4, Sum t^2 = 96/16, so
  // (45/4 + 54/4)/(54 - 324/16) = 24.75/33.75 = 11/15. From scan 8 on the
  // window is the cast's own: 4.
  const auto x = [](long j) { return static_cast<double>(j); };
  EXPECT_EQ(seawater::trailing_slope(0, 9, 0.25, x), 0.0);
  EXPECT_DOUBLE_EQ(seawater::trailing_slope(1, 9, 0.25, x), 4.0 / 15.0);
  EXPECT_DOUBLE_EQ(seawater::trailing_slope(2, 9, 0.25, x), 11.0 / 15.0);
  EXPECT_LT(seawater::trailing_slope(7, 9, 0.25, x), 4.0);
  EXPECT_EQ(seawater::trailing_slope(8, 9, 0.25, x), 4.0);
  EXPECT_EQ(seawater::trailing_slope(500, 9, 0.25, x), 4.0);
}

TEST(Oxygen, ACentredWindowAndTheAccelerationOfItsZeroRows) {
  // Pressure rising 1 dbar a scan at 4 Hz: 4 m/s where the 2 s window fits,
  // 0 in the first and last four rows; the acceleration, a difference of
  // those, is 16 m/s^2 on row 4 (from its 0 neighbour), 0 inside, and -16 on
  // the first of the last four rows.
  const auto p = [](long j) { return static_cast<double>(j); };
  const long n = 20;
  std::vector<double> rate;
  for (long i = 0; i < n; ++i) rate.push_back(seawater::centred_slope(i, n, 9, 0.25, p));
  const std::vector<double> want = {0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 0, 0, 0};
  EXPECT_EQ(rate, want);
  EXPECT_EQ(seawater::acceleration(rate[4], rate[3], 0.25), 16.0);
  EXPECT_EQ(seawater::acceleration(rate[5], rate[4], 0.25), 0.0);
  EXPECT_EQ(seawater::acceleration(rate[16], rate[15], 0.25), -16.0);
  // An even window is widened by one scan, centred: 2 scans a difference
  // across three.
  EXPECT_EQ(seawater::centred_slope(0, n, 2, 0.25, p), 0.0);
  EXPECT_EQ(seawater::centred_slope(1, n, 2, 0.25, p), 4.0);
  EXPECT_EQ(seawater::centred_slope(n - 1, n, 2, 0.25, p), 0.0);
}

TEST(Oxygen, ScansInAWindow) {
  EXPECT_EQ(seawater::window_scans(2.0, 0.25), 9);
  EXPECT_EQ(seawater::window_scans(2.0, 1.0 / 24.0), 49);
  // A window of 0 s is the step between two scans.
  EXPECT_EQ(seawater::window_scans(0.0, 1.0 / 24.0), 2);
  EXPECT_EQ(seawater::window_scans(0.1, 0.25), 2);
}

TEST(Oxygen, TheThreeSolubilitiesAgreeAsTheirDataDo) {
  // Garcia and Gordon fitted Benson and Krause's measurements, as the
  // library's saturationO2 does in umol/kg: in the same unit (ml/l times
  // 44.66 umol/ml, over the density of the water at one atmosphere) they
  // agree to 0.03 % over the ocean's range. Weiss's older data lie within
  // 0.6 % of them.
  for (double S = 0.0; S <= 40.0; S += 5.0)
    for (double T = 0.0; T <= 35.0; T += 2.5) {
      const double rho = seawater::density(S, kT68 * T, 0.0);
      const double bk = seawater::saturationO2(S, kT68 * T);
      const double gg = seawater::oxygen_umol_per_kg(seawater::saturationO2GarciaGordon(S, T), rho);
      const double w = seawater::oxygen_umol_per_kg(seawater::saturationO2Weiss(S, kT68 * T), rho);
      EXPECT_NEAR(gg / bk, 1.0, 3e-4) << S << " " << T;
      EXPECT_NEAR(w / bk, 1.0, 6e-3) << S << " " << T;
    }
}

TEST(Oxygen, TheSolubilityOutsideTheVendorsRangeIsMinus99) {
  // Inside and at the edges, Garcia and Gordon's value; beyond, -99, and
  // so an oxygen of -99 times the rest of the equation.
  EXPECT_EQ(seawater::oxygen_solubility(0.0, 25.0), seawater::saturationO2GarciaGordon(0.0, 25.0));
  EXPECT_EQ(seawater::oxygen_solubility(60.0, 50.0),
            seawater::saturationO2GarciaGordon(60.0, 50.0));
  EXPECT_EQ(seawater::oxygen_solubility(35.0, -5.0),
            seawater::saturationO2GarciaGordon(35.0, -5.0));
  for (const auto &[S, T] : {std::pair{35.0, -5.01}, std::pair{35.0, 50.01}, std::pair{60.01, 10.0},
                             std::pair{-0.01, 10.0}, std::pair{35.0, -98.9762},
                             std::pair{35.0, 99.0 / 1.00024}, std::pair{std::nan(""), 10.0}})
    EXPECT_EQ(seawater::oxygen_solubility(S, T), -99.0) << S << " " << T;
  const double o = seawater::sbe43_oxygen(kSensor, 2.5, 0.0, 35.0, -98.9762, 10.0);
  EXPECT_LT(o, 0.0);
}

TEST(Oxygen, TheVendorsSalinityIsPss78AsItStandsFlooredAtMinus1999) {
  // Below 42 the library's salinity.
  for (double C : {5.0, 30.0, 42.914, 48.0})
    EXPECT_EQ(seawater::salinity_floored(C, 15.0, 100.0), seawater::salinity(C, 15.0, 100.0)) << C;
  // Above, the polynomial goes on where the library's high-salinity formula
  // takes over (they meet at 42 within 0.08).
  const double above = seawater::salinity_floored(80.0, 15.0, 0.0);
  EXPECT_GT(above, 42.0);
  EXPECT_NE(above, seawater::salinity(80.0, 15.0, 0.0));
  EXPECT_NEAR(above, seawater::salinity(80.0, 15.0, 0.0), 5.0);
  // A temperature dropout (IPTS-68 -60 degC) takes the polynomial far
  // below zero: -2413, floored.
  EXPECT_LT(seawater::salinity_pss78(76.1, -60.0, 0.0), -2000.0);
  EXPECT_EQ(seawater::salinity_floored(76.1, -60.0, 0.0), -1999.0);
  // Just above the floor the polynomial's value stands: -1998.5, the
  // conductivity for it found by bisection.
  double lo = 70.0, hi = 76.1;  // the polynomial falls from above to below
  for (int k = 0; k < 60; ++k) {
    const double mid = (lo + hi) / 2.0;
    (seawater::salinity_pss78(mid, -60.0, 0.0) > -1998.5 ? lo : hi) = mid;
  }
  EXPECT_NEAR(seawater::salinity_pss78(lo, -60.0, 0.0), -1998.5, 1e-6);
  EXPECT_EQ(seawater::salinity_floored(lo, -60.0, 0.0), seawater::salinity_pss78(lo, -60.0, 0.0));
  EXPECT_TRUE(std::isnan(seawater::salinity_floored(30.0, std::nan(""), 0.0)));
}

}  // namespace
