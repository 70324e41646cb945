// The .cnv writer: the vendor's layout, checked against the vendor's own
// files and against small files whose every byte is worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "tool_runner.hpp"

namespace {

using tool_runner::Outcome;
using tool_runner::slurp;
using tool_runner::Tool;
using tool_runner::vendor_file;

// Files written by the vendor's modules: read and written again with no
// step, every byte must come back, the recomputed nvalues and spans, the
// padded header lines, each column's decimals and field width (11, or 12
// for the flag Bin Average and Window Filter write) included.
TEST_F(Tool, VendorFilesComeBackByteForByte) {
  for (const char *name : {"CAST0002_mod_filt.cnv", "CAST0002_mod_filt_loop_min_v_remove_soak.cnv",
                           "SBE19plus_01906398_2019_07_15_0033_cropped_binavg_interp_surface.cnv",
                           "SBE19plus_01906398_2019_07_15_0033_cropped_binavg_time.cnv",
                           "SBE19plus_01906398_2019_07_15_0033_cropped_downcast.cnv",
                           "19plus_V2_CTD-processing_example_gaussian_5_1_025.cnv"}) {
    SCOPED_TRACE(name);
    const fs::path path = vendor_file(name);
    REQUIRE_VENDOR_FILE(path);
    const Outcome r = run("process " + tool_runner::quote(path.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == slurp(path)) << "the output differs from " << path;
  }
}

// A value of exactly 11 characters fills its field and touches the one
// before it; one longer than its field with the column's decimals is
// written as %.4e; a bad value as the bad flag, left out of the spans.
TEST_F(Tool, FieldsTooLongFillingAndBad) {
  const std::string cnv =
      "* Sea-Bird SBE 9 Data File:\n"
      "# nquan = 3\n"
      "# nvalues = 3                           \n"
      "# units = specified\n"
      "# name 0 = prDM: Pressure, Digiquartz [db]\n"
      "# name 1 = c0uS/cm: Conductivity [uS/cm]\n"
      "# name 2 = flag:  0.000e+00\n"
      "# span 0 =      1.000,      3.000       \n"
      "# span 1 = 5200.123456, 1.0026e+06      \n"
      "# span 2 =  0.000e+00,  0.000e+00       \n"
      "# interval = seconds: 0.25\n"
      "# bad_flag = -9.990e-29\n"
      "# file_type = ascii\n"
      "*END*\n"
      "      1.0005200.123456  0.000e+00\n"
      "      2.000 -9.990e-29  0.000e+00\n"
      "      3.000 1.0026e+06  0.000e+00\n";
  file("in.cnv", cnv);
  const Outcome r = run("process in.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, cnv);
  EXPECT_EQ(r.err, "");  // no derived column needs the bad value: nothing to say
}

// Files that come back byte for byte, each for the reason it says.
TEST_F(Tool, CopiesComeBackByteForByte) {
  auto cnv = [](const char *second, const char *spans, const char *rows) {
    return std::string("* Sea-Bird SBE 9 Data File:\n# nquan = 2\n") +
           "# nvalues = 3                           \n# units = specified\n" + second + spans +
           "# interval = seconds: 0.25\n# bad_flag = -9.990e-29\n# file_type = ascii\n*END*\n" +
           rows;
  };
  const struct {
    const char *why;
    std::string text;
  } cases[] = {
      {"a column of whole numbers prints them whole, one of 11 digits filling its field, not in "
       "the exponent form of a column of no known form",
       cnv("# name 0 = scan: Scan Count\n# name 1 = prDM: Pressure, Digiquartz [db]\n",
           "# span 0 = 12345678900, 12345678902     \n# span 1 =      1.000,      3.000       \n",
           "12345678900      1.000\n12345678901      2.000\n12345678902      3.000\n")},
      {"a column whose first value is bad takes its form from its first number, for that row and "
       "every one after",
       cnv("# name 0 = prDM: Pressure, Digiquartz [db]\n"
           "# name 1 = n2: square of the buoyancy frequency [s^-2]\n",
           "# span 0 =      1.000,      3.000       \n# span 1 = -0.02422950, 0.00836380      \n",
           "      1.000 -9.990e-29\n      2.000 0.00836380\n      3.000-0.02422950\n")},
  };
  for (const auto &c : cases) {
    file("in.cnv", c.text);
    const Outcome r = run("process in.cnv");
    ASSERT_EQ(r.status, 0) << c.why << ": " << r.err;
    EXPECT_EQ(r.out, c.text) << c.why;
  }
}

// CSV in, .cnv out: a header of its own (nquan, nvalues, the names, the
// spans of the values, the bad flag), numbers that no form was given to in
// their shortest exact text, a missing one as the bad flag.
TEST_F(Tool, CsvToCnvHasAHeaderOfItsOwn) {
  file("in.csv", "pressure,temperature,salinity\n0,10,35\n10,nan,35.125\n");
  const Outcome r = run("process in.csv --output out.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir_ / "out.cnv"),
            "# nquan = 3\n"
            "# nvalues = 2\n"
            "# units = specified\n"
            "# name 0 = pressure: pressure\n"
            "# name 1 = temperature: temperature\n"
            "# name 2 = salinity: salinity\n"
            "# span 0 =          0,         10\n"
            "# span 1 =         10,         10\n"
            "# span 2 =         35,     35.125\n"
            "# bad_flag = -9.990e-29\n"
            "# file_type = ascii\n"
            "*END*\n"
            "          0         10         35\n"
            "         10 -9.990e-29     35.125\n");
}

// Those numbers take their field less the space before them: a shortest
// text of 10 characters as it is (123456.789), one of 11 with the decimals
// that fit in 10 (1234567.891 is 1234567.89, -1234.56789 is -1234.5679),
// in the rows and in the spans alike.
TEST_F(Tool, CsvNumbersFitTheirFieldWithASpaceBefore) {
  file("in.csv",
       "pressure,temperature,salinity\n123456.789,-1234.56789,35\n1234567.891,10.5,35.0625\n");
  const Outcome r = run("process in.csv --output out.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir_ / "out.cnv"),
            "# nquan = 3\n"
            "# nvalues = 2\n"
            "# units = specified\n"
            "# name 0 = pressure: pressure\n"
            "# name 1 = temperature: temperature\n"
            "# name 2 = salinity: salinity\n"
            "# span 0 = 123456.789, 1234567.89\n"
            "# span 1 = -1234.5679,       10.5\n"
            "# span 2 =         35,    35.0625\n"
            "# bad_flag = -9.990e-29\n"
            "# file_type = ascii\n"
            "*END*\n"
            " 123456.789 -1234.5679         35\n"
            " 1234567.89       10.5    35.0625\n");
}

}  // namespace
