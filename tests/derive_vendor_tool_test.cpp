// The vendor's derived columns on a converted .cnv, as its Derive module
// computes them: from the values as printed. An SBE 19plus V2 cast with
// the SBE 43's raw voltage beside the oxygen Data Conversion computed from
// the unrounded one, and Derive's own columns of the same scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "test_files.hpp"
#include "tool_runner.hpp"

namespace {

using tool_runner::Outcome;
using tool_runner::quote;
using tool_runner::slurp;
using tool_runner::Tool;
using tool_runner::vendor_file;

std::vector<std::vector<std::string>> cells(const test_files::CnvText &c) {
  std::vector<std::vector<std::string>> out;
  for (const std::string &row : c.rows) out.push_back(test_files::fields(row));
  return out;
}

std::size_t place(const test_files::CnvText &c, const std::string &name) {
  return tool_runner::column(c.names, name);
}

// Oxygen in five units from the printed voltage, temperature, conductivity
// and pressure, and the coefficients of the file's own sensor list: within
// a few units of the last digit of Data Conversion's, which had the
// unrounded voltage (the more digits a unit has, the more the voltage's
// rounding shows: ml/l 1, mg/l and % 2, umol/kg and umol/l 5). Derive's
// dV/dt over its centred 2 s window is the file's sbox1dV/dT as printed,
// but where the slope is exactly 0 and both print rounding noise. Each
// column the file has already is added beside it (_2).
TEST_F(Tool, DeriveOxygenFromThePrintedVoltage) {
  const fs::path o2 = vendor_file("SBE19plus_01906398_2019_07_15_0033-seasoft-convert-o2-full.cnv");
  REQUIRE_VENDOR_FILE(o2);
  const Outcome r = run("process " + quote(o2.string()) +
                        " --derive=sbeox0ML/L,sbeox0Mg/L,sbeox0PS,sbox0Mm/Kg,sbeox0Mm/L,sbox0dV/dT"
                        " --output ours.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("the input has a column sbeox0ML/L; the vendor's derived one is "
                       "sbeox0ML/L_2"),
            std::string::npos)
      << r.err;
  const test_files::CnvText ours = test_files::split_cnv(slurp(dir_ / "ours.cnv"));
  const auto rows = cells(ours);
  ASSERT_EQ(rows.size(), 982u);
  const struct {
    const char *theirs;
    int decimals;
    double units;
  } columns[] = {{"sbeox0ML/L", 4, 1},
                 {"sbeox0Mg/L", 4, 2},
                 {"sbeox0PS", 3, 2},
                 {"sbox0Mm/Kg", 3, 5},
                 {"sbeox0Mm/L", 3, 5}};
  for (const auto &c : columns) {
    const std::size_t a = place(ours, std::string(c.theirs) + "_2"), b = place(ours, c.theirs);
    double worst = 0.0;
    long same = 0;
    for (const auto &row : rows) {
      worst = std::max(
          worst, std::abs(std::stod(row[a]) - std::stod(row[b])) * std::pow(10.0, c.decimals));
      same += row[a] == row[b] ? 1 : 0;
    }
    EXPECT_LE(worst, c.units + 1e-6) << c.theirs;
    // Most rows print the same digits: a close result, not a bound met by luck.
    EXPECT_GT(same, 90) << c.theirs;
  }
  EXPECT_NE(std::find(ours.header.begin(), ours.header.end(),
                      "# name 17 = sbox0dV/dT_2: Oxygen, SBE 43 [dov/dt], WS = 2"),
            ours.header.end());
  // Derive's lines: its window of dV/dt, its tau setting.
  const auto at = std::find_if(ours.header.begin(), ours.header.end(), [](const std::string &l) {
    return l.rfind("# Derive_date = ", 0) == 0 && l.find(", seawater ") != std::string::npos;
  });
  ASSERT_NE(at, ours.header.end());
  EXPECT_NE(at->find("[derive_vars = 6]"), std::string::npos) << *at;
  ASSERT_GE(ours.header.end() - at, 4);
  EXPECT_EQ(at[2], "# derive_time_window_docdt = seconds: 2");
  EXPECT_EQ(at[3], "# derive_ox_tau_correction = no");
  const std::size_t a = place(ours, "sbox0dV/dT_2"), b = place(ours, "sbox1dV/dT");
  long noise = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i][a] == rows[i][b]) continue;
    const double x = std::stod(rows[i][a]), y = std::stod(rows[i][b]);
    if (std::abs(x) < 1e-6 && std::abs(y) < 1e-6) {
      ++noise;
      continue;
    }
    ADD_FAILURE() << "dV/dt row " << i + 1 << ": " << rows[i][a] << ", the vendor's " << rows[i][b];
  }
  EXPECT_LE(noise, 2);
  // The first and last 4 rows (of the 9 scans of 2 s at 4 Hz) are 0.
  for (std::size_t i : {0u, 3u, 978u, 981u}) EXPECT_EQ(rows[i][a], "0.00000") << i;
  EXPECT_NE(rows[4][a], "0.00000");
  EXPECT_NE(rows[977][a], "0.00000");
}

// Derive's solubilities from the printed temperature and a salinity of the
// printed conductivity: the file's oxsolML/L and oxsatML/L on every row.
TEST_F(Tool, DeriveSolubilitiesFromThePrintedColumns) {
  const fs::path sat = vendor_file("../SBE19plus_0033-seasoft-convert-Ox-Sat.cnv");
  REQUIRE_VENDOR_FILE(sat);
  const Outcome r =
      run("process " + quote(sat.string()) + " --derive=oxsolML/L,oxsatML/L --output ours.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  const test_files::CnvText ours = test_files::split_cnv(slurp(dir_ / "ours.cnv"));
  const auto rows = cells(ours);
  ASSERT_EQ(rows.size(), 982u);
  for (const char *name : {"oxsolML/L", "oxsatML/L"}) {
    const std::size_t a = place(ours, std::string(name) + "_2"), b = place(ours, name);
    long differ = 0;
    for (const auto &row : rows) differ += row[a] == row[b] ? 0 : 1;
    EXPECT_EQ(differ, 0) << name;
  }
}

// The hysteresis and tau corrections of Data Conversion, run on the printed
// voltage, temperature and pressure of the uncorrected conversion: within
// two units of the last digit of the corrected conversion of the same
// scans (which had the unrounded voltage). Each correction matters: without
// the hysteresis the worst row is 4.8 units off, without tau thousands.
TEST_F(Tool, TheOxygenCorrectionsOfThePrintedVoltage) {
  const fs::path o2 = vendor_file("SBE19plus_01906398_2019_07_15_0033-seasoft-convert-o2-full.cnv");
  const fs::path sat = vendor_file("../SBE19plus_0033-seasoft-convert-Ox-Sat.cnv");
  REQUIRE_VENDOR_FILE(o2);
  REQUIRE_VENDOR_FILE(sat);
  const test_files::CnvText theirs = test_files::split_cnv(slurp(sat));
  const auto want = cells(theirs);
  const std::size_t b = place(theirs, "sbeox0ML/L");
  const auto worst = [&](const std::string &options) {
    const Outcome r = run("process " + quote(o2.string()) + " --derive=sbeox0ML/L " + options +
                          " --output ours.cnv");
    EXPECT_EQ(r.status, 0) << r.err;
    const test_files::CnvText ours = test_files::split_cnv(slurp(dir_ / "ours.cnv"));
    const auto rows = cells(ours);
    EXPECT_EQ(rows.size(), want.size());
    const std::size_t a = place(ours, "sbeox0ML/L_2");
    double most = 0.0;
    for (std::size_t i = 0; i < std::min(rows.size(), want.size()); ++i)
      most = std::max(most, std::abs(std::stod(rows[i][a]) - std::stod(want[i][b])) * 1e4);
    return most;
  };
  EXPECT_LE(worst("--oxygen-hysteresis --oxygen-tau"), 2.0 + 1e-6);
  EXPECT_GT(worst("--oxygen-tau"), 4.0);
  EXPECT_GT(worst("--oxygen-hysteresis"), 1000.0);
  // A window of 1 s for tau's slope is not the vendor's 2 s.
  EXPECT_GT(worst("--oxygen-hysteresis --oxygen-tau --oxygen-window 1"), 2.5);
}

// Data Conversion's header says which corrections it made.
TEST_F(Tool, ConvertRecordsTheOxygenCorrections) {
  const fs::path hex = vendor_file("g01mcan06c.hex");
  const fs::path xml = vendor_file("g01.xmlcon");
  REQUIRE_VENDOR_FILE(hex);
  REQUIRE_VENDOR_FILE(xml);
  const Outcome r = run("convert " + quote(hex.string()) + " --xmlcon " + quote(xml.string()) +
                        " --derive=sbeox0Mm/Kg --oxygen-hysteresis");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("# datcnv_skipover = 0\r\n# datcnv_ox_hysteresis_correction = yes\r\n"
                       "# datcnv_ox_tau_correction = no\r\n"),
            std::string::npos);
  const Outcome alone =
      run("convert " + quote(hex.string()) + " --xmlcon " + quote(xml.string()) + " --oxygen-tau");
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.err.find("--oxygen-tau: changes nothing here"), std::string::npos) << alone.err;
}

// Derive's descent rate and acceleration on a ramp worked by hand: 0.25
// dbar a scan at 4 Hz is 1 m/s where the centred 2 s window (9 scans) fits,
// 0 in the first and last 4 rows; the acceleration the change from the row
// before over 0.25 s, the zero rows included (+4 where the rate starts, -4
// where it stops); dz/dtF in true feet (the vendor's holds m/s).
TEST_F(Tool, DeriveDescentRateAndAccelerationOfARamp) {
  std::string text =
      "* Sea-Bird SBE19plus Data File:\n# nquan = 2\n# nvalues = 12\n# units = specified\n"
      "# name 0 = prdM: Pressure, Strain Gauge [db]\n# name 1 = flag: flag\n"
      "# interval = seconds: 0.25\n*END*\n";
  for (int i = 0; i < 12; ++i) {
    char row[64];
    std::snprintf(row, sizeof row, "%11.3f 0.0000e+00\n", 10.0 + 0.25 * i);
    text += row;
  }
  file("ramp.cnv", text);
  const Outcome r = run("process ramp.cnv --derive=dz/dtM,dz/dtF,accM,accF --output out.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  const test_files::CnvText out = test_files::split_cnv(slurp(dir_ / "out.cnv"));
  EXPECT_EQ(out.names,
            (std::vector<std::string>{"prdM", "dz/dtM", "dz/dtF", "accM", "accF", "flag"}));
  const auto rows = cells(out);
  ASSERT_EQ(rows.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    const bool fits = i >= 4 && i < 8;
    EXPECT_EQ(rows[i][1], fits ? "1.000" : "0.000") << i;
    EXPECT_EQ(rows[i][2], fits ? "3.281" : "0.000") << i;
    const char *acc = i == 4 ? "4.00" : i == 8 ? "-4.00" : "0.00";
    EXPECT_EQ(rows[i][3], acc) << i;
  }
  EXPECT_EQ(rows[4][4], "13.12");
  EXPECT_NE(std::find(out.header.begin(), out.header.end(),
                      "# name 3 = accM: Acceleration [m/s^2], WS = 2"),
            out.header.end());
  EXPECT_NE(
      std::find(out.header.begin(), out.header.end(), "# derive_time_window_dzdt = seconds: 2"),
      out.header.end());
}

// Derive runs where the vendor's chain runs it, after Window Filter: in one
// run with Filter and Align its columns are those of Derive over the
// output of the two, the oxygen of the aligned voltage, the descent rate of
// the filtered pressure.
TEST_F(Tool, DeriveRunsAfterTheOtherSteps) {
  const fs::path o2 = vendor_file("SBE19plus_01906398_2019_07_15_0033-seasoft-convert-o2-full.cnv");
  REQUIRE_VENDOR_FILE(o2);
  const std::string steps = " --filter prdM=1 --align sbeox0V=2";
  const std::string derive = " --derive=sbeox0ML/L,sbeox0Mm/Kg,dz/dtM";
  const Outcome one = run("process " + quote(o2.string()) + steps + derive + " -o one.cnv");
  ASSERT_EQ(one.status, 0) << one.err;
  const Outcome first = run("process " + quote(o2.string()) + steps + " -o a.cnv");
  ASSERT_EQ(first.status, 0) << first.err;
  const Outcome second = run("process a.cnv" + derive + " -o two.cnv");
  ASSERT_EQ(second.status, 0) << second.err;
  const test_files::CnvText a = test_files::split_cnv(slurp(dir_ / "one.cnv"));
  const test_files::CnvText b = test_files::split_cnv(slurp(dir_ / "two.cnv"));
  EXPECT_EQ(a.names, b.names);
  ASSERT_EQ(a.rows.size(), 982u);
  EXPECT_TRUE(a.rows == b.rows);
}

// Depth in salt water, UNESCO 1983 at the cast's latitude: the published
// check value of 10000 dbar at 30 degrees is 9712.653 m; depSF the same in
// feet. Without a latitude the column is refused, not worked out at 0.
TEST_F(Tool, DeriveDepthAtTheCastsLatitude) {
  const std::string text =
      "* Sea-Bird SBE19plus Data File:\n# nquan = 2\n# nvalues = 2\n# units = specified\n"
      "# name 0 = prdM: Pressure, Strain Gauge [db]\n# name 1 = flag: flag\n*END*\n"
      "      0.000 0.0000e+00\n  10000.000 0.0000e+00\n";
  file("deep.cnv", text);
  const Outcome r = run("process deep.cnv --derive=depSM,depSF --latitude 30 --output out.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  const test_files::CnvText out = test_files::split_cnv(slurp(dir_ / "out.cnv"));
  EXPECT_EQ(out.names, (std::vector<std::string>{"prdM", "depSM", "depSF", "flag"}));
  const auto rows = cells(out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1], "0.000");
  EXPECT_EQ(rows[1][1], "9712.653");
  EXPECT_NEAR(std::stod(rows[1][2]), 3.28084 * 9712.653, 0.002);
  EXPECT_NE(
      std::find(out.header.begin(), out.header.end(), "# name 1 = depSM: Depth [salt water, m]"),
      out.header.end());
  const Outcome none = run("process deep.cnv --derive=depSM");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("depSM: needs the cast's latitude: give --latitude"), std::string::npos)
      << none.err;
}

// A voltage with no coefficients: the column is refused, naming what is
// missing; so is a rate without a sample interval.
TEST_F(Tool, DeriveRefusals) {
  const std::string head =
      "* Sea-Bird SBE19plus Data File:\n# nquan = 5\n# nvalues = 2\n# units = specified\n"
      "# name 0 = tv290C: Temperature [ITS-90, deg C]\n# name 1 = c0S/m: Conductivity [S/m]\n"
      "# name 2 = prdM: Pressure, Strain Gauge [db]\n# name 3 = sbeox0V: Oxygen raw, SBE 43 "
      "[V]\n# name 4 = flag: flag\n";
  const std::string body =
      "*END*\n    25.3427   0.089667     -0.012     2.5575 0.0000e+00\n"
      "    25.3408   0.113648     -0.012     2.5586 0.0000e+00\n";
  file("bare.cnv", head + body);
  const Outcome r = run("process bare.cnv --derive=sbeox0ML/L");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("sbeox0ML/L: the file's header has no sensor list (# <Sensors>) with its "
                       "SBE 43's coefficients"),
            std::string::npos)
      << r.err;
  const Outcome rate = run("process bare.cnv --derive=dz/dtM");
  EXPECT_EQ(rate.status, 2);
  EXPECT_NE(rate.err.find("dz/dtM: the sample interval is not known"), std::string::npos)
      << rate.err;
  // No pressure; no secondary pair for the second sensor's oxygen.
  file("nopressure.cnv",
       "* Sea-Bird SBE19plus Data File:\n# name 0 = tv290C: Temperature [ITS-90, deg C]\n"
       "# name 1 = c0S/m: Conductivity [S/m]\n# name 2 = flag: flag\n*END*\n"
       "    25.3427   0.089667 0.0000e+00\n");
  const Outcome none = run("process nopressure.cnv --derive=tsa");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("column tsa: the file gives no pressure"), std::string::npos) << none.err;
  const fs::path o2 = vendor_file("SBE19plus_01906398_2019_07_15_0033-seasoft-convert-o2-full.cnv");
  if (fs::exists(o2)) {
    const Outcome second = run("process " + quote(o2.string()) + " --derive=sbeox1ML/L");
    EXPECT_EQ(second.status, 2);
    EXPECT_NE(second.err.find("column sbeox1ML/L: needs the secondary temperature and "
                              "conductivity (t190C, c1S/m), which the file does not give"),
              std::string::npos)
        << second.err;
  }
  // One of ours named that the cast cannot give: refused, not left out.
  if (fs::exists(o2)) {
    const Outcome depth = run("process " + quote(o2.string()) + " --derive=depth,sva");
    EXPECT_EQ(depth.status, 2);
    EXPECT_NE(depth.err.find("column depth: depth cannot be derived from this cast: it needs a "
                             "latitude (--latitude, a column or the header's)"),
              std::string::npos)
        << depth.err;
    EXPECT_EQ(run("process " + quote(o2.string()) + " --derive=depth --latitude 30").status, 0);
  }
  file("timed.cnv", head + "# interval = seconds: 0.25\n" + body);
  const Outcome timed = run("process timed.cnv --derive=dz/dtM");
  EXPECT_EQ(timed.status, 0) << timed.err;
}

}  // namespace
