// Units a test declares in its own source (units/test_units.cpp) and
// registers with one line each: the seawater_test_units program (the
// command with them) runs the test's step by its option, lists it in its
// help with its value's form and in the order of the steps, refuses a bad
// value with the table's message, and writes the test's derived columns
// (one of each scan, one of each bin's means) and lists them. The
// library's own command knows none of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "seawater.h"
#include "tool_runner.hpp"

namespace {

using namespace tool_runner;

const char *kCast =
    "* Sea-Bird SBE 9 Data File:\n# nquan = 3\n# nvalues = 4\n# units = specified\n"
    "# name 0 = prDM: Pressure, Digiquartz [db]\n# name 1 = t090C: Temperature [ITS-90, deg C]\n"
    "# name 2 = sal00: Salinity, Practical [PSU]\n"
    "# interval = seconds: 0.25\n# bad_flag = -9.990e-29\n# file_type = ascii\n*END*\n"
    "      1.000    20.0000    35.0000\n      2.000    19.0000    34.9000\n"
    "      3.000    18.0000    34.8000\n      4.000    17.5000    34.7000\n";

class Registered : public Tool {
 protected:
  // The command with the test's units (under SEAWATER_TEST_WRAPPER, as the
  // tool).
  Outcome units(const std::string &args) {
    const char *wrapper = std::getenv("SEAWATER_TEST_WRAPPER");
    return shell("SOURCE_DATE_EPOCH=0 TZ=UTC0 " + std::string(wrapper ? wrapper : "") + " " +
                 quote(SEAWATER_TEST_UNITS) + " " + args);
  }
};

TEST_F(Registered, TheTestsStepRunsByItsOption) {
  file("in.cnv", kCast);
  const Outcome r = units("process in.cnv --multiply t090C=2 --filter prDM=0");
  ASSERT_EQ(r.status, 0) << r.err;
  // Twice the temperature, at its place after Filter; its module's lines.
  EXPECT_NE(r.out.find("*END*\n      1.000    40.0000    35.0000\n      2.000    38.0000"),
            std::string::npos)
      << r.out;
  const std::size_t filter = r.out.find("# filter_date = "),
                    multiply = r.out.find("# multiply_date = Jan 01 1970 00:00:00, seawater");
  ASSERT_NE(multiply, std::string::npos) << r.out;
  EXPECT_LT(filter, multiply);
  EXPECT_NE(r.out.find("# multiply_factor = t090C 2\n"), std::string::npos) << r.out;
  // The library's own command has no such option.
  EXPECT_EQ(run("process in.cnv --multiply t090C=2").status, 2);
}

TEST_F(Registered, HelpListsItWithItsValueFormAndPlace) {
  const Outcome help = units("process --help");
  ASSERT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--multiply COLUMN=FACTOR"), std::string::npos) << help.out;
  std::string flat = help.out;
  for (char &c : flat)
    if (c == '\n') c = ' ';
  EXPECT_NE(flat.find("Window Filter (--window-filter), Multiply (--multiply), Split (--cast)"),
            std::string::npos)
      << help.out;
  const Outcome profile = units("profile --help");
  EXPECT_NE(profile.out.find("  pressure_in_bar         bar          P / 10\n"), std::string::npos)
      << profile.out;
  EXPECT_NE(profile.out.find("  density_of_means"), std::string::npos);
  EXPECT_NE(profile.out.find("  pressure_spread"), std::string::npos);
}

TEST_F(Registered, ABadValueIsRefusedWithTheTablesMessage) {
  file("in.cnv", kCast);
  struct Case {
    const char *args, *message;
  } cases[] = {
      {"process in.cnv --multiply t090C", "--multiply: \"t090C\" is not COLUMN=FACTOR"},
      {"process in.cnv --multiply t090C=x", "--multiply: \"x\" is not a number"},
      {"process in.cnv --multiply t090C=2 --multiply prDM=3",
       "--multiply: is given twice; it takes one value"},
      {"process in.cnv --multiply c0S/m=2",
       "in.cnv: --multiply: no column c0S/m; the columns are prDM, t090C, sal00"},
  };
  for (const Case &c : cases) {
    const Outcome r = units(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, std::string("seawater: ") + c.message + "\n") << c.args;
  }
}

// The test's columns in profile's output: the pressure in bar of each scan,
// and the density of each bin's means, which is not the mean density.
TEST_F(Registered, TheTestsDerivedColumnsAreWritten) {
  file("in.cnv", kCast);
  Outcome r = units("profile in.cnv --latitude 0 --output out.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = parse_csv(slurp(dir_ / "out.csv"));
  ASSERT_EQ(rows.size(), 5u);
  const auto &h = rows[0];
  EXPECT_EQ(h.back(), "density_of_means");
  EXPECT_EQ(rows[2][column(h, "pressure_in_bar")], "0.2");
  // Of a scan, its own: the density of the sample (T68 = 1.00024 T90).
  EXPECT_EQ(rows[1][column(h, "density_of_means")], rows[1][column(h, "density")]);
  // Along the cast, over the scans two each side where there are: of 1, 2,
  // 3 and 4 dbar, those of 1 to 3, 1 to 4, 1 to 4 and 2 to 4.
  const std::size_t spread = column(h, "pressure_spread");
  EXPECT_EQ(rows[1][spread], "2");
  EXPECT_EQ(rows[2][spread], "3");
  EXPECT_EQ(rows[3][spread], "3");
  EXPECT_EQ(rows[4][spread], "2");
  r = units("profile in.cnv --latitude 0 --bin 2 --cast both --output bins.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  rows = parse_csv(slurp(dir_ / "bins.csv"));
  ASSERT_EQ(rows.size(), 3u);
  const auto &b = rows[0];
  // The bin of 2 dbar: the scans at 2 and 3 dbar (1 < p <= 3), their
  // means summed in scan order, T68 = 1.00024 T90, at the bin's centre.
  const double S = (34.9 + 34.8) / 2, T = (19.0 * 1.00024 + 18.0 * 1.00024) / 2;
  EXPECT_EQ(std::stod(rows[1][column(b, "density_of_means")]), density(S, T, 2.0));
  EXPECT_NE(rows[1][column(b, "density_of_means")], rows[1][column(b, "density")]);
  // The scans' pressure in bar, averaged: (0.2 + 0.3) / 2.
  EXPECT_EQ(rows[1][column(b, "pressure_in_bar")], "0.25");
}

}  // namespace
