// End-to-end tests of Bin Average and Split on small casts whose bins are
// worked out here: the legs, the rows, the means, the flags, what is left
// out and said so, the time and scan blocks, the .cnv header.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cast_quantities.hpp"
#include "seawater.h"
#include "tool_runner.hpp"

namespace {

using namespace tool_runner;

// Down to 2.6 dbar (t8, line 10) and up again, with loops on both legs, as
// the instrument makes them and Loop Edit (not Bin Average) removes them.
// Salinity is given, so the derived means are easy to check; a text column
// rides along. In 1-dbar bins: bin 1 (0.5, 1.5], bin 2 (1.5, 2.5], bin 3
// (2.5, 3.5]; the deepest bin K is 3.
const char *kCast =
    "time,pressure,temperature,salinity\n"
    "t0,0.2,1,35\n"
    "t1,0.6,2,35\n"
    "t2,0.4,100,35\n"
    "t3,1.2,3,34\n"
    "t4,1.4,4,34.5\n"
    "t5,1.1,200,35\n"
    "t6,1.6,5,35\n"
    "t7,2.0,6,36\n"
    "t8,2.6,7,35\n"
    "t9,2.4,8,35\n"
    "t10,2.5,300,35\n"
    "t11,1.8,9,35\n"
    "t12,1.0,10,35\n"
    "t13,0.3,11,35\n";

const char *kNoLatitude =
    "seawater: cast.csv: no latitude column and no --latitude: depth and n2 left out\n";
const char *kText = "seawater: cast.csv: left out of the bins, not numbers: time\n";

TEST_F(Tool, BinsOfTheDowncastByHand) {
  file("cast.csv", kCast);
  const Outcome r = run("profile cast.csv --bin 1 --latitude 30");
  ASSERT_EQ(r.status, 0) << r.err;
  // t0 and t2 are above bin 1; the downcast runs to t9, one past t8.
  EXPECT_EQ(r.err, std::string(kText) +
                       "seawater: cast.csv: left out of the bins: 4 scans of the upcast (the "
                       "downcast runs to one scan past the deepest scan, 2.6 dbar at line 10); 2 "
                       "scans above the first bin (at most 0.5 dbar)\n");
  const auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 4u);
  const auto &h = rows[0];
  EXPECT_EQ(h[0], "bin_pressure");
  EXPECT_EQ(h[1], "pressure");
  EXPECT_EQ(h.back(), "nbin");
  struct Want {
    const char *centre;
    double pressure, temperature, salinity;
    const char *count;
  } want[] = {
      {"1", (((0.6 + 1.2) + 1.4) + 1.1) / 4, (((2.0 + 3.0) + 4.0) + 200.0) / 4,
       (((35.0 + 34.0) + 34.5) + 35.0) / 4, "4"},
      {"2", ((1.6 + 2.0) + 2.4) / 3, ((5.0 + 6.0) + 8.0) / 3, ((35.0 + 36.0) + 35.0) / 3, "3"},
      {"3", 2.6, 7.0, 35.0, "1"},
  };
  const double lat = 30.0;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto &f = rows[i + 1];
    EXPECT_EQ(f[0], want[i].centre);
    EXPECT_EQ(number(f[column(h, "pressure")]), want[i].pressure) << i;
    EXPECT_EQ(number(f[column(h, "temperature")]), want[i].temperature) << i;
    EXPECT_EQ(number(f[column(h, "salinity")]), want[i].salinity) << i;
    EXPECT_EQ(f.back(), want[i].count);
  }
  // A per-sample quantity is the mean of the scans' values, not the value
  // at the means: density of bin 1.
  const double rho1 =
      ((density(35.0, 2.0, 0.6) + density(34.0, 3.0, 1.2)) + density(34.5, 4.0, 1.4)) +
      density(35.0, 200.0, 1.1);
  EXPECT_EQ(number(rows[1][column(h, "density")]), rho1 / 4);
  EXPECT_NE(number(rows[1][column(h, "density")]),
            density(want[0].salinity, want[0].temperature, want[0].pressure));
  // N^2 and the geopotential anomaly on the binned profile, at the centres.
  const double n2 =
      seawater::buoyancyFrequencySquared(want[0].salinity, want[0].temperature, 1.0,
                                         want[2].salinity, want[2].temperature, 3.0, 2.0, lat);
  EXPECT_EQ(number(rows[2][column(h, "n2")]), n2);
  EXPECT_EQ(rows[1][column(h, "n2")], "nan");
  EXPECT_EQ(rows[3][column(h, "n2")], "nan");
  const double d0 = number(rows[1][column(h, "specific_volume_anomaly")]);
  const double d1 = number(rows[2][column(h, "specific_volume_anomaly")]);
  EXPECT_EQ(number(rows[1][column(h, "geopotential_anomaly")]), 0.0);
  EXPECT_EQ(number(rows[2][column(h, "geopotential_anomaly")]),
            seawater::geopotential_step(d0, 1.0, d1, 2.0));

  // Bins narrower than a decibar, on the same cast in tenths of its
  // pressures: the same bins, downcast only.
  std::string tenths = "time,pressure,temperature,salinity\n";
  for (const char *row :
       {"t0,0.02,1,35", "t1,0.06,2,35", "t2,0.04,100,35", "t3,0.12,3,34", "t4,0.14,4,34.5",
        "t5,0.11,200,35", "t6,0.16,5,35", "t7,0.20,6,36", "t8,0.26,7,35", "t9,0.24,8,35",
        "t10,0.25,300,35", "t11,0.18,9,35", "t12,0.10,10,35", "t13,0.03,11,35"})
    tenths += std::string(row) + "\n";
  file("tenths.csv", tenths);
  const Outcome fine = run("profile tenths.csv --bin 0.1 --latitude 30");
  ASSERT_EQ(fine.status, 0) << fine.err;
  const auto frows = parse_csv(fine.out);
  ASSERT_EQ(frows.size(), 4u);
  EXPECT_EQ(frows[0][0], "bin_pressure");
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(number(frows[i + 1][0]), 0.1 * static_cast<double>(i + 1), 1e-12) << i;
    EXPECT_EQ(frows[i + 1].back(), want[i].count) << i;
    EXPECT_EQ(number(frows[i + 1][column(h, "temperature")]), want[i].temperature) << i;
  }
}

TEST_F(Tool, LegsLimitsAndSkipByHand) {
  // Every scan of the 14 is in a row or counted on standard error.
  file("cast.csv", kCast);
  const std::string up_after =
      "of the downcast (the upcast starts after the deepest scan, 2.6 dbar at line 10)";
  const std::string down_to =
      "of the upcast (the downcast runs to one scan past the deepest scan, 2.6 dbar at line 10)";
  struct Case {
    const char *args;
    std::vector<std::string> centres, counts;
    std::vector<double> temperatures;
    std::string left;
  } cases[] = {
      // After t8: t9, t10 (2.5 is bin 2's top) and t11 in bin 2, t12 in bin 1.
      {"--cast up",
       {"2", "1"},
       {"3", "1"},
       {(8 + 300 + 9) / 3.0, 10},
       "9 scans " + up_after + "; 1 scan above the first bin (at most 0.5 dbar)"},
      // Down bins rising, up bins falling, bin 3 once.
      {"--cast both",
       {"1", "2", "3", "2", "1"},
       {"4", "2", "1", "3", "1"},
       {(2 + 3 + 4 + 200) / 4.0, 5.5, 7, (8 + 300 + 9) / 3.0, 10},
       "3 scans above the first bin (at most 0.5 dbar)"},
      {"--cast all",
       {"1", "2", "3", "2", "1"},
       {"4", "2", "1", "3", "1"},
       {(2 + 3 + 4 + 200) / 4.0, 5.5, 7, (8 + 300 + 9) / 3.0, 10},
       "3 scans above the first bin (at most 0.5 dbar)"},
      {"--min-samples 2",
       {"1", "2"},
       {"4", "3"},
       {(2 + 3 + 4 + 200) / 4.0, (5 + 6 + 8) / 3.0},
       "4 scans " + down_to +
           "; 2 scans above the first bin (at most 0.5 dbar); 1 scan in 1 bin of fewer than 2 "
           "scans"},
      {"--max-samples 3",
       {"2", "3"},
       {"3", "1"},
       {(5 + 6 + 8) / 3.0, 7},
       "4 scans " + down_to +
           "; 2 scans above the first bin (at most 0.5 dbar); 4 scans in 1 bin of more than 3 "
           "scans"},
      {"--min-samples 2 --max-samples 3",
       {"2"},
       {"3"},
       {(5 + 6 + 8) / 3.0},
       "4 scans " + down_to +
           "; 2 scans above the first bin (at most 0.5 dbar); 5 scans in 2 bins of fewer than 2 "
           "or more than 3 scans"},
      // t0 and t1 ignored.
      {"--cast both --skip 2",
       {"1", "2", "3", "2", "1"},
       {"3", "2", "1", "3", "1"},
       {(3 + 4 + 200) / 3.0, 5.5, 7, (8 + 300 + 9) / 3.0, 10},
       "2 scans skipped (--skip); 2 scans above the first bin (at most 0.5 dbar)"},
  };
  for (const Case &c : cases) {
    const Outcome r = run(std::string("profile cast.csv --bin 1 ") + c.args);
    ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
    EXPECT_EQ(r.err, std::string(kNoLatitude) + kText +
                         "seawater: cast.csv: left out of the bins: " + c.left + "\n")
        << c.args;
    const auto rows = parse_csv(r.out);
    ASSERT_EQ(rows.size(), c.centres.size() + 1) << c.args;
    for (std::size_t i = 0; i < c.centres.size(); ++i) {
      EXPECT_EQ(rows[i + 1][0], c.centres[i]) << c.args;
      EXPECT_EQ(rows[i + 1].back(), c.counts[i]) << c.args;
      EXPECT_EQ(number(rows[i + 1][column(rows[0], "temperature")]), c.temperatures[i]) << c.args;
    }
  }
}

TEST_F(Tool, SkippedScansAreNotTheDeepest) {
  // A spike on deck (9 dbar) before the cast: skipped, it is not imax.
  const char *cast =
      "pressure,temperature,salinity\n9,0,35\n1.2,1,35\n2.2,2,35\n2.9,3,35\n1.9,4,35\n";
  const Outcome all = run("profile --bin 1 --cast up", cast);
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(parse_csv(all.out).size(), 4u);  // the whole cast is the upcast of the spike
  EXPECT_NE(all.err.find("left out of the bins: 1 scan of the downcast (the upcast starts after "
                         "the deepest scan, 9 dbar at line 2)"),
            std::string::npos)
      << all.err;
  const Outcome r = run("profile --bin 1 --cast up --skip 1", cast);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][column(rows[0], "temperature")], "4");
  EXPECT_NE(r.err.find("left out of the bins: 1 scan skipped (--skip); 3 scans of the downcast"),
            std::string::npos)
      << r.err;
  // Half a bin of 3 dbar, in the note on the scans above the first bin.
  const Outcome three = run("profile --bin 3 --cast both",
                            "pressure,temperature,salinity\n1.0,1,35\n2.0,2,35\n1.6,3,35\n");
  ASSERT_EQ(three.status, 0) << three.err;
  EXPECT_NE(three.err.find("left out of the bins: 1 scan above the first bin (at most 1.5 dbar)\n"),
            std::string::npos)
      << three.err;
}

// Pressure bins turn at the deepest pressure, depth bins at the deepest
// depth of the file's own depth column (depth in CSV, depSM in a .cnv):
// 20 dbar is 19.8 m here; the note says which, in its unit.
TEST_F(Tool, BinsTurnAtTheDeepestOfTheirOwnCoordinate) {
  const char *rows[] = {"2,15,35,1.98",   "6,14,35,5.95",  "10,13,35,9.9",
                        "14,12,35,13.87", "20,11,35,19.8", "16,12,35,15.85",
                        "12,13,35,11.9",  "8,14,35,7.93",  "4,15,35,3.97"};
  std::string csv = "pressure,temperature,salinity,depth\n";
  std::string cnv =
      "* Sea-Bird SBE 9 Data File:\n# nquan = 4\n# name 0 = prDM: Pressure, Digiquartz [db]\n"
      "# name 1 = t090C: Temperature [ITS-90, deg C]\n# name 2 = sal00: Salinity, Practical "
      "[PSU]\n# name 3 = depSM: Depth [salt water, m]\n# file_type = ascii\n*END*\n";
  for (const char *r : rows) {
    csv += std::string(r) + "\n";
    std::string row = r;
    for (char &c : row)
      if (c == ',') c = ' ';
    cnv += "  " + row + "\n";
  }
  file("cast.csv", csv);
  file("cast.cnv", cnv);
  const struct {
    const char *args, *note;
  } cases[] = {
      {"cast.csv --bin 2 --cast down",
       "left out of the bins: 3 scans of the upcast (the downcast runs to one scan past the "
       "deepest scan, 20 dbar at line 6)"},
      {"cast.csv --bin 2 --bin-type depth --cast down",
       "left out of the bins: 3 scans of the upcast (the downcast runs to one scan past the "
       "deepest scan, 19.8 m at line 6)"},
      {"cast.csv --bin 2 --bin-type depth --cast up",
       "left out of the bins: 5 scans of the downcast (the upcast starts after the deepest "
       "scan, 19.8 m at line 6)"},
      {"cast.cnv --bin 2 --cast down",
       "left out of the bins: 3 scans of the upcast (the downcast runs to one scan past the "
       "deepest scan, 20 dbar at line 13)"},
      {"cast.cnv --bin 2 --bin-type depth --cast down",
       "left out of the bins: 3 scans of the upcast (the downcast runs to one scan past the "
       "deepest scan, 19.8 m at line 13)"},
  };
  for (const auto &c : cases) {
    const Outcome r = run(std::string("profile ") + c.args);
    ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.note), std::string::npos) << c.args << ": " << r.err;
  }
}

TEST_F(Tool, OneScanLeftIsCountedAndTheFirstScanCanBeTheDeepest) {
  // Down to 2 dbar: the downcast takes 1.9 past it, and leaves one scan.
  Outcome r =
      run("profile --bin 1", "pressure,temperature,salinity\n1,1,35\n2,2,35\n1.9,3,35\n1,4,35\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "seawater: <stdin>: no latitude column and no --latitude: depth and n2 left out\n"
            "seawater: <stdin>: left out of the bins: 1 scan of the upcast (the downcast runs to "
            "one scan past the deepest scan, 2 dbar at line 3)\n");
  // Split of a cast whose first scan is the deepest.
  const char *spike = "pressure,temperature,salinity\n9,1,35\n1,2,35\n2,3,35\n";
  r = run("profile --cast down", spike);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("the downcast: 1 scan to the deepest, 9 dbar at line 2; 2 of the upcast "
                       "left out"),
            std::string::npos)
      << r.err;
  ASSERT_EQ(parse_csv(r.out).size(), 2u);
  EXPECT_EQ(parse_csv(r.out)[1][1], "1");
  r = run("profile --cast up", spike);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(parse_csv(r.out).size(), 3u);
}

TEST_F(Tool, BinsDeriveFirstThenAverage) {
  // Two scans in one bin: the bin's salinity is the mean of the scans'
  // salinities, not the salinity of their mean conductivity.
  const Outcome r =
      run("profile --bin 2 --cast all", "pressure,temperature,conductivity\n10,20,30\n10.5,2,50\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 2u);
  const double s = number(rows[1][column(rows[0], "salinity")]);
  EXPECT_EQ(s, (salinity(30, 20, 10) + salinity(50, 2, 10.5)) / 2);
  EXPECT_GT(std::fabs(s - salinity(40, 11, 10.25)), 1.0);
}

TEST_F(Tool, AScanMissingAValueIsLeftOutOfEveryAverage) {
  // The nan temperature and the empty oxygen each remove their whole scan:
  // its pressure and salinity count nowhere either.
  const Outcome r = run("profile --bin 1 --cast both --latitude 0",
                        "pressure,temperature,salinity,oxygen\n"
                        "1.0,10,35,5\n"
                        "1.2,nan,30,5\n"
                        "0.9,12,34,6\n"
                        "1.4,14,35,\n"
                        "2.2,16,35,7\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "seawater: <stdin>: 1 row has a missing value (nan): nan in the derived columns "
            "that need it\n"
            "seawater: <stdin>: left out of the bins: 2 scans with a missing value\n");
  const auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 3u);
  const auto &h = rows[0];
  EXPECT_EQ(number(rows[1][column(h, "pressure")]), (1.0 + 0.9) / 2);
  EXPECT_EQ(number(rows[1][column(h, "temperature")]), 11.0);
  EXPECT_EQ(number(rows[1][column(h, "salinity")]), 34.5);
  EXPECT_EQ(number(rows[1][column(h, "oxygen")]), 5.5);
  EXPECT_EQ(number(rows[1][column(h, "density")]),
            (density(35, 10, 1.0) + density(34, 12, 0.9)) / 2);
  EXPECT_EQ(rows[1].back(), "2");
  EXPECT_EQ(rows[2].back(), "1");
}

TEST_F(Tool, SplitWithoutBins) {
  // The vendor's Split: the scans to the deepest inclusive, and the rest,
  // loops and all; from standard input (read twice through a copy) and
  // from a file.
  file("cast.csv", kCast);
  for (const bool piped : {true, false}) {
    auto source = [&](const char *args) {
      return piped ? run_piped(args, kCast) : run(std::string(args) + " cast.csv");
    };
    const std::string name = piped ? "<stdin>" : "cast.csv";
    const Outcome down = source("profile --cast down");
    ASSERT_EQ(down.status, 0) << down.err;
    std::vector<std::string> times;
    for (const auto &row : parse_csv(down.out)) times.push_back(row[0]);
    EXPECT_EQ(times, (std::vector<std::string>{"time", "t0", "t1", "t2", "t3", "t4", "t5", "t6",
                                               "t7", "t8"}));
    EXPECT_NE(down.err.find("seawater: " + name +
                            ": the downcast: 9 scans to the deepest, 2.6 dbar at line 10; 5 "
                            "of the upcast left out\n"),
              std::string::npos)
        << down.err;
    const Outcome up = source("profile --cast up");
    ASSERT_EQ(up.status, 0) << up.err;
    times.clear();
    for (const auto &row : parse_csv(up.out)) times.push_back(row[0]);
    EXPECT_EQ(times, (std::vector<std::string>{"time", "t9", "t10", "t11", "t12", "t13"}));
    EXPECT_NE(up.err.find("the upcast: 5 scans after the deepest, 2.6 dbar at line 10; 9 of "
                          "the downcast left out"),
              std::string::npos)
        << up.err;
  }
}

// A run that derives nothing bins and splits by pressure alone, as the
// vendor's modules do: a file of pressure and oxygen (CSV), or of prDM, a
// fluorometer's volts and the flag (.cnv), needs no temperature or
// conductivity; without a pressure it is refused, and profile, which
// derives, still needs all three.
TEST_F(Tool, BinsAndLegsNeedOnlyAPressureWhenNothingIsDerived) {
  // 1-dbar bins (0.5, 1.5], (1.5, 2.5], (2.5, 3.5]; the deepest, 3.0, is
  // scan 4, and the downcast takes one scan past it (2.2, into bin 2).
  file("ox.csv", "pressure,oxygen\n0.8,5.0\n1.2,5.25\n2.1,6.0\n3.0,7.0\n2.2,9.0\n");
  Outcome r = run("process ox.csv --bin 1 --output ox_bins.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = parse_csv(slurp(dir_ / "ox_bins.csv"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"bin_pressure", "pressure", "oxygen", "nbin"}));
  const double want[][3] = {{1.0, 1.0, 5.125}, {2.0, 2.15, 7.5}, {3.0, 3.0, 7.0}};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_DOUBLE_EQ(number(rows[i + 1][k]), want[i][k]) << i << " " << k;
  r = run("process ox.csv --cast up --output ox_up.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  rows = parse_csv(slurp(dir_ / "ox_up.csv"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"2.2", "9.0"}));

  file("fl.cnv",
       "* Sea-Bird SBE 9 Data File:\n"
       "# nquan = 3\n"
       "# name 0 = prDM: Pressure, Digiquartz [db]\n"
       "# name 1 = flECO-AFL: Fluorescence, WET Labs ECO-AFL/FL [mg/m^3]\n"
       "# name 2 = flag: flag\n"
       "# interval = seconds: 0.0416667\n"
       "# bad_flag = -9.990e-29\n"
       "# file_type = ascii\n"
       "*END*\n"
       "      0.900     0.1000  0.000e+00\n"
       "      1.300     0.3000  0.000e+00\n"
       "      1.700     0.6000  0.000e+00\n");
  r = run("process fl.cnv --bin 1 --output fl_bins.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  rows = parse_csv(slurp(dir_ / "fl_bins.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_DOUBLE_EQ(number(rows[1][column(rows[0], "prDM")]), 1.1);
  EXPECT_DOUBLE_EQ(number(rows[1][column(rows[0], "flECO-AFL")]), 0.2);
  EXPECT_DOUBLE_EQ(number(rows[2][column(rows[0], "flECO-AFL")]), 0.6);

  r = run("process --bin 1", "oxygen,depth_of_sensor\n5,1\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "seawater: <stdin>: line 1: header needs a pressure column; found: \"oxygen\", "
            "\"depth_of_sensor\"\n");
  // The line is the header's, after a blank line.
  r = run("process --bin 1", "\noxygen\n5\n");
  EXPECT_EQ(r.err,
            "seawater: <stdin>: line 2: header needs a pressure column; found: \"oxygen\"\n");
  file("none.cnv",
       "* Sea-Bird SBE 9 Data File:\n# nquan = 1\n# name 0 = flECO-AFL: Fluorescence [mg/m^3]\n"
       "# file_type = ascii\n*END*\n     0.1000\n");
  r = run("process none.cnv --cast down");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("none.cnv: line 5: no pressure column (prDM, prdM, prSM, prM, prDE or "
                       "prdE); found: \"flECO-AFL\" [mg/m^3]"),
            std::string::npos)
      << r.err;
  r = run("profile ox.csv --latitude 0");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("header needs the columns pressure, temperature and one of conductivity "
                       "or salinity"),
            std::string::npos)
      << r.err;
}

TEST_F(Tool, ATieAtTheDeepestPressureTurnsAtItsFirstScan) {
  // Scans 2 and 3 are both at 3 dbar: imax is scan 2.
  file("tie.csv",
       "pressure,temperature,salinity\n1.0,1,35\n2.0,2,35\n3.0,3,35\n3.0,4,35\n2.0,5,35\n"
       "1.0,6,35\n");
  auto temperatures = [&](const std::string &args) {
    const Outcome r = run("profile tie.csv " + args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out;
    const auto rows = parse_csv(r.out);
    for (std::size_t i = 1; i < rows.size(); ++i)
      out.push_back(rows[i][column(rows[0], "temperature")] +
                    (args.find("--bin") != std::string::npos ? "/" + rows[i].back() : ""));
    return std::make_pair(out, r.err);
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(temperatures("--cast down").first, (V{"1", "2", "3"}));
  EXPECT_EQ(temperatures("--cast up").first, (V{"4", "5", "6"}));
  // The downcast's scan past imax is the tie, in bin 3.
  EXPECT_EQ(temperatures("--bin 1 --cast down").first, (V{"1/1", "2/1", "3.5/2"}));
  // The upcast leaves bin 3, and so the tie, out.
  const auto up = temperatures("--bin 1 --cast up");
  EXPECT_EQ(up.first, (V{"5/1", "6/1"}));
  EXPECT_NE(up.second.find("left out of the bins: 3 scans of the downcast (the upcast starts "
                           "after the deepest scan, 3 dbar at line 4); 1 scan of the upcast in "
                           "the deepest bin (3 dbar), as the vendor's upcast leaves it out\n"),
            std::string::npos)
      << up.second;
}

// prDM, t090C, c0S/m and the flag: scans 1, 3 and 4 flagged, scan 4 the
// deepest (2.9 dbar) but flagged, scan 5 (2.4) the deepest unflagged.
const char *kFlagged =
    "* Sea-Bird SBE 9 Data File:\n"
    "# nquan = 4\n"
    "# nvalues = 7                                     \n"
    "# units = specified\n"
    "# name 0 = prDM: Pressure, Digiquartz [db]\n"
    "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
    "# name 2 = c0S/m: Conductivity [S/m]\n"
    "# name 3 = flag:  0.000e+00\n"
    "# span 0 =      1.200,      2.900             \n"
    "# span 1 =    10.0000,    16.0000             \n"
    "# span 2 =   4.000000,   4.600000             \n"
    "# span 3 =  0.000e+00,  0.000e+00             \n"
    "# interval = seconds: 0.5\n"
    "# bad_flag = -9.990e-29\n"
    "# file_type = ascii\n"
    "*END*\n"
    "      1.200    10.0000   4.000000  0.000e+00\n"
    "      1.400    11.0000   4.100000 -9.990e-29\n"
    "      2.100    12.0000   4.200000  0.000e+00\n"
    "      2.300    13.0000   4.300000 -9.990e-29\n"
    "      2.900    14.0000   4.400000 -9.990e-29\n"
    "      2.400    15.0000   4.500000  0.000e+00\n"
    "      1.300    16.0000   4.600000  0.000e+00\n";

TEST_F(Tool, FlaggedScans) {
  file("cast.cnv", kFlagged);
  // Split: the deepest among the unflagged scans, but the flagged ones stay.
  Outcome r = run("process cast.cnv --cast down --output down.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = parse_csv(slurp(dir_ / "down.csv"));
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[2][3], "nan");  // scan 1, flagged, kept with its flag
  r = run("process cast.cnv --cast down --include-flagged --output down.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(parse_csv(slurp(dir_ / "down.csv")).size(), 6u);

  // Bins: the flagged scans left out, and said so; the flag of a row is 0.
  r = run("process cast.cnv --bin 1 --cast both --output bins.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "seawater: cast.cnv: left out of the bins: 3 scans flagged (--include-flagged takes "
            "them)\n");
  rows = parse_csv(slurp(dir_ / "bins.csv"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"bin_pressure", "prDM", "t090C", "c0S/m", "nbin", "flag"}));
  const std::vector<std::vector<std::string>> kept = {{"1", "1.2", "10", "4", "1", "0"},
                                                      {"2", "2.25", "13.5", "4.35", "2", "0"},
                                                      {"1", "1.3", "16", "4.6", "1", "0"}};
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(rows[i + 1][0], kept[i][0]);
    for (std::size_t k = 1; k < 4; ++k)
      EXPECT_DOUBLE_EQ(number(rows[i + 1][k]), number(kept[i][k])) << i << " " << k;
    EXPECT_EQ(rows[i + 1][4], kept[i][4]);
    EXPECT_EQ(rows[i + 1][5], kept[i][5]);
  }

  // In CSV, a flag of nan is a flagged scan.
  r = run("profile --bin 1 --cast both",
          "pressure,temperature,salinity,flag\n1.2,10,35,0\n1.3,11,35,nan\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("left out of the bins: 1 scan flagged"), std::string::npos) << r.err;
  ASSERT_EQ(parse_csv(r.out).size(), 2u);
  EXPECT_EQ(parse_csv(r.out)[1][column(parse_csv(r.out)[0], "temperature")], "10");

  // Included: imax is scan 4 (bin 3), whose bin holds flagged scans only:
  // its flag is the bad value.
  r = run("process cast.cnv --bin 1 --cast both --include-flagged");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string out = r.out.substr(r.out.find("*END*\n") + 6);
  EXPECT_EQ(out,
            "      1.300    10.5000   4.050000          2  0.0000e+00\n"
            "      2.200    12.5000   4.250000          2  0.0000e+00\n"
            "      2.900    14.0000   4.400000          1  -9.990e-29\n"
            "      2.400    15.0000   4.500000          1  0.0000e+00\n"
            "      1.300    16.0000   4.600000          1  0.0000e+00\n");
  EXPECT_NE(r.out.find("# name 3 = nbin: number of scans per bin\n# name 4 = flag: flag\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("# binavg_excl_bad_scans = no\n"), std::string::npos);
}

// The deepest scan (3 dbar, line 16) lacks its transmission (xmiss, which
// no formula reads); the deepest usable one is the next, 2.5 dbar at line
// 17. The survey judges a scan by every column of it, also when the survey
// pass reads only the pressure of most scans, and when a stage before it
// holds scans back (Align: one scan ahead).
TEST_F(Tool, TheDeepestScanIsJudgedByEveryColumn) {
  file("cast.cnv",
       "* Sea-Bird SBE 9 Data File:\n"
       "# nquan = 5\n"
       "# nvalues = 7\n"
       "# units = specified\n"
       "# name 0 = prDM: Pressure, Digiquartz [db]\n"
       "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
       "# name 2 = c0S/m: Conductivity [S/m]\n"
       "# name 3 = sbeox0V: Oxygen raw, SBE 43 [V]\n"
       "# name 4 = xmiss: Beam Transmission, WET Labs C-Star [%]\n"
       "# interval = seconds: 0.5\n"
       "# bad_flag = -9.990e-29\n"
       "# file_type = ascii\n"
       "*END*\n"
       "      1.000    10.0000   4.000000     1.0000    90.0000\n"
       "      2.000    11.0000   4.100000     2.0000    91.0000\n"
       "      3.000    12.0000   4.200000     3.0000 -9.990e-29\n"
       "      2.500    13.0000   4.300000     4.0000    93.0000\n"
       "      1.500    14.0000   4.400000     5.0000    94.0000\n"
       "      0.800    15.0000   4.500000     6.0000    95.0000\n"
       "      0.700    16.0000   4.600000     7.0000    96.0000\n");
  for (const char *args : {"", " --align sbeox0V=0.5"}) {
    const Outcome r = run(std::string("profile cast.cnv --bin 1") + args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the deepest scan, 2.5 dbar at line 17)"), std::string::npos)
        << args << "\n"
        << r.err;
  }
  // As a CSV file, whose first row is read as the others are.
  const Outcome r = run("profile --bin 1",
                        "pressure,temperature,salinity,xmiss\n1.0,10,35,90\n2.0,11,35,91\n"
                        "3.0,12,35,\n2.5,13,35,93\n1.5,14,35,94\n0.8,15,35,95\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("the deepest scan, 2.5 dbar at line 5)"), std::string::npos) << r.err;
}

TEST_F(Tool, TimeAndScanBlocksAndAPartialLastOne) {
  // Ten scans at 0.5 s: 2-s bins are blocks of 4, 4 and 2 scans.
  std::string cnv =
      "* Sea-Bird SBE 9 Data File:\n"
      "# nquan = 4\n"
      "# nvalues = 10\n"
      "# name 0 = timeS: Time, Elapsed [seconds]\n"
      "# name 1 = prDM: Pressure, Digiquartz [db]\n"
      "# name 2 = t090C: Temperature [ITS-90, deg C]\n"
      "# name 3 = sal00: Salinity, Practical [PSU]\n"
      "# interval = seconds: 0.5\n"
      "# file_type = ascii\n"
      "*END*\n";
  for (int i = 0; i < 10; ++i) {
    char row[64];
    std::snprintf(row, sizeof row, "%11.3f%11.3f%11.4f%11.4f\n", 0.5 * i, 1.0 + i, 20.0 - i, 35.0);
    cnv += row;
  }
  file("cast.cnv", cnv);
  for (const char *args : {"--bin 2 --bin-type seconds", "--bin 4 --bin-type scans"}) {
    const Outcome r = run(std::string("process cast.cnv ") + args);
    ASSERT_EQ(r.status, 0) << args << ": " << r.err;
    EXPECT_EQ(r.err, "") << args;
    const std::string rows = r.out.substr(r.out.find("*END*\n") + 6);
    EXPECT_EQ(rows,
              "      0.750      2.500    18.5000    35.0000          4\n"
              "      2.750      6.500    14.5000    35.0000          4\n"
              "      4.250      9.500    11.5000    35.0000          2\n")
        << args;
    const bool time = std::string(args).find("seconds") != std::string::npos;
    std::string interval = time ? "# interval = seconds: 2" : "# interval = scans: 4";
    interval.resize(40, ' ');  // the vendor's modules pad it to 40
    EXPECT_NE(r.out.find(interval + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(time ? "# binavg_bintype = seconds\n# binavg_binsize = 2\n"
                              : "# binavg_bintype = scans\n# binavg_binsize = 4\n"),
              std::string::npos);
  }
  // No interval (or none that is a time), no time bins.
  std::string zero = cnv;
  zero.replace(zero.find("seconds: 0.5"), 12, "seconds: 0");
  file("zero.cnv", zero);
  const Outcome z = run("process zero.cnv --bin 2 --bin-type seconds");
  EXPECT_EQ(z.status, 2);
  EXPECT_EQ(z.err,
            "seawater: zero.cnv: line 10: time bins need the sample interval: the header has no "
            "\"# interval = seconds: ...\" line\n");
  // At 16 scans a second, a 0.25-s bin is 4 scans, a 0.0625-s bin one; a
  // 0.025-s bin holds none.
  std::string fast = cnv;
  fast.replace(fast.find("seconds: 0.5"), 12, "seconds: 0.0625");
  file("fast.cnv", fast);
  Outcome f = run("process fast.cnv --bin 0.25 --bin-type seconds --output fast.csv");
  ASSERT_EQ(f.status, 0) << f.err;
  auto rows = parse_csv(slurp(dir_ / "fast.csv"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3].back(), "2");
  f = run("process fast.cnv --bin 0.0625 --bin-type seconds --output fast.csv");
  ASSERT_EQ(f.status, 0) << f.err;
  rows = parse_csv(slurp(dir_ / "fast.csv"));
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[10].back(), "1");
  f = run("process fast.cnv --bin 0.025 --bin-type seconds");
  EXPECT_EQ(f.status, 2);
  EXPECT_EQ(f.err,
            "seawater: fast.cnv: line 10: a time bin of 0.025 s holds no whole scan at 0.0625 s "
            "a scan\n");
  const Outcome csv =
      run("profile --bin 10 --bin-type seconds", "pressure,temperature,salinity\n1,2,35\n");
  EXPECT_EQ(csv.status, 2);
  EXPECT_EQ(csv.err,
            "seawater: <stdin>: line 1: time bins need the sample interval: the header has no "
            "\"# interval = seconds: ...\" line\n");
}

TEST_F(Tool, DepthBins) {
  // depSM bins; with --interpolate the depth column is the centre.
  file("cast.cnv",
       "* Sea-Bird SBE 9 Data File:\n"
       "# nquan = 4\n"
       "# name 0 = prDM: Pressure, Digiquartz [db]\n"
       "# name 1 = depSM: Depth [salt water, m], lat = 0\n"
       "# name 2 = t090C: Temperature [ITS-90, deg C]\n"
       "# name 3 = sal00: Salinity, Practical [PSU]\n"
       "# interval = seconds: 0.25\n"
       "# file_type = ascii\n"
       "*END*\n"
       "      1.000      0.900    10.0000    35.0000\n"
       "      1.400      1.300    11.0000    35.0000\n"
       "      2.100      2.000    12.0000    35.0000\n"
       "      2.600      2.400    13.0000    35.0000\n");
  Outcome r = run("process cast.cnv --bin 1 --bin-type depth --cast both --output out.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = parse_csv(slurp(dir_ / "out.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], "bin_depth");
  EXPECT_EQ(rows[1][0], "1");
  EXPECT_EQ(rows[1][2], "1.1");  // depSM mean of 0.9 and 1.3
  EXPECT_EQ(rows[1].back(), "2");
  EXPECT_EQ(rows[2][0], "2");
  EXPECT_EQ(rows[2].back(), "2");
  r = run("process cast.cnv --bin 1 --bin-type depth --cast both --interpolate");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("# interval = meters: 1"), std::string::npos);
  EXPECT_NE(r.out.find("# binavg_bintype = meters\n"), std::string::npos);
  // The first row (1.1 m) to 1 m from the next (2.2 m): a factor 1.2 / 1.1
  // on the way from the next row's means (2.35 dbar, 12.5 degC) to its own
  // (1.2, 10.5): 2.35 - 1.15 (12/11) = 1.0955, 12.5 - 2 (12/11) = 10.3182.
  EXPECT_NE(r.out.find("*END*\n      1.095      1.000    10.3182    35.0000          2\n"),
            std::string::npos)
      << r.out;

  // Without a depth column, the derived depth, which needs a latitude.
  const char *csv = "pressure,temperature,salinity\n1,2,35\n3,2,35\n";
  r = run("profile --bin 1 --bin-type depth --latitude 45", csv);
  ASSERT_EQ(r.status, 0) << r.err;
  rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], "bin_depth");
  EXPECT_EQ(number(rows[2][column(rows[0], "depth")]), depth(3, 45));
  const char *message =
      "depth bins need a depth column (depSM or depFM in a .cnv, depth in CSV) or a latitude "
      "for the derived depth\n";
  r = run("profile --bin 1 --bin-type depth", csv);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "seawater: <stdin>: line 1: " + std::string(message));
  // One row: nothing to interpolate it from.
  r = run("profile --bin 1 --bin-type depth --latitude 45 --interpolate --cast both",
          "pressure,temperature,salinity\n1,2,35\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "seawater: <stdin>: one bin: nothing to interpolate it from; its means are "
            "written\n");
  r = run("process --bin 1 --bin-type depth", csv);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "seawater: <stdin>: line 1: depth bins need a depth column (depSM or depFM in a "
            ".cnv, depth in CSV) or a latitude for the derived depth\n");
}

TEST_F(Tool, PressureInPsiIsBinnedInDbar) {
  // prDE in psi: bins of 1 dbar, and interpolated to the centre the
  // column holds the centre in psi. 1.0 and 1.6 psi are 0.689 and 1.103
  // dbar (bin 1), 3.2 psi 2.206 dbar (bin 2).
  file("psi.cnv",
       "* Sea-Bird SBE 9 Data File:\n"
       "# nquan = 3\n"
       "# name 0 = prDE: Pressure, Digiquartz [psi]\n"
       "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
       "# name 2 = sal00: Salinity, Practical [PSU]\n"
       "# file_type = ascii\n"
       "*END*\n"
       "      1.000    10.0000    35.0000\n"
       "      1.600    11.0000    35.0000\n"
       "      3.200    12.0000    35.0000\n");
  const Outcome r = run("profile psi.cnv --bin 1 --cast both --interpolate --output out.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = parse_csv(slurp(dir_ / "out.csv"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][0], "1");
  EXPECT_NEAR(number(rows[1][column(rows[0], "prDE")]), 1 / 0.6894757, 1e-12);
  EXPECT_NEAR(number(rows[2][column(rows[0], "prDE")]), 2 / 0.6894757, 1e-12);
}

TEST_F(Tool, BinOptionsThatCannotGoTogether) {
  struct Case {
    const char *args, *message;
  } cases[] = {
      {"--interpolate", "--interpolate: needs a bin width (--bin)"},
      {"--max-samples 3", "--max-samples: needs a bin width (--bin): only bins count samples"},
      {"--bin-type depth", "--bin-type: needs a bin width (--bin)"},
      {"--skip 3", "--skip: needs a bin width (--bin)"},
      {"--surface-bin 0,1,0.5", "--surface-bin: needs a bin width (--bin)"},
      {"--bin 1 --surface-bin 0,1", "--surface-bin: \"0,1\" is not MIN,MAX,VALUE"},
      {"--bin 1 --surface-bin 1,0,0.5", "--surface-bin: \"1,0,0.5\": MIN is not below MAX"},
      {"--bin 1 --min-samples 3 --max-samples 2",
       "--max-samples: is below --min-samples: no bin could be written"},
      {"--bin 2.5 --bin-type scans", "--bin: scan bins take a whole number of scans"},
      {"--bin 10 --bin-type scans --cast down",
       "--cast: is for pressure and depth bins; scan bins are blocks of consecutive scans"},
      {"--bin 10 --bin-type seconds --interpolate",
       "--interpolate: is for pressure and depth bins; time bins are blocks of consecutive "
       "scans"},
      {"--bin 1 --bin-type hours",
       "--bin-type: \"hours\" is not pressure, depth, scans or seconds"},
      {"--bin 1 --cast sideways", "--cast: \"sideways\" is not both, down or up"},
  };
  for (const Case &c : cases) {
    const Outcome r = run(std::string("profile ") + c.args, "pressure,temperature,salinity\n");
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, "seawater: " + std::string(c.message) + "\n") << c.args;
  }
}

// A downcast of 64 scans to 16 dbar (scan 63, the last of the first block
// of scans derived together) and an upcast of 128, all usable. The derived
// columns of the upcast are worked out only where some row needs them: the
// downcast's bins need none after the scan past the deepest (scan 64, in
// bin 16 with scans 62 and 63), the upcast's, both legs' and scan blocks
// need them all. So every derived mean is a number.
TEST_F(Tool, EveryRowDerivesFromEveryScanItHolds) {
  std::string cast = "pressure,temperature,salinity\n";
  for (int i = 0; i < 64; ++i)
    cast += std::to_string(0.25 * (i + 1)) + "," + std::to_string(10 + 0.01 * i) + ",35\n";
  for (int i = 64; i < 192; ++i)
    cast += std::to_string(16 - 0.125 * (i - 63)) + "," + std::to_string(10.5 - 0.01 * (i - 64)) +
            ",34.5\n";
  file("cast.csv", cast);
  // Past the deepest: the scan it takes, the 127 after it.
  const std::string down =
      "seawater: cast.csv: left out of the bins: 127 scans of the upcast (the downcast runs to one "
      "scan past the deepest scan, 16 dbar at line 65); 2 scans above the first bin (at most 0.5 ";
  struct Case {
    const char *args;
    std::size_t rows;  // with the header
    const char *err;   // the last line, when it matters
  } cases[] = {
      {"--bin 1", 17, nullptr},
      {"--bin 1 --interpolate", 17, nullptr},
      {"--bin 1 --cast up", 16, nullptr},
      {"--bin 1 --cast both", 32, nullptr},
      {"--bin 10 --bin-type scans", 21, nullptr},
      // The bins go by the derived depth: the upcast's scans have one, and
      // are counted as the upcast's, not as missing a value.
      {"--bin 1 --bin-type depth --latitude 45", 17, "m)\n"},
  };
  for (const Case &c : cases) {
    const Outcome r = run(std::string("profile cast.csv ") + c.args);
    ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
    if (c.err != nullptr) EXPECT_EQ(r.err, down + c.err) << c.args;
    const auto rows = parse_csv(r.out);
    ASSERT_EQ(rows.size(), c.rows) << c.args;
    const auto &h = rows[0];
    for (std::size_t k = 1; k < rows.size(); ++k)
      for (std::size_t j = 0; j < h.size(); ++j) {
        if (h[j] == "n2") continue;  // between rows: none at the first
        const std::string &cell = rows[k][j];
        char *end = nullptr;
        const double v = std::strtod(cell.c_str(), &end);
        EXPECT_TRUE(!cell.empty() && *end == '\0' && std::isfinite(v))
            << c.args << ": row " << k << ", " << h[j] << " = " << cell;
      }
  }
}

// Each missing value is counted once, in the blocks of scans derived
// together (64: scans 126 and 127 end one, 128 starts the next) and in
// the scans whose columns no bin needs (past the downcast's scan after the
// deepest, scan 64).
TEST_F(Tool, AMissingValueIsCountedOnceInEveryBlock) {
  std::string cast = "pressure,temperature,salinity\n";
  for (int i = 0; i < 192; ++i) {
    const double p = i < 64 ? 0.25 * (i + 1) : 16 - 0.125 * (i - 63);
    cast += std::to_string(p) + "," + (i >= 126 && i <= 128 ? "nan" : "10") + ",35\n";
  }
  file("cast.csv", cast);
  for (const char *args : {"", " --bin 1", " --bin 1 --cast up", " --bin 1 --cast both"}) {
    const Outcome r = run(std::string("profile cast.csv") + args);
    ASSERT_EQ(r.status, 0) << args << ": " << r.err;
    EXPECT_NE(r.err.find("seawater: cast.csv: 3 rows have a missing value (nan): nan in the "
                         "derived columns that need it\n"),
              std::string::npos)
        << args << ": " << r.err;
  }
}

}  // namespace
