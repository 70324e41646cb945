// The vendor's steps over scans, end to end: Filter and Loop Edit against
// the vendor's own outputs of them; Align CTD and Cell Thermal Mass (no
// vendor pair here) against PROCESSING.md's rules worked by hand on small
// files; the options' and the steps' errors; the chain in one run against
// the same steps run one after another; the derived columns' vendor names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tool_runner.hpp"

namespace {

using namespace tool_runner;

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The data rows of a .cnv, and its header lines.
std::vector<std::string> rows(const std::string &cnv) {
  std::vector<std::string> all = lines(cnv), out;
  bool data = false;
  for (const std::string &l : all) {
    if (data) out.push_back(l);
    if (l.rfind("*END*", 0) == 0) data = true;
  }
  return out;
}
std::vector<std::string> header(const std::string &cnv) {
  std::vector<std::string> out;
  for (const std::string &l : lines(cnv)) {
    if (l.rfind("*END*", 0) == 0) break;
    out.push_back(l);
  }
  return out;
}

bool starts(const std::string &s, const std::string &prefix) { return s.rfind(prefix, 0) == 0; }

// The fields of a row of 11-character fields.
std::vector<std::string> fields(const std::string &row) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < row.size(); at += 11) {
    std::string f = row.substr(at, 11);
    f.erase(0, f.find_first_not_of(' '));
    out.push_back(f);
  }
  return out;
}

// Every line of ours equal to the vendor's, but those that say when and
// where the vendor ran (its *_date and *_in lines) and the ones named.
void expect_vendor_file(const std::string &ours, const fs::path &vendor,
                        const std::vector<std::string> &differ = {}) {
  const std::vector<std::string> a = lines(ours), b = lines(slurp(vendor));
  ASSERT_EQ(a.size(), b.size()) << vendor;
  for (std::size_t i = 0; i < a.size(); ++i) {
    bool allowed = false;
    for (const std::string &p : differ) allowed = allowed || (starts(a[i], p) && starts(b[i], p));
    for (const char *p : {"# filter_date", "# filter_in", "# loopedit_date", "# loopedit_in"})
      allowed = allowed || (starts(a[i], p) && starts(b[i], p));
    if (!allowed) EXPECT_EQ(a[i], b[i]) << vendor << " line " << i + 1;
  }
}

// A small .cnv: the name lines, the interval and the rows as given.
std::string cnv(const std::vector<std::string> &names, const std::vector<std::string> &data,
                const std::string &interval = "# interval = seconds: 0.25") {
  std::string out = "* Sea-Bird SBE 9 Data File:\n# nquan = " + std::to_string(names.size()) +
                    "\n# nvalues = " + std::to_string(data.size()) + "\n# units = specified\n";
  for (std::size_t i = 0; i < names.size(); ++i)
    out += "# name " + std::to_string(i) + " = " + names[i] + "\n";
  if (!interval.empty()) out += interval + "\n";
  out += "# bad_flag = -9.990e-29\n# file_type = ascii\n*END*\n";
  for (const std::string &r : data) out += r + "\n";
  return out;
}

const char *kP = "prDM: Pressure, Digiquartz [db]";
const char *kT = "t090C: Temperature [ITS-90, deg C]";
const char *kC = "c0S/m: Conductivity [S/m]";
const char *kFlag = "flag:  0.000e+00";

// One column of every row, as printed.
std::vector<std::string> column_of(const std::string &out, std::size_t k) {
  std::vector<std::string> v;
  for (const std::string &r : rows(out)) v.push_back(fields(r).at(k));
  return v;
}

using Texts = std::vector<std::string>;

// --- Filter -------------------------------------------------------------

// The vendor's Filter of CAST0002_mod.cnv (prSM, time constant 2 s at
// 0.5 s): every row as the vendor printed it, pressure, the data copied
// and the flag rewritten with four decimals, and the header's nvalues,
// spans and filter lines. Its input differs from CAST0002_mod.cnv in lines
// the vendor's file left out (the operator's) and the conversion's path;
// the unused time constant B is ours (0; the vendor's dialog said 200).
TEST_F(Tool, FilterIsTheVendors) {
  const fs::path in = vendor_file("CAST0002_mod.cnv"), out = vendor_file("CAST0002_mod_filt.cnv");
  REQUIRE_VENDOR_FILE(in);
  REQUIRE_VENDOR_FILE(out);
  const Outcome r = run("process " + quote(in.string()) + " --filter prSM=2");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(rows(r.out), rows(slurp(out)));
  Texts ours = header(r.out), vendor = header(slurp(out));
  const auto drop = [](Texts &h) {
    Texts kept;
    for (const std::string &l : h)
      if (!starts(l, "**") && !starts(l, "# datcnv_in") && !starts(l, "# filter_date") &&
          !starts(l, "# filter_in") && !starts(l, "# filter_low_pass_tc_B"))
        kept.push_back(l);
    h = kept;
  };
  drop(ours);
  drop(vendor);
  EXPECT_EQ(ours, vendor);
  EXPECT_NE(r.out.find("\n# filter_low_pass_tc_B = 0.000\n"), std::string::npos);
}

// With time constants A and B, each lists its columns in the file's order;
// a constant column stays constant and a time constant of 0 changes
// nothing; the bad value stays bad and the filter goes on over it.
TEST_F(Tool, FilterTwoTimeConstantsConstantsAndBadValues) {
  file("in.cnv", cnv({kP, kT, kC, kFlag}, {"      1.000    10.0000   3.500000  0.000e+00",
                                           "      2.000    10.0000   3.600000  0.000e+00",
                                           "      3.000    10.0000 -9.990e-29  0.000e+00",
                                           "      4.000    10.0000   3.200000  0.000e+00",
                                           "      5.000    10.0000   3.100000  0.000e+00"}));
  const Outcome r = run("process in.cnv --filter c0S/m=0 --filter t090C=1 --filter prDM=1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("# filter_low_pass_tc_A = 0.000\n"
                       "# filter_low_pass_tc_B = 1.000\n"
                       "# filter_low_pass_A_vars = c0S/m\n"
                       "# filter_low_pass_B_vars = prDM t090C\n"
                       "# file_type = ascii\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(column_of(r.out, 1), Texts(5, "10.0000"));
  EXPECT_EQ(column_of(r.out, 2),
            (Texts{"3.500000", "3.600000", "-9.990e-29", "3.200000", "3.100000"}));
  EXPECT_EQ(column_of(r.out, 3), Texts(5, "0.0000e+00"));
  // A pressure ramp, G = 1 s at 0.25 s: r = 8, A = 1/9, B = -7/9. Forward
  // from y0 = 1: y1 = (2 + 1)/9 + 7/9 = 1.111, y2 = (3 + 2)/9 + 7/9 y1 =
  // 1.420 (rounded to 3 decimals before the backward pass), ...; backward
  // from the last, by hand.
  std::vector<double> y{1.0}, x{1, 2, 3, 4, 5};
  for (std::size_t n = 1; n < 5; ++n) y.push_back((x[n] + x[n - 1]) / 9.0 + 7.0 / 9.0 * y[n - 1]);
  for (double &v : y) v = std::round(v * 1000.0) / 1000.0;
  std::vector<double> z(5);
  z[4] = y[4];
  for (std::size_t n = 4; n-- > 0;) z[n] = (y[n] + y[n + 1]) / 9.0 + 7.0 / 9.0 * z[n + 1];
  Texts expected;
  for (double v : z) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    expected.emplace_back(buf);
  }
  EXPECT_EQ(column_of(r.out, 0), expected);
}

// --- Align CTD ------------------------------------------------------------

const Texts kRamp = {
    "      1.000    10.0000   3.000000  0.000e+00", "      2.000    11.0000   3.100000  0.000e+00",
    "      3.000    12.0000   3.300000  0.000e+00", "      4.000    13.0000   3.200000  0.000e+00",
    "      5.000    14.0000   3.600000  0.000e+00"};

struct AlignCase {
  const char *option;
  Texts conductivity;  // as printed after
};

// A whole number of scans is a pure shift (0.5 s at 0.25 s: two scans);
// a fraction interpolates (0.1 s: 0.4 of the way to the next scan, 3.0 +
// 0.4 (3.1 - 3.0) = 3.04); a source before the first scan or past the last
// is the bad value, the one the vendor extrapolates included; a delay goes
// the other way.
TEST_F(Tool, AlignShiftsWholeScansAndInterpolatesFractions) {
  file("in.cnv", cnv({kP, kT, kC, kFlag}, kRamp));
  const std::string bad = "-9.990e-29";
  for (const AlignCase &c : std::vector<AlignCase>{
           {"c0S/m=0.5", {"3.300000", "3.200000", "3.600000", bad, bad}},
           {"c0S/m=0.1", {"3.040000", "3.180000", "3.260000", "3.360000", bad}},
           {"c0S/m=0.025", {"3.010000", "3.120000", "3.290000", "3.240000", bad}},
           {"c0S/m=0.25", {"3.100000", "3.300000", "3.200000", "3.600000", bad}},
           {"c0S/m=-0.25", {bad, "3.000000", "3.100000", "3.300000", "3.200000"}},
           {"c0S/m=-0.375", {bad, bad, "3.050000", "3.200000", "3.250000"}},
           {"c0S/m=0", {"3.000000", "3.100000", "3.300000", "3.200000", "3.600000"}}}) {
    SCOPED_TRACE(c.option);
    const Outcome r = run(std::string("process in.cnv --align ") + c.option);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(column_of(r.out, 2), c.conductivity);
    EXPECT_EQ(column_of(r.out, 1), column_of(slurp(dir_ / "in.cnv"), 1));  // not aligned
  }
}

// The 911plus's 0.073 s at 24 Hz: s = 0.073 / 0.0416667 = 1.7519986 scans,
// out[n] = x[n+1] + 0.7519986 (x[n+2] - x[n+1]); a bad neighbour gives the
// bad value; the header line names each column and its advance.
TEST_F(Tool, AlignAFractionOfA24HzScan) {
  file("in.cnv", cnv({kP, kT, kC},
                     {"      1.000    10.0000   1.000000", "      2.000    10.0000   2.000000",
                      "      3.000    10.0000   4.000000", "      4.000    10.0000   8.000000",
                      "      5.000    10.0000  16.000000", "      6.000    10.0000 -9.990e-29",
                      "      7.000    10.0000   3.000000"},
                     "# interval = seconds: 0.0416667"));
  const Outcome r = run("process in.cnv --align c0S/m=0.073 --align t090C=-0.0416667");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bad = "-9.990e-29";
  EXPECT_EQ(column_of(r.out, 2), (Texts{"3.503997", "7.007994", "14.015989", bad, bad, bad, bad}));
  EXPECT_EQ(column_of(r.out, 1),
            (Texts{bad, "10.0000", "10.0000", "10.0000", "10.0000", "10.0000", "10.0000"}));
  EXPECT_NE(r.out.find("\n# alignctd_adv = c0S/m 0.073, t090C -0.042\n# file_type"),
            std::string::npos)
      << r.out;
}

// An advance within 1e-9 of a whole number of scans is that number (the
// quotient of two decimals rounds: 0.3 s at 0.1 s is 2.9999999999999996
// scans; 0.2500000002 s at 4 Hz is 1.0000000008): a pure shift, a bad
// source bad. One further off (0.250000000375 s, 1.0000000015 scans)
// interpolates, and a bad neighbour on either side makes the value bad.
TEST_F(Tool, AlignByAWholeNumberOfScansWithinItsRounding) {
  const Texts data = {"      1.000    10.0000   3.000000", "      2.000    10.0000   3.100000",
                      "      3.000    10.0000 -9.990e-29", "      4.000    10.0000   3.300000",
                      "      5.000    10.0000   3.200000", "      6.000    10.0000   3.600000"};
  file("fast.cnv", cnv({kP, kT, kC}, data));
  file("tenth.cnv", cnv({kP, kT, kC}, data, "# interval = seconds: 0.1"));
  const std::string bad = "-9.990e-29";
  const Texts one = {"3.100000", bad, "3.300000", "3.200000", "3.600000", bad};
  const struct {
    const char *args;
    Texts conductivity;
  } cases[] = {
      {"fast.cnv --align c0S/m=0.25", one},
      {"fast.cnv --align c0S/m=0.2500000002", one},
      {"fast.cnv --align c0S/m=0.250000000375", {bad, bad, "3.300000", "3.200000", bad, bad}},
      {"tenth.cnv --align c0S/m=0.3", {"3.300000", "3.200000", "3.600000", bad, bad, bad}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = run(std::string("process ") + c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(column_of(r.out, 2), c.conductivity);
  }
}

// --- Cell Thermal Mass -----------------------------------------------------

// PROCESSING.md's worked values of a and b are in cast_tests; here a
// temperature step worked by hand, alpha 0.03, tau 7 s, 4 Hz:
// a = 0.06 / (0.25/7 + 2) = 0.0294736842, b = 1 - 2a/alpha = -0.9649122807.
// T 20, 20, 21, 21, ...: ctm = 0, 0, a 0.1 (1 + 0.006) 1 = 0.0029650526,
// then -b times the last: 0.0028610157, 0.0027606292, 0.0026637650 S/m,
// added to 3.5 S/m; the same in mS/cm (x 10) and uS/cm (x 10^4), the unit
// in brackets the one that counts.
TEST_F(Tool, CellThermalMassAfterATemperatureStep) {
  struct Unit {
    const char *name;
    const char *plain;
    Texts corrected;
  };
  for (const Unit &u : std::vector<Unit>{
           {"c0S/m: Conductivity [S/m]",
            "   3.500000",
            {"3.500000", "3.500000", "3.502965", "3.502861", "3.502761", "3.502664"}},
           {"c0mS/cm: Conductivity [mS/cm]",
            "  35.000000",
            {"35.000000", "35.000000", "35.029651", "35.028610", "35.027606", "35.026638"}},
           {"c0uS/cm: Conductivity [uS/cm]",
            "  35000.000",
            {"35000.000", "35000.000", "35029.651", "35028.610", "35027.606", "35026.638"}},
           // The brackets' unit, as the reader takes it, over the short name's.
           {"c0S/m: Conductivity [mS/cm]",
            "  35.000000",
            {"35.000000", "35.000000", "35.029651", "35.028610", "35.027606", "35.026638"}}}) {
    SCOPED_TRACE(u.name);
    Texts data;
    for (const char *t : {"20.0000", "20.0000", "21.0000", "21.0000", "21.0000", "21.0000"})
      data.push_back("      1.000    " + std::string(t) + u.plain);
    file("in.cnv", cnv({kP, kT, u.name}, data));
    const Outcome r = run("process in.cnv --cell-thermal-mass 0.03,7");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(column_of(r.out, 2), u.corrected);
    EXPECT_NE(r.out.find("\n# celltm_alpha = 0.0300, 0.0300\n# celltm_tau = 7.0000, 7.0000\n"
                         "# file_type"),
              std::string::npos);
  }
}

// A bad temperature or conductivity gives a bad conductivity and leaves
// the recursion where it was: T 20, 21, bad, 22 gives ctm 0, a 0.1 1.006,
// bad, -b ctm1 + a 0.1 (1 + 0.006 2) 1; each conductivity takes its own
// sensor's temperature (c1 the step, c0 none); alpha 0 changes nothing.
TEST_F(Tool, CellThermalMassBadValuesAndSensorPairs) {
  file("in.cnv",
       cnv({kP, kT, kC, "t190C: Temperature, 2 [ITS-90, deg C]", "c1S/m: Conductivity, 2 [S/m]"},
           {"      1.000    20.0000   3.500000    20.0000   3.500000",
            "      2.000    20.0000   3.500000    21.0000   3.500000",
            "      3.000    20.0000   3.500000 -9.990e-29   3.500000",
            "      4.000    20.0000   3.500000    22.0000   3.500000"}));
  Outcome r = run("process in.cnv --cell-thermal-mass 0.03,7");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(column_of(r.out, 2), Texts(4, "3.500000"));
  EXPECT_EQ(column_of(r.out, 4), (Texts{"3.500000", "3.502965", "-9.990e-29", "3.505844"}));
  r = run("process in.cnv --cell-thermal-mass 0.03,0.1");  // a short tau is a tau
  ASSERT_EQ(r.status, 0) << r.err;
  r = run("process in.cnv --cell-thermal-mass 0,7");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(column_of(r.out, 4), (Texts{"3.500000", "3.500000", "3.500000", "3.500000"}));
}

// An IPTS-68 temperature goes into dc/dT and the step as ITS-90: t068C
// 20.0048 and 21.0050 are T90 20.0000 and 20.99996, so ctm = a 0.1 (1 +
// 0.006 0.99996) 0.99996 = 0.0029649334 S/m, then -b times it.
TEST_F(Tool, CellThermalMassOfAnIpts68Temperature) {
  Texts data;
  for (const char *t : {"20.0048", "20.0048", "21.0050", "21.0050"})
    data.push_back("      1.000    " + std::string(t) + "  35.000000");
  file("in.cnv",
       cnv({kP, "t068C: Temperature [ITS-68, deg C]", "c0mS/cm: Conductivity [mS/cm]"}, data));
  const Outcome r = run("process in.cnv --cell-thermal-mass 0.03,7");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(column_of(r.out, 2), (Texts{"35.000000", "35.000000", "35.029649", "35.028609"}));
}

// --- Loop Edit --------------------------------------------------------------

struct LoopCase {
  const char *input, *output, *options;
};

// Every Loop Edit output of the vendor's: the flags exactly its, the data
// and the header line for line, its parameter lines (padded to 122
// characters as the vendor pads them) included.
TEST_F(Tool, LoopEditIsTheVendors) {
  for (const LoopCase &c : std::vector<LoopCase>{
           {"CAST0002_mod_filt.cnv", "CAST0002_mod_filt_loop_min_v.cnv",
            "--loop-edit 0.1 --include-flagged"},
           {"CAST0002_mod_filt.cnv", "CAST0002_mod_filt_loop_min_v_exclude_flags.cnv",
            "--loop-edit 0.1"},
           {"CAST0002_mod_filt.cnv", "CAST0002_mod_filt_loop_min_v_remove_soak.cnv",
            "--loop-edit 0.1 --surface-soak 5,20 --include-flagged"},
           {"CAST0002_mod_filt.cnv", "CAST0002_mod_filt_loop_min_v_exclude_flags_remove_soak.cnv",
            "--loop-edit 0.1 --surface-soak 5,20"},
           {"CAST0002_mod_filt_loop_min_v_remove_soak.cnv",
            "CAST0002_mod_filt_loop_min_v_exclude_flags_from_remove_soak.cnv", "--loop-edit 0.1"},
           {"CAST0002_mod_filt.cnv", "CAST0002_mod_filt_loop_percent.cnv",
            "--loop-edit 20%,3,0.1 --include-flagged"},
           {"CAST0002_mod_filt.cnv", "CAST0002_mod_filt_loop_percent_remove_soak.cnv",
            "--loop-edit 20%,3,0.1 --surface-soak 5,20 --include-flagged"}}) {
    SCOPED_TRACE(c.output);
    const fs::path in = vendor_file(c.input), out = vendor_file(c.output);
    REQUIRE_VENDOR_FILE(in);
    REQUIRE_VENDOR_FILE(out);
    const Outcome r = run("process " + quote(in.string()) + " " + c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    expect_vendor_file(r.out, out);
  }
}

// Run again on its own output, a step says so and runs.
TEST_F(Tool, AStepRunAgainIsNoted) {
  const fs::path in = vendor_file("CAST0002_mod_filt_loop_min_v_remove_soak.cnv");
  REQUIRE_VENDOR_FILE(in);
  const Outcome r = run("process " + quote(in.string()) + " --loop-edit 0.1");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "seawater: " + in.string() +
                       ": the header records loopedit already, and it runs again: "
                       "# loopedit_date = Aug 16 2022 13:19:24, 7.26.7.129\n");
  // Each step on a file of its own making: the note names the step's own
  // date line, the one the first run wrote.
  const fs::path raw = vendor_file("CAST0002_mod.cnv");
  struct Step {
    const char *options, *module;
  } steps[] = {{"--filter prSM=1", "filter"},
               {"--align c0S/m=0.5", "alignctd"},
               {"--cell-thermal-mass 0.04,8", "celltm"},
               {"--loop-edit 0.1", "loopedit"},
               {"--wild-edit 2,20,100", "wildedit"},
               {"--window-filter t090C=boxcar,5", "wfilter"}};
  for (const Step &step : steps) {
    const Outcome once =
        run("process " + quote(raw.string()) + " " + step.options + " -o once.cnv");
    ASSERT_EQ(once.status, 0) << step.module << ": " << once.err;
    std::string date;
    for (const std::string &l : header(slurp(dir_ / "once.cnv")))
      if (l.rfind(std::string("# ") + step.module + "_date = ", 0) == 0) date = l;
    ASSERT_FALSE(date.empty()) << step.module;
    const Outcome again = run(std::string("process once.cnv ") + step.options);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find(std::string("once.cnv: the header records ") + step.module +
                             " already, and it runs again: " + date + "\n"),
              std::string::npos)
        << again.err;
  }
}

// Without a flag column Loop Edit adds one, as Data Conversion writes it.
// By hand, velocities (p[i] - p[i-1]) / 0.25 and the smaller of a scan's
// two steps inside its leg: scans 1 and 2 are slow (0.04 m/s), 4 and 5 are
// where the instrument goes back up, 6 passes the velocity test but is not
// deeper than the good scan 3, 7 is the last of the downcast (its back step
// only), 8 the deepest, first of the upcast.
TEST_F(Tool, LoopEditAddsAFlagColumn) {
  Texts data;
  for (const char *p :
       {"1.000", "2.000", "2.010", "3.000", "4.000", "2.500", "2.800", "4.500", "5.000", "4.000"})
    data.push_back("      " + std::string(p) + "    10.0000");
  file("in.cnv", cnv({kP, kT}, data));
  const Outcome r = run("process in.cnv --loop-edit 0.25");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bad = "-9.990e-29", good = "0.000e+00";
  EXPECT_EQ(column_of(r.out, 2), (Texts{good, bad, bad, good, bad, bad, bad, good, good, good}));
  EXPECT_NE(r.out.find("# name 2 = flag:  0.000e+00\n"), std::string::npos);
  EXPECT_NE(r.out.find("# span 2 =  0.000e+00,  0.000e+00"), std::string::npos) << r.out;
}

struct LoopHand {
  const char *options;
  const char *interval;
  Texts pressures;
  const char *flags;  // G good, B bad
};

// Loop Edit's rules worked by hand (velocities (p[i] - p[i-1]) / dt):
// - the soak with the deck pressure (2 dbar) under both depths, 1 and 3
//   dbar: the downcast starts one scan before the shallowest (3.2) of the
//   scans from the first deeper than 3 to the first deeper than 5; without
//   it, the first scan deeper than 1 dbar is scan 0 and so is the start;
// - a cast that begins at its deepest scan is all upcast;
// - a velocity of exactly the minimum (0.125 dbar in 0.5 s) passes;
// - a window of one scan is a window.
TEST_F(Tool, LoopEditByHand) {
  const Texts soak = {"2.000", "2.500", "3.500", "4.000", "3.200",
                      "4.500", "5.500", "6.000", "7.000"};
  for (const LoopHand &c : std::vector<LoopHand>{
           {"--loop-edit 0.1 --surface-soak 1,3 --deck-pressure", "0.25", soak, "BBBBBGGGB"},
           {"--loop-edit 0.1 --surface-soak 1,3", "0.25", soak, "GGGBBGGGB"},
           {"--loop-edit 0.25",
            "0.25",
            {"5.000", "4.000", "3.000", "2.500", "2.600", "1.000"},
            "GGGBBG"},
           {"--loop-edit 0.25", "0.5", {"1.000", "1.125", "1.250", "1.375"}, "GGGB"},
           {"--loop-edit 20%,0.25,0.1", "0.25", {"1.000", "2.000", "3.000"}, "GGB"},
           // 0 percent of the mean speed (a window of one scan): a scan
           // fails only moving against it, as scan 1 (its forward step -0.4
           // m/s, the mean speed D = 4 m/s); scan 2 is deeper than scan 0,
           // the last good one; scan 3, the deepest, is a one-scan upcast.
           {"--loop-edit 0%,0.25,0.1", "0.25", {"1.000", "2.000", "1.900", "3.000"}, "GBGB"},
           // A window of 3 scans: scans 1 and 2 (from n - 2 = 1, before n)
           // take the mean speed from scan 0, D = 1 / (1 * 0.25) = 4 and
           // 1.1 / (2 * 0.25) = 2.2 m/s; their velocity 0.4 (the step of
           // 0.1 dbar) is below half of it. Scan 3: D = 2.1 / 0.75 = 2.8,
           // v = 4 passes; scan 4, the deepest, is a one-scan upcast.
           {"--loop-edit 50%,0.75,0.1",
            "0.25",
            {"1.000", "2.000", "2.100", "3.100", "4.100"},
            "GBBGB"},
           // The first scan deeper than the soak's depths is the deepest:
           // the downcast is the one scan before it, the rest upcast.
           {"--loop-edit 0.1 --surface-soak 1,3",
            "0.25",
            {"0.500", "0.800", "4.000", "3.000", "2.000"},
            "BBGGG"},
           // Recording begun below the soak's minimum depth: the first scan
           // is the soak's shallowest, and the downcast starts there (one
           // scan before it is none); the deepest, last, is a one-scan
           // upcast.
           {"--loop-edit 0.1 --surface-soak 1,3",
            "0.25",
            {"1.500", "2.000", "2.500", "3.500", "4.000"},
            "GGGGB"},
           // Six scans in the soak, then down to 4 dbar: the first deeper
           // than 1 dbar is scan 6, the shallowest of 6 and 7 (before
           // scan 8 passes 3 dbar) too; the downcast runs from scan 5 to
           // the deepest, scan 9, and the rest is upcast.
           {"--loop-edit 0.1 --surface-soak 1,3",
            "0.25",
            {"0.200", "0.400", "0.500", "0.600", "0.800", "0.900", "1.500", "2.500", "3.500",
             "4.000", "3.000", "2.000"},
            "BBBBBGGGGGGG"}}) {
    SCOPED_TRACE(c.options);
    Texts data;
    for (const std::string &p : c.pressures) data.push_back("      " + p + "  0.000e+00");
    file("in.cnv", cnv({kP, kFlag}, data, std::string("# interval = seconds: ") + c.interval));
    const Outcome r = run(std::string("process in.cnv ") + c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string flags;
    for (const std::string &f : column_of(r.out, 1)) flags += f == "0.000e+00" ? 'G' : 'B';
    EXPECT_EQ(flags, c.flags);
  }
  const Outcome r = run("process in.cnv --loop-edit 0.1 --surface-soak 1,3 --deck-pressure");
  EXPECT_NE(r.out.find("# loopedit_surfaceSoak: minDepth = 1.0, maxDepth = 3, useDeckPress = 1"),
            std::string::npos);
}

// --- The chain --------------------------------------------------------------

// Filter, Align, Cell Thermal Mass and Loop Edit in one run give what the
// vendor's modules give run one after another, each reading the file the
// one before wrote: every row the same (each step hands on its values as
// printed), and the modules' lines in order.
TEST_F(Tool, TheChainInOneRunIsTheModulesOneAfterAnother) {
  const fs::path raw = vendor_file("CAST0002_mod.cnv");
  REQUIRE_VENDOR_FILE(raw);
  const std::string in = quote(raw.string());
  const Outcome one = run("process " + in +
                          " --filter prSM=1 --filter c0S/m=0.5 --align c0S/m=0.7 "
                          "--cell-thermal-mass 0.04,8 --loop-edit 0.1 --surface-soak 5,20");
  ASSERT_EQ(one.status, 0) << one.err;
  const Outcome steps = shell("@tool@ process " + in +
                              " --filter prSM=1 --filter c0S/m=0.5 -o a.cnv && "
                              "@tool@ process a.cnv --align c0S/m=0.7 -o b.cnv && "
                              "@tool@ process b.cnv --cell-thermal-mass 0.04,8 -o c.cnv && "
                              "@tool@ process c.cnv --loop-edit 0.1 --surface-soak 5,20");
  ASSERT_EQ(steps.status, 0) << steps.err;
  EXPECT_EQ(rows(one.out), rows(steps.out));
  Texts modules;
  for (const std::string &l : header(one.out))
    if (l.find("_date = ") != std::string::npos) modules.push_back(l.substr(0, l.find(" = ")));
  EXPECT_EQ(modules, (Texts{"# datcnv_date", "# filter_date", "# alignctd_date", "# celltm_date",
                            "# loopedit_date"}));
}

// The instrument's own "* sample interval" line stands in for a missing
// "# interval" line; one of 0 seconds is no interval.
TEST_F(Tool, TheSampleIntervalLineOfTheInstrument) {
  for (const char *seconds : {"0", "2"}) {
    file("si.cnv", std::string("* Sea-Bird SBE 19plus Data File:\n* sample interval = ") + seconds +
                       " seconds\n# nquan = 3\n# name 0 = prdM: Pressure, Strain Gauge [db]\n"
                       "# name 1 = tv290C: Temperature [ITS-90, deg C]\n"
                       "# name 2 = c0S/m: Conductivity [S/m]\n*END*\n"
                       "      1.000    10.0000   4.000000\n      2.000    10.0000   4.000000\n");
    const Outcome r = run("process si.cnv --filter prdM=1");
    if (std::string(seconds) == "0") {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err,
                "seawater: si.cnv: --filter needs the time between scans: the header has no "
                "sample interval (# interval = seconds: ...)\n");
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
    }
  }
}

// A sample interval written without its space ("seconds:1.5", as some
// tools write it) is 1.5 s as well: each step that reads it gives the rows
// it gives with "seconds: 1.5", and not those of 0.5 s (each depends on
// the interval).
TEST_F(Tool, TheSampleIntervalWithoutItsSpace) {
  const Texts data = {"      1.000    20.0000   5.000000  0.000e+00",
                      "      1.300    20.0000   5.000000  0.000e+00",
                      "      1.600    19.0000   4.900000  0.000e+00",
                      "      1.900    18.0000   4.800000  0.000e+00",
                      "      2.200    18.0000   4.800000  0.000e+00",
                      "      2.500    17.0000   4.700000  0.000e+00",
                      "      2.200    17.0000   4.700000  0.000e+00",
                      "      1.900    17.0000   4.700000  0.000e+00"};
  file("bare.cnv", cnv({kP, kT, kC, kFlag}, data, "# interval = seconds:1.5"));
  file("spaced.cnv", cnv({kP, kT, kC, kFlag}, data, "# interval = seconds: 1.5"));
  file("fast.cnv", cnv({kP, kT, kC, kFlag}, data, "# interval = seconds: 0.5"));
  for (const char *step : {"--filter prDM=1", "--align c0S/m=1.5", "--cell-thermal-mass 0.03,7",
                           "--loop-edit 0.25", "--window-filter t090C=gaussian,5,1,0",
                           "--bin 3 --bin-type seconds", "--derive=dz/dtM,accM"}) {
    SCOPED_TRACE(step);
    const Outcome bare = run(std::string("process bare.cnv ") + step);
    const Outcome spaced = run(std::string("process spaced.cnv ") + step);
    const Outcome fast = run(std::string("process fast.cnv ") + step);
    ASSERT_EQ(bare.status, 0) << bare.err;
    ASSERT_EQ(spaced.status, 0) << spaced.err;
    ASSERT_EQ(fast.status, 0) << fast.err;
    EXPECT_EQ(rows(bare.out), rows(spaced.out));
    EXPECT_NE(rows(fast.out), rows(spaced.out));
  }
}

// A cruise through the steps, on several threads: each cast's .cnv is the
// one a run of its own writes.
TEST_F(Tool, StepsOverACruise) {
  const fs::path raw = vendor_file("CAST0002_mod.cnv");
  REQUIRE_VENDOR_FILE(raw);
  const std::string steps = " --filter prSM=1 --loop-edit 0.1 --wild-edit 2,20,100";
  for (const char *name : {"a.cnv", "b.cnv", "c.cnv"}) fs::copy_file(raw, dir_ / name);
  const Outcome alone = run("process a.cnv" + steps);
  ASSERT_EQ(alone.status, 0) << alone.err;
  const Outcome cruise = run("process a.cnv b.cnv c.cnv --output-dir out --jobs 3" + steps);
  ASSERT_EQ(cruise.status, 0) << cruise.err;
  for (const char *name : {"a.cnv", "b.cnv", "c.cnv"}) {
    const std::string out = slurp(dir_ / "out" / name);
    EXPECT_EQ(rows(out), rows(alone.out)) << name;
    EXPECT_NE(out.find("# wildedit_date = "), std::string::npos) << name;
  }
}

// The command: a 911plus cast through the chain into 1 dbar bins.
TEST_F(Tool, TheChainIntoBins) {
  const fs::path raw = vendor_file("g01mcan06c.cnv.gz");
  REQUIRE_VENDOR_FILE(raw);
  const Outcome r = shell("gzip -dc " + quote(raw.string()) +
                          " > raw.cnv && @tool@ process raw.cnv --filter prDM=0.15 --align "
                          "c0S/m=0.073 --cell-thermal-mass 0.03,7 --loop-edit 0.25 --bin 1 "
                          "--output profile.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string out = slurp(dir_ / "profile.cnv");
  // The vendor's file is a Windows one: its line ends, CR LF, are kept.
  for (const char *line :
       {"# filter_low_pass_A_vars = prDM\r\n", "# alignctd_adv = c0S/m 0.073\r\n",
        "# celltm_alpha = 0.0300, 0.0300\r\n", "# loopedit_minVelocity = 0.250"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
  // The same as the modules one after another, each on the file the one
  // before wrote, as the vendor's program runs them: every row, and the
  // 17 bins from 1 to 17 dbar that the downcast (to 17.15 dbar) fills.
  const Outcome steps = shell(
      "@tool@ process raw.cnv --filter prDM=0.15 -o a.cnv && "
      "@tool@ process a.cnv --align c0S/m=0.073 -o b.cnv && "
      "@tool@ process b.cnv --cell-thermal-mass 0.03,7 -o c.cnv && "
      "@tool@ process c.cnv --loop-edit 0.25 -o d.cnv && @tool@ process d.cnv --bin 1");
  ASSERT_EQ(steps.status, 0) << steps.err;
  EXPECT_EQ(rows(out), rows(steps.out));
  EXPECT_EQ(rows(out).size(), 17u);
}

// Split right after a window that reaches two scans ahead: at the end of
// the cast the window hands on its last two scans at once, the deepest
// (downcast, kept) then the one after it (upcast, left out). The
// downcast is every scan to the deepest, as Split on the filtered file.
TEST_F(Tool, SplitKeepsTheDeepestHandedOnWithTheScanAfterIt) {
  Texts data;
  for (const char *p : {"1.000", "2.000", "3.000", "4.000", "5.000", "4.500"})
    data.push_back("      " + std::string(p) + "    10.0000");
  file("in.cnv", cnv({kP, kT}, data));
  const Outcome r = run("process in.cnv --window-filter t090C=boxcar,5 --cast down");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(column_of(r.out, 0), (Texts{"1.000", "2.000", "3.000", "4.000", "5.000"}));
  EXPECT_EQ(column_of(r.out, 1), Texts(5, "10.0000"));
  const Outcome steps = shell(
      "@tool@ process in.cnv --window-filter t090C=boxcar,5 -o w.cnv && "
      "@tool@ process w.cnv --cast down");
  ASSERT_EQ(steps.status, 0) << steps.err;
  EXPECT_EQ(rows(r.out), rows(steps.out));
}

// profile takes the same steps and runs them before it derives: its
// pressure is the filtered one, its salinity from the corrected
// conductivity.
TEST_F(Tool, ProfileRunsTheStepsBeforeItDerives) {
  file("in.cnv", cnv({kP, kT, kC, kFlag}, kRamp));
  const std::string steps = " --filter prDM=1 --cell-thermal-mass 0.03,7 --latitude 0";
  const Outcome profile = run("profile in.cnv --output p.cnv" + steps);
  ASSERT_EQ(profile.status, 0) << profile.err;
  const Outcome process = run("process in.cnv" + steps);
  ASSERT_EQ(process.status, 0) << process.err;
  const std::string p = slurp(dir_ / "p.cnv");
  for (const std::size_t k : {0, 1, 2, 3}) EXPECT_EQ(column_of(p, k), column_of(process.out, k));
  EXPECT_NE(column_of(p, 0), column_of(slurp(dir_ / "in.cnv"), 0));
  EXPECT_NE(p.find("# name 4 = sal00: Salinity, Practical [PSU]\n"), std::string::npos);
}

// --- Errors -----------------------------------------------------------------

struct ErrorCase {
  const char *options;
  const char *message;  // after "seawater: "
};

TEST_F(Tool, StepErrorsSayWhatIsWrong) {
  file("in.cnv", cnv({kP, kT, kC, "c1S/m: Conductivity, 2 [S/m]"},
                     {"      1.000    10.0000   3.000000   3.000000"}));
  file("binned.cnv",
       cnv({kP, kT, kC}, {"      1.000    10.0000   3.000000"}, "# interval = decibars: 1"));
  file("none.cnv", cnv({kP, kT, kC}, {"      1.000    10.0000   3.000000"}, ""));
  file("nop.cnv", cnv({kT, kC}, {"    10.0000   3.000000"}));
  file("zero.cnv",
       cnv({kP, kT, kC}, {"      1.000    10.0000   3.000000"}, "# interval = seconds: 0"));
  file("noc.cnv", cnv({kP, kT}, {"      1.000    10.0000"}));
  // Units the steps read as the readers do, refusing what they do not know.
  file("kpa.cnv", cnv({"prDM: Pressure [kPa]", kT, kC}, {"      1.000    10.0000   3.000000"}));
  file("degk.cnv",
       cnv({kP, kT, "c0S/m: Conductivity [mS]"}, {"      1.000    10.0000   3.000000"}));
  for (const ErrorCase &c : std::vector<ErrorCase>{
           {"in.cnv --filter prSM=1",
            "in.cnv: --filter: no column prSM; the columns are prDM, t090C, c0S/m, c1S/m"},
           {"in.cnv --align c2S/m=1",
            "in.cnv: --align: no column c2S/m; the columns are prDM, t090C, c0S/m, c1S/m"},
           {"none.cnv --filter prDM=1",
            "none.cnv: --filter needs the time between scans: the header has no sample "
            "interval (# interval = seconds: ...)"},
           {"binned.cnv --loop-edit 0.25",
            "binned.cnv: --loop-edit needs the time between scans: the header's interval is "
            "\"decibars: 1\", not seconds between scans"},
           {"zero.cnv --align c0S/m=1",
            "zero.cnv: --align needs the time between scans: the header's interval "
            "\"seconds: 0\" is not a positive number of seconds"},
           {"in.cnv --align c0S/m=375000",
            "in.cnv: --align c0S/m=375000: 1500000 scans; the longest advance held is 1000000 "
            "scans"},
           {"in.cnv --cell-thermal-mass 0.03,7",
            "in.cnv: --cell-thermal-mass: conductivity c1S/m has no temperature of its own "
            "sensor (t190C); the columns are prDM, t090C, c0S/m, c1S/m"},
           {"noc.cnv --cell-thermal-mass 0.03,7",
            "noc.cnv: --cell-thermal-mass: no conductivity column (c0S/m, c1mS/cm, ...); the "
            "columns are prDM, t090C"},
           {"nop.cnv --loop-edit 0.25",
            "nop.cnv: --loop-edit needs a pressure column (prDM, prdM, prSM, prM, prDE or "
            "prdE); the columns are t090C, c0S/m"},
           {"kpa.cnv --loop-edit 0.25",
            "kpa.cnv: column prDM: --loop-edit: unit \"kPa\" is not db or psi"},
           {"degk.cnv --cell-thermal-mass 0.03,7",
            "degk.cnv: column c0S/m: --cell-thermal-mass: unit \"mS\" is not S/m, mS/cm or "
            "uS/cm"},
           {"in.cnv --loop-edit 20%,0.1,0.25",
            "in.cnv: --loop-edit: a window of 0.1 s is less than one scan (0.25 s)"},
           {"in.cnv --filter prDM", "--filter: \"prDM\" is not COLUMN=SECONDS"},
           {"in.cnv --filter prDM=-1", "--filter: prDM=-1: a time constant is not negative"},
           {"in.cnv --filter prDM=x", "--filter: \"x\" is not a number"},
           {"in.cnv --filter prDM=1 --filter prDM=2", "--filter: prDM is given twice"},
           {"in.cnv --filter prDM=1 --filter t090C=2 --filter c0S/m=3",
            "--filter: c0S/m=3: a third time constant; the vendor's Filter has two (A and B): "
            "filter again for more"},
           {"in.cnv --align c0S/m=inf", "--align: \"inf\" is not a finite number"},
           {"in.cnv --cell-thermal-mass 0.03", "--cell-thermal-mass: \"0.03\" is not ALPHA,TAU"},
           {"in.cnv --cell-thermal-mass 0.03,0",
            "--cell-thermal-mass: tau 0 is not a positive time in seconds"},
           {"in.cnv --cell-thermal-mass -1,7", "--cell-thermal-mass: alpha -1 is negative"},
           {"in.cnv --loop-edit 20,3,0.1",
            "--loop-edit: \"20,3,0.1\" is not MIN_VELOCITY or PERCENT%,WINDOW,MIN_VELOCITY (the "
            "percent with its %)"},
           {"in.cnv --loop-edit 20%,3",
            "--loop-edit: \"20%,3\" is not MIN_VELOCITY or PERCENT%,WINDOW,MIN_VELOCITY"},
           {"in.cnv --loop-edit -1", "--loop-edit: the minimum velocity is negative"},
           {"in.cnv --loop-edit 20%,0,0.1",
            "--loop-edit: window 0 is not a positive time in seconds"},
           {"in.cnv --surface-soak 5,20", "--surface-soak: is Loop Edit's: it needs --loop-edit"},
           {"in.cnv --loop-edit 0.1 --deck-pressure",
            "--deck-pressure: moves the surface soak's depths: it needs --surface-soak"},
           {"in.cnv --loop-edit 0.1 --surface-soak 20,5",
            "--surface-soak: the minimum depth 20 is greater than the maximum 5"}}) {
    SCOPED_TRACE(c.options);
    const Outcome r = run(std::string("process ") + c.options);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("seawater: ") + c.message + "\n");
    EXPECT_EQ(r.out, "");
  }
}

// A file that names a column twice: the second is renamed with a suffix,
// and a copy writes its name as the file's bytes (Latin-1) then the suffix.
TEST_F(Tool, ACopyWritesARenamedLatin1NameAsTheFilesBytes) {
  const std::string sigma =
      "sigma-\xE9"
      "00: Density [sigma-theta, Kg/m^3 ]";
  file("in.cnv", cnv({kP, sigma, sigma}, {"      1.000    25.0000    25.0000"}));
  const Outcome r = run("process in.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("# name 1 = " + sigma +
                       "\n# name 2 = sigma-\xE9"
                       "00_2: Density"),
            std::string::npos)
      << r.out;
}

// --- Derived columns in .cnv ---------------------------------------------------

// The vendor's short names, name lines and decimals where it has the
// quantity (sigma-theta's name in Latin-1, as the vendor writes it), ours
// elsewhere; CSV keeps ours throughout.
TEST_F(Tool, DerivedColumnsHaveTheVendorsNamesInCnv) {
  const fs::path in = vendor_file("CAST0002_mod.cnv");
  REQUIRE_VENDOR_FILE(in);
  const Outcome r = run("process --derive " + quote(in.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  Texts names;
  for (const std::string &l : header(r.out))
    if (starts(l, "# name ")) names.push_back(l.substr(l.find(" = ") + 3));
  EXPECT_EQ(
      names,
      (Texts{"t090C: Temperature [ITS-90, deg C]", "c0S/m: Conductivity [S/m]",
             "prSM: Pressure, Strain Gauge [db]", "flag:  0.000e+00",
             "sal00: Salinity, Practical [PSU]", "density00: Density [density, Kg/m^3 ]",
             "sigma: in-situ density less 1000 [kg/m^3]",
             "specific_volume_anomaly: specific volume anomaly [m^3/kg]",
             "svCM: Sound Velocity [Chen-Millero, m/s]", "freezing_point: freezing point [degC]",
             "specific_heat: specific heat at constant pressure [J/(kg degC)]",
             "adiabatic_gradient: adiabatic lapse rate [degC/dbar]",
             "oxygen_saturation: oxygen saturation concentration [umol/kg]",
             "depSM: Depth [salt water, m], lat = 47.28",
             "potemp090C: Potential Temperature [ITS-90, deg C]",
             "sigma-\xE9"
             "00: Density [sigma-theta, Kg/m^3 ]",
             "sigma-t00: Density [sigma-t, Kg/m^3 ]", "gpa: Geopotential Anomaly [J/kg]",
             "n2: square of the buoyancy frequency [s^-2]"}));
  // Decimals: salinity, density, potential temperature, sigmas 4; sound
  // speed 2; depth and geopotential anomaly 3.
  const Texts first = fields(rows(r.out).at(0));
  const auto decimals = [](const std::string &f) { return f.size() - f.find('.') - 1; };
  for (const std::size_t k : {4, 5, 14, 15, 16}) EXPECT_EQ(decimals(first[k]), 4u) << k;
  EXPECT_EQ(decimals(first[8]), 2u);
  EXPECT_EQ(decimals(first[13]), 3u);
  EXPECT_EQ(decimals(first[17]), 3u);
  // Copied, a Latin-1 name keeps its bytes.
  file("derived.cnv", r.out);
  const Outcome copy = run("process derived.cnv");
  ASSERT_EQ(copy.status, 0) << copy.err;
  EXPECT_NE(copy.out.find("# name 15 = sigma-\xE9"
                          "00: Density [sigma-theta, Kg/m^3 ]\n"),
            std::string::npos);
  const Outcome csv = run("process --derive " + quote(in.string()) + " --output out.csv");
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::string head = slurp(dir_ / "out.csv").substr(0, 200);
  EXPECT_NE(head.find(",salinity,density,"), std::string::npos) << head;
}

// An IPTS-68 temperature in: the potential temperature is the vendor's
// potemp068C, its name line on the same scale.
TEST_F(Tool, DerivedPotentialTemperatureOfAnIpts68Input) {
  file("in.cnv",
       cnv({kP, "t068C: Temperature [IPTS-68, deg C]", kC}, {"      1.000    10.0000   4.000000"}));
  const Outcome r = run("process --derive in.cnv --latitude 0");
  ASSERT_EQ(r.status, 0) << r.err;
  Texts names;
  for (const std::string &l : header(r.out))
    if (starts(l, "# name ") && l.find("potemp") != std::string::npos)
      names.push_back(l.substr(l.find(" = ") + 3));
  EXPECT_EQ(names, (Texts{"potemp068C: Potential Temperature [ITS-68, deg C]"}));
}

// A name the file has already stays the file's: the 19plus file's own
// sal00 is kept, and the derived salinity is written under ours; the
// secondary sensor pair's are sal11, potemp190C, ...
TEST_F(Tool, DerivedColumnsKeepTheirOwnNamesWhereTheFileHasTheVendors) {
  const fs::path in = vendor_file("19plus_V2_CTD-processing_example.cnv");
  REQUIRE_VENDOR_FILE(in);
  const Outcome r = run("process --derive --latitude 0 " + quote(in.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("# name 6 = sal00: Salinity, Practical [PSU]\n"), std::string::npos);
  EXPECT_NE(r.out.find("# name 8 = salinity: practical salinity [1]\n"), std::string::npos);
  EXPECT_NE(r.out.find(" = potemp090C: Potential Temperature [ITS-90, deg C]\n"),
            std::string::npos);
  file("two.cnv", cnv({kP, "t190C: Temperature, 2 [ITS-90, deg C]", "c1S/m: Conductivity, 2 [S/m]"},
                      {"      1.000    10.0000   3.000000"}));
  const Outcome two = run("process --derive --sensor 2 two.cnv");
  ASSERT_EQ(two.status, 0) << two.err;
  for (const char *name : {" = sal11: ", " = density11: ", " = svCM1: ", " = potemp190C: ",
                           " = sigma-\xE9"
                           "11: ",
                           " = sigma-t11: "})
    EXPECT_NE(two.out.find(name), std::string::npos) << name;
}

}  // namespace
