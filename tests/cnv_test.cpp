// End-to-end tests of Sea-Bird .cnv input and the unit options: small files
// of our own, each showing one case. Expected values are the library's,
// called here on the inputs converted by hand to dbar, IPTS-68 and mS/cm.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "seawater.h"
#include "tool_runner.hpp"

namespace {

using namespace tool_runner;

// The header of a small SBE 9 file: NMEA position, ITS-90 temperature and
// S/m conductivity of both sensor pairs, Sea-Bird's bad flag.
const char *kSbe9Header =
    "* Sea-Bird SBE 9 Data File:\n"
    "* NMEA Latitude = 25 27.85 S\n"
    "* NMEA Longitude = 044 15.34 E\n"
    "** Station: 0860\n"
    "# nquan = 5\n"
    "# nvalues = 3\n"
    "# name 0 = prDM: Pressure, Digiquartz [db]\n"
    "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
    "# name 2 = c0S/m: Conductivity [S/m]\n"
    "# name 3 = t190C: Temperature, 2 [ITS-90, deg C]\n"
    "# name 4 = c1S/m: Conductivity, 2 [S/m]\n"
    "# bad_flag = -9.990e-29\n"
    "# file_type = ascii\n"
    "*END*\n";
// One row per scan, five fields in the order of the header's # name lines. The second sensor pair
// differs from the first only in the last digits (22.5010 against 22.5007), so a test that picks
// the wrong pair still fails, as the comparisons are far tighter than that.
const char *kSbe9Rows =
    "      1.000    22.5007   5.104841    22.5010   5.104900\n"
    "    100.000    18.1234   4.701234    18.1240   4.701300\n"
    "   1000.000     4.5678   3.312345     4.5680   3.312400\n";

// One data row as the library takes it, after the conversions the tool is expected to make itself.
// Mind the order: the fields run P, T68, C, while salinity() takes conductivity, temperature,
// pressure.
struct Converted {
  double P, T68, C;  // dbar, degC IPTS-68, mS/cm
};

// Checks the salinity and one temperature-free and one temperature-like
// column of each output row against the library on converted inputs.
void expect_salinity(const std::vector<std::vector<std::string>> &rows,
                     const std::vector<Converted> &inputs, const char *what) {
  // The extra row is the column names. The assertion also guards the indexing rows[i + 1] below;
  // in a helper it leaves only the helper, so the caller goes on to its next case.
  ASSERT_EQ(rows.size(), inputs.size() + 1) << what;
  const std::size_t s = column(rows[0], "salinity");
  const std::size_t rho = column(rows[0], "density");
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Converted &c = inputs[i];
    const double S = salinity(c.C, c.T68, c.P);
    // Salinity may differ by rounding in the unit conversion, up to 1e-12. The density on the next
    // line must be the very same double.
    EXPECT_NEAR(number(rows[i + 1][s]), S, 1e-12) << what << " row " << i + 1;
    EXPECT_EQ(number(rows[i + 1][rho]), density(S, c.T68, c.P)) << what << " row " << i + 1;
  }
}

TEST_F(Tool, CnvUnitsScalesAndSensorsAreConverted) {
  // Decibars in one psi: the row of 145.038 psi is 145.038 * 0.6894757, about 100.0002 dbar.
  const double psi = 0.6894757;
  // A file's text, further arguments for the command, and one expected row for each data row. The
  // conversions by hand: S/m times 10 (5.104841 is 51.04841 mS/cm), uS/cm divided by 1000, ITS-90
  // times 1.00024 (22.5007 is about 22.5061), deg F by (50 - 32) / 1.8 = 10 and then the scale.
  // Touching fields can be told apart by their width of 11 characters: 1000.000000 and -1.23456789
  // have no blank between them. The title line after *END* must give no row.
  struct Case {
    const char *name;
    std::string text;
    const char *args;
    std::vector<Converted> expected;
  } cases[] = {
      {"ITS-90 and S/m, primary sensor",
       std::string(kSbe9Header) + kSbe9Rows,
       "",
       {{1.0, 22.5007 * 1.00024, 51.04841},
        {100.0, 18.1234 * 1.00024, 47.01234},
        {1000.0, 4.5678 * 1.00024, 33.12345}}},
      {"secondary sensor",
       std::string(kSbe9Header) + kSbe9Rows,
       "--sensor 2",
       {{1.0, 22.5010 * 1.00024, 51.049},
        {100.0, 18.1240 * 1.00024, 47.013},
        {1000.0, 4.5680 * 1.00024, 33.124}}},
      {"IPTS-68 and mS/cm",
       "* Sea-Bird SBE19 Data File:\n"
       "# nquan = 3\n"
       "# name 0 = prdM: Pressure, Strain Gauge [db]\n"
       "# name 1 = t068C: Temperature [IPTS-68, deg C]\n"
       "# name 2 = c0mS/cm: Conductivity [mS/cm]\n"
       "*END*\n"
       "      5.000    12.3456    38.1234\n",
       "",
       {{5.0, 12.3456, 38.1234}}},
      {"uS/cm, written ITS-68",
       "* Sea-Bird SBE 25 Data File:\n"
       "# nquan = 3\n"
       "# name 0 = prSM: Pressure, Strain Gauge [db]\n"
       "# name 1 = t068C: Temperature [ITS-68, deg C]\n"
       "# name 2 = c0uS/cm: Conductivity [uS/cm]\n"
       "*END*\n"
       "     10.000    15.0000   42914.00\n",
       "",
       {{10.0, 15.0, 42914.0 / 1000.0}}},
      {"psi and deg F",
       "* Sea-Bird SBE 911plus Data File:\n"
       "# nquan = 3\n"
       "# name 0 = prDE: Pressure, Digiquartz [psi]\n"
       "# name 1 = t090F: Temperature [ITS-90, deg F]\n"
       "# name 2 = cond0S/m: Conductivity [S/m]\n"
       "*END*\n"
       "    145.038    50.0000   3.800000\n",
       "",
       {{145.038 * psi, (50.0 - 32.0) / 1.8 * 1.00024, 38.0}}},
      {"touching fields, a title line and CRLF",
       "* Sea-Bird SBE 9 Data File:\r\n"
       "# nquan = 3\r\n"
       "# name 0 = prDM: Pressure, Digiquartz [db]\r\n"
       "# name 1 = t090C: Temperature [ITS-90, deg C]\r\n"
       "# name 2 = c0S/m: Conductivity [S/m]\r\n"
       "*END*\r\n"
       "       prDM      t090C      c0S/m\r\n"
       "1000.000000-1.23456789   3.123456\r\n"
       "   2.000000    20.0000   4.800000\r\n",
       "",
       {{1000.0, -1.23456789 * 1.00024, 31.23456}, {2.0, 20.0 * 1.00024, 48.0}}},
      {"CSV in S/m on ITS-90",
       "pressure,temperature,conductivity\n100,18.1234,4.701234\n",
       "--conductivity-unit S/m --temperature-scale its90",
       {{100.0, 18.1234 * 1.00024, 47.01234}}},
      {"CSV in uS/cm, IPTS-68 by default",
       "pressure,temperature,conductivity\n100,18.1234,47012.34\n",
       "--conductivity-unit uS/cm",
       {{100.0, 18.1234, 47012.34 / 1000.0}}},
  };
  for (const Case &c : cases) {
    // Both .cnv and CSV texts go under the one name cast.in, with no --format given, so the kind
    // of file has to be found from its contents and not from its extension. Each case overwrites
    // the file of the one before.
    file("cast.in", c.text);
    const Outcome r = run(std::string("profile cast.in ") + c.args);
    // A failed command ends the whole test here, since there would be no rows worth parsing; the
    // message carries the case's name and what the tool said.
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    expect_salinity(parse_csv(r.out), c.expected, c.name);
  }
}

// A file of salinities: each sensor pair's own, sal00 with t090C and sal11
// with t190C (--sensor 2).
TEST_F(Tool, CnvSalinityOfEachSensor) {
  // There is no # nquan line, so the number of columns has to come from the # name lines, and no
  // conductivity, so the salinity is taken as read.
  file("cast.cnv",
       "* Sea-Bird SBE 9 Data File:\n"
       "# name 0 = prDM: Pressure, Digiquartz [db]\n"
       "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
       "# name 2 = sal00: Salinity, Practical [PSU]\n"
       "# name 3 = t190C: Temperature, 2 [ITS-90, deg C]\n"
       "# name 4 = sal11: Salinity, Practical, 2 [PSU]\n"
       "*END*\n"
       "    100.000    18.0000    35.0000    12.0000    34.0000\n");
  // The latitude given on the command line stands in for the one this header lacks. Density does
  // not depend on it.
  for (const int sensor : {1, 2}) {
    const Outcome r = run("profile cast.cnv --latitude 0 --sensor " + std::to_string(sensor));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = parse_csv(r.out);
    ASSERT_EQ(rows.size(), 2u);
    // The pairs are far apart, 35 at 18.0 and 34 at 12.0 degrees, so a salinity of one sensor
    // joined to a temperature of the other would show. On IPTS-68 the temperatures are 18.00432
    // and 12.00288.
    const double S = sensor == 1 ? 35.0 : 34.0, T68 = (sensor == 1 ? 18.0 : 12.0) * 1.00024;
    EXPECT_EQ(number(rows[1][column(rows[0], "density")]), density(S, T68, 100.0)) << sensor;
  }
}

TEST_F(Tool, CnvCarriesItsColumnsAndReportsThemOnTheInputScale) {
  file("cast.cnv", std::string(kSbe9Header) + kSbe9Rows);
  const Outcome r = run("profile cast.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  // The latitude from the NMEA line, said on standard error.
  EXPECT_EQ(r.err,
            "seawater: cast.cnv: latitude -25.464167 from line 2 of the header: * NMEA Latitude "
            "= 25 27.85 S\n");
  const auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 4u);
  // The file's own columns come first, under the file's names and in its order, both sensor pairs
  // included though only the first is used for the derived columns. The derived ones follow.
  const std::vector<std::string> carried = {"prDM", "t090C", "c0S/m", "t190C", "c1S/m"};
  EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + 5), carried);
  // Compared as text, not as numbers: a carried value keeps the digits it was written with, such
  // as the zeros of 100.000. rows[0] holds the names, so rows[2] is the second scan.
  EXPECT_EQ(std::vector<std::string>(rows[2].begin(), rows[2].begin() + 5),
            (std::vector<std::string>{"100.000", "18.1234", "4.701234", "18.1240", "4.701300"}));
  // South is negative: 25 degrees 27.85 minutes is 25 + 0.4641667. The message above rounds the
  // latitude to -25.464167, but the depth is held to the value computed in full.
  const double lat = -(25.0 + 27.85 / 60.0);
  EXPECT_EQ(number(rows[3][column(rows[0], "depth")]), depth(1000.0, lat));
  // Temperatures derived from T68 come out on ITS-90: theta90 = theta68 / 1.00024.
  const double T68 = 4.5678 * 1.00024;
  // Salinity is computed on the library's scales, so 4.5678 on ITS-90 goes in as about 4.568896
  // and 3.312345 S/m as 33.12345 mS/cm. Only the temperatures that come out are divided by 1.00024
  // again.
  const double S = salinity(33.12345, T68, 1000.0);
  EXPECT_EQ(number(rows[3][column(rows[0], "freezing_point")]),
            fusionTemperature(S, 1000.0) / 1.00024);
  // Only bounded, not compared with the library: water brought up from 1000 dbar without exchange
  // of heat expands and cools a little, here by less than 0.1 degree. The bound is the measured
  // ITS-90 value, the scale the column is written on.
  const double theta = number(rows[3][column(rows[0], "potential_temperature")]);
  EXPECT_LT(theta, 4.5678);
  EXPECT_GT(theta, 4.5678 - 0.1);
  // A byte order mark before the header changes nothing.
  file("bom.cnv", "\xEF\xBB\xBF" + std::string(kSbe9Header) + kSbe9Rows);
  // Only standard output is compared with the first run's, as the messages on standard error name
  // the file and so differ.
  const Outcome bom = run("profile bom.cnv");
  ASSERT_EQ(bom.status, 0) << bom.err;
  EXPECT_EQ(bom.out, r.out);
  // The CSV options do not apply, and the command says so.
  const Outcome csv = run("profile cast.cnv --conductivity-unit mS/cm");
  // An option that does not apply is a remark and not an error, so the status stays 0. Had it been
  // obeyed, 5.104841 S/m would have been read as mS/cm, ten times too small, and the output would
  // differ from the first run's.
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(csv.out, r.out);
  // Searched for within the text, since the line about the latitude is on standard error too.
  EXPECT_NE(csv.err.find("--conductivity-unit and --temperature-scale are for CSV: the .cnv "
                         "header gives the units"),
            std::string::npos);
  // --latitude overrides the header, silently.
  const Outcome o = run("profile cast.cnv --latitude 60");
  ASSERT_EQ(o.status, 0) << o.err;
  // The line about the latitude is for one taken from the header; when the user gives it there is
  // nothing to report.
  EXPECT_EQ(o.err, "");
  const auto orows = parse_csv(o.out);
  EXPECT_EQ(number(orows[3][column(orows[0], "depth")]), depth(1000.0, 60.0));
}

TEST_F(Tool, CnvLatitudeFromEachHeaderForm) {
  // The header line under test, the latitude it means, and that latitude as the message prints it,
  // to eight significant digits. Two numbers are degrees and decimal minutes: 04 06.34 is 4 + 6.34
  // / 60 = 4.1056667, negative with S. A single number, -33.5, is decimal degrees with its own
  // sign. The operator's line need not have the word Latitude, nor a blank after the stars.
  struct Case {
    const char *line;
    double latitude;
    const char *said;
  } cases[] = {
      {"* NMEA Latitude = 25 27.85 S", -(25.0 + 27.85 / 60.0), "-25.464167"},
      {"** Latitude: 48 23.00 N", 48.0 + 23.0 / 60.0, "48.383333"},
      {"**   04 06.34 N", 4.0 + 6.34 / 60.0, "4.1056667"},
      {"**   04 06.34 S", -(4.0 + 6.34 / 60.0), "-4.1056667"},
      {"** Latitude: -33.5", -33.5, "-33.5"},
      {"**Latitude: 48 23.00 N", 48.0 + 23.0 / 60.0, "48.383333"},
  };
  for (const Case &c : cases) {
    file("cast.cnv", std::string("* Sea-Bird SBE 9 Data File:\n") + c.line +
                         "\n"
                         "# nquan = 3\n"
                         "# name 0 = prDM: Pressure, Digiquartz [db]\n"
                         "# name 1 = t068C: Temperature [IPTS-68, deg C]\n"
                         "# name 2 = c0S/m: Conductivity [S/m]\n"
                         "*END*\n"
                         "   2000.000     3.0000   3.400000\n");
    const Outcome r = run("profile cast.cnv");
    ASSERT_EQ(r.status, 0) << c.line << ": " << r.err;
    // The whole of standard error is compared, so the header line has to be quoted as it stands,
    // inner blanks included, and nothing else may be said.
    EXPECT_EQ(r.err, std::string("seawater: cast.cnv: latitude ") + c.said +
                         " from line 2 of the header: " + c.line + "\n");
    const auto rows = parse_csv(r.out);
    EXPECT_EQ(number(rows[1][column(rows[0], "depth")]), depth(2000.0, c.latitude)) << c.line;
  }
  // The instrument's NMEA position before the operator's, wherever they stand.
  file("cast.cnv",
       "* Sea-Bird SBE 9 Data File:\n"
       "** Latitude: 10 00.00 N\n"
       "**   11 00.00 N\n"
       "* NMEA Latitude = 25 27.85 S\n"
       "# nquan = 3\n"
       "# name 0 = prDM: Pressure, Digiquartz [db]\n"
       "# name 1 = t068C: Temperature [IPTS-68, deg C]\n"
       "# name 2 = c0S/m: Conductivity [S/m], lat = 12.0\n"
       "*END*\n"
       "   2000.000     3.0000   3.400000\n");
  const Outcome both = run("profile cast.cnv");
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.err,
            "seawater: cast.cnv: latitude -25.464167 from line 4 of the header: * NMEA Latitude "
            "= 25 27.85 S\n");
  // Of two lines of one kind, the first.
  file("cast.cnv",
       "* Sea-Bird SBE 9 Data File:\n"
       "* NMEA Latitude = 25 27.85 S\n"
       "* NMEA Latitude = 10 00.00 N\n"
       "# nquan = 3\n"
       "# name 0 = prDM: Pressure, Digiquartz [db]\n"
       "# name 1 = t068C: Temperature [IPTS-68, deg C]\n"
       "# name 2 = c0S/m: Conductivity [S/m]\n"
       "*END*\n"
       "   2000.000     3.0000   3.400000\n");
  const Outcome twice = run("profile cast.cnv");
  ASSERT_EQ(twice.status, 0) << twice.err;
  EXPECT_EQ(twice.err,
            "seawater: cast.cnv: latitude -25.464167 from line 2 of the header: * NMEA Latitude "
            "= 25 27.85 S\n");
  // The depth column's own latitude, when nothing better says it: other
  // lines with a number that could pass for one say nothing of it.
  file("cast.cnv",
       "* Sea-Bird SBE 9 Data File:\n"
       "* Number of Bytes Per Scan = 37\n"
       "* NMEA Longitude = 044 15.34 E\n"
       "** Station: 12\n"
       "** Depth: 30\n"
       "# nquan = 4\n"
       "# name 0 = prDM: Pressure, Digiquartz [db]\n"
       "# name 1 = t068C: Temperature [IPTS-68, deg C]\n"
       "# name 2 = c0S/m: Conductivity [S/m]\n"
       "# name 3 = depSM: Depth [salt water, m], lat = 48.38\n"
       "*END*\n"
       "   2000.000     3.0000   3.400000   1979.000\n");
  // The decoys are 37, 12 and 30, and a longitude written in the very form of a latitude, 044
  // 15.34 E. Taking any of them would change both the message and the depth.
  const Outcome r = run("profile cast.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "seawater: cast.cnv: latitude 48.38 from line 10 of the header: # name 3 = depSM: "
            "Depth [salt water, m], lat = 48.38\n");
  const auto rows = parse_csv(r.out);
  // The derived depth is computed from pressure and latitude; the file's own depSM value,
  // 1979.000, is carried but is not its source.
  EXPECT_EQ(number(rows[1][column(rows[0], "depth")]), depth(2000.0, 48.38));
}

// Names in the output must be unique and in UTF-8, because a reader finds a column by its name.
// The first column with a name keeps it, a later one gets the next free number, and the derived
// columns are named after the carried ones, so it is they that give way.
TEST_F(Tool, CnvNamesAreUniqueAndValidUtf8) {
  // Latin-1 e-acute in a short name, a short name given twice, and a carried
  // column that has a derived column's name.
  file("cast.cnv",
       "* Sea-Bird SBE 9 Data File:\n"
       "# nquan = 6\n"
       "# name 0 = prDM: Pressure, Digiquartz [db]\n"
       "# name 1 = t068C: Temperature [IPTS-68, deg C]\n"
       "# name 2 = sal00: Salinity [PSU]\n"
       "# name 3 = sigma-\xe9"
       "00: Density [sigma-theta, Kg/m^3 ]\n"
       "# name 4 = density: Density [kg/m^3]\n"
       "# name 5 = density: Density [kg/m^3]\n"
       "*END*\n"
       "     10.000    10.0000    35.0000    26.9500  1027.0000  1027.0000\n");
  const Outcome r = run("profile cast.cnv --latitude 0");
  ASSERT_EQ(r.status, 0) << r.err;
  // Name 4 stays density and name 5 becomes density_2, so the derived column has to pass over that
  // and take density_3. Messages count columns from 1 where the header counts from 0: name 5 is
  // column 6.
  EXPECT_EQ(r.err,
            "seawater: cast.cnv: the input names a column density more than once; column 6 is "
            "density_2\n"
            "seawater: cast.cnv: the input has a column density; the derived one is density_3\n");
  const auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 2u);
  // The single Latin-1 byte E9 comes out as the two UTF-8 bytes C3 A9. The derived density is at
  // index 6, right after the six carried columns.
  EXPECT_EQ(std::vector<std::string>(rows[0].begin(), rows[0].begin() + 7),
            (std::vector<std::string>{"prDM", "t068C", "sal00",
                                      "sigma-\xc3\xa9"
                                      "00",
                                      "density", "density_2", "density_3"}));
  // Salinity stands in for the missing conductivity: no salinity column.
  EXPECT_EQ(number(rows[1][6]), density(35.0, 10.0, 10.0));
  // Each pair of names is compared, so the derived columns beyond the seven listed above are
  // covered as well.
  for (std::size_t i = 0; i < rows[0].size(); ++i)
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(rows[0][i], rows[0][j]);

  // A file as Seasave and Derive leave it, salinity and depth derived twice
  // (once per pass): each name the file repeats is reported.
  file(
      "hot.cnv",
      "* Sea-Bird SBE 9 Data File:\n"
      "* FileName = C:\\data\\hot\\h310a0201.hex\n"
      "* Software Version Seasave V 7.26.7.107\n"
      "* Temperature SN = 4547\n"
      "* Conductivity SN = 3165\n"
      "* Number of Bytes Per Scan = 37\n"
      "* NMEA Latitude = 22 45.00 N\n"
      "* NMEA Longitude = 158 00.00 W\n"
      "* System UTC = Apr 02 2019 20:30:15\n"
      "** Ship: Kilo Moana\n"
      "** Station: 2\n"
      "# nquan = 8\n"
      "# nvalues = 2\n"
      "# units = specified\n"
      "# name 0 = prDM: Pressure, Digiquartz [db]\n"
      "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
      "# name 2 = c0S/m: Conductivity [S/m]\n"
      "# name 3 = sal00: Salinity, Practical [PSU]\n"
      "# name 4 = depSM: Depth [salt water, m], lat = 22.75\n"
      "# name 5 = sal00: Salinity, Practical [PSU]\n"
      "# name 6 = depSM: Depth [salt water, m], lat = 22.75\n"
      "# name 7 = flag:  0.000e+00\n"
      "# span 0 =      3.000,   1000.000\n"
      "# interval = decibars: 1\n"
      "# start_time = Apr 02 2019 20:30:15 [NMEA time, header]\n"
      "# bad_flag = -9.990e-29\n"
      "# datcnv_date = Apr 03 2019 08:12:44, 7.26.7.107\n"
      "# derive_date = Apr 03 2019 08:20:01, 7.26.7.107 [derive vars = 2]\n"
      "# file_type = ascii\n"
      "*END*\n"
      "      3.000    25.1234   5.401234    35.0512      2.981    35.0512      2.981  0.000e+00\n"
      "   1000.000     4.6512   3.281234    34.5210    990.523    34.5210    990.523  0.000e+00\n");
  // No --latitude here: the NMEA line gives 22 + 45 / 60 = 22.75, the same number as lat = 22.75
  // on the depSM lines, so only the line quoted in the message tells which source was used.
  const Outcome hot = run("profile hot.cnv");
  ASSERT_EQ(hot.status, 0) << hot.err;
  EXPECT_EQ(
      hot.err,
      "seawater: hot.cnv: latitude 22.75 from line 7 of the header: * NMEA Latitude = 22 "
      "45.00 N\n"
      "seawater: hot.cnv: the input names a column sal00 more than once; column 6 is sal00_2\n"
      "seawater: hot.cnv: the input names a column depSM more than once; column 7 is depSM_2\n");
  const auto hrows = parse_csv(hot.out);
  ASSERT_EQ(hrows.size(), 3u);
  // Each repeated name gets its own number, counted separately: sal00_2 and depSM_2. The flag
  // column, which has no brackets and so no unit, is carried like the others.
  EXPECT_EQ(std::vector<std::string>(hrows[0].begin(), hrows[0].begin() + 8),
            (std::vector<std::string>{"prDM", "t090C", "c0S/m", "sal00", "depSM", "sal00_2",
                                      "depSM_2", "flag"}));
  EXPECT_EQ(std::vector<std::string>(hrows[2].begin(), hrows[2].begin() + 8),
            (std::vector<std::string>{"1000.000", "4.6512", "3.281234", "34.5210", "990.523",
                                      "34.5210", "990.523", "0.000e+00"}));
}

TEST_F(Tool, MissingValuesGiveNanOnlyWhereTheyAreNeeded) {
  // A flagged pressure, temperature and conductivity, one row each; the
  // carried columns stay as written.
  file("cast.cnv",
       "* Sea-Bird SBE 9 Data File:\n"
       "# nquan = 3\n"
       "# name 0 = prDM: Pressure, Digiquartz [db]\n"
       "# name 1 = t068C: Temperature [IPTS-68, deg C]\n"
       "# name 2 = c0S/m: Conductivity [S/m]\n"
       "# bad_flag = -9.990e-29\n"
       "*END*\n"
       " -9.990e-29    10.0000   4.000000\n"
       "     20.000 -9.990e-29   4.000000\n"
       "     30.000    10.0000 -9.990e-29\n"
       "     40.000    10.0000   4.000000\n");
  const Outcome r = run("profile cast.cnv --latitude 45");
  ASSERT_EQ(r.status, 0) << r.err;
  // Rows are counted, not values: three of the four scans have a gap. The flag is shown as
  // -9.99e-29 though the header writes -9.990e-29, so it is the number that counts and not its
  // spelling.
  EXPECT_EQ(r.err,
            "seawater: cast.cnv: 3 rows have a missing value (-9.99e-29 or nan): nan in the "
            "derived columns that need it\n");
  const auto rows = parse_csv(r.out);
  // Four scans and the names: a scan with a missing value keeps its row.
  ASSERT_EQ(rows.size(), 5u);
  const auto &h = rows[0];
  // The bad value is written as nan: a reader of the CSV would take
  // -9.990e-29 for a number, zero in all but name.
  EXPECT_EQ(rows[1][0], "nan");
  EXPECT_EQ(rows[2][1], "nan");
  EXPECT_EQ(rows[3][2], "nan");
  // A scan with no gap is still carried as text, with its three decimals.
  EXPECT_EQ(rows[4][0], "40.000");
  // These four depend on all three inputs, directly or through the salinity, so a gap in any one
  // of them gives nan in each.
  for (const char *name : {"salinity", "density", "sound_speed", "potential_temperature"})
    for (std::size_t i = 1; i <= 3; ++i) EXPECT_EQ(rows[i][column(h, name)], "nan") << name << i;
  // Depth needs the pressure alone; the freezing point salinity and pressure.
  EXPECT_EQ(rows[1][column(h, "depth")], "nan");
  // The second scan lacks only its temperature and the third only its conductivity, so both still
  // have a depth.
  EXPECT_EQ(number(rows[2][column(h, "depth")]), depth(20.0, 45.0));
  EXPECT_EQ(number(rows[3][column(h, "depth")]), depth(30.0, 45.0));
  // The freezing point does not use the measured temperature itself, but without it there is no
  // salinity, and so nan here as well.
  EXPECT_EQ(rows[2][column(h, "freezing_point")], "nan");
  // The one complete scan: 4.000000 S/m is 40 mS/cm, and 10.0 is on IPTS-68 already. A gap in the
  // rows above must not spoil the rows after it.
  const double S = salinity(40.0, 10.0, 40.0);
  EXPECT_EQ(number(rows[4][column(h, "density")]), density(S, 10.0, 40.0));
  // The geopotential anomaly integrates across the missing samples: from
  // the last sample (40 dbar) back to nothing before it.
  EXPECT_EQ(number(rows[4][column(h, "geopotential_anomaly")]), 0.0);

  // In CSV: nan and --bad-value, and a missing latitude gives nan depth.
  const Outcome c = run("profile --bad-value -99",
                        "pressure,temperature,conductivity,latitude\n"
                        "10,nan,40,30\n"
                        "20,10,-99,30\n"
                        "30,10,40,nan\n"
                        "40,10,40,30\n");
  ASSERT_EQ(c.status, 0) << c.err;
  // The row whose only gap is its latitude counts too, so three of four: nan in the temperature,
  // -99 in the conductivity and nan in the latitude.
  EXPECT_EQ(c.err,
            "seawater: <stdin>: 3 rows have a missing value (-99 or nan): nan in the derived "
            "columns that need it\n");
  const auto crows = parse_csv(c.out);
  const auto &ch = crows[0];
  EXPECT_EQ(crows[2][column(ch, "salinity")], "nan");  // not 0, fresh water
  EXPECT_EQ(number(crows[2][column(ch, "depth")]), depth(20.0, 30.0));
  EXPECT_EQ(crows[3][column(ch, "depth")], "nan");
  // Salinity does not use the latitude, so the row that lost its depth keeps its salinity.
  // Conductivity in CSV is in mS/cm unless an option says otherwise, so 40 goes in unchanged.
  EXPECT_EQ(number(crows[3][column(ch, "salinity")]), salinity(40.0, 10.0, 30.0));
  // A row of nothing but bad values is nan throughout, not its text.
  const Outcome all = run("profile --bad-value -99 --latitude 0",
                          "pressure,temperature,salinity\n-99,-99,-99\n10,10,35\n");
  ASSERT_EQ(all.status, 0) << all.err;
  const auto arows = parse_csv(all.out);
  ASSERT_EQ(arows.size(), 3u);
  // This goes over the whole row, carried and derived columns alike, so no derived value may be
  // computed from -99 as if it were a measurement.
  for (const std::string &v : arows[1]) EXPECT_EQ(v, "nan");
  EXPECT_EQ(arows[2][0], "10");
}

TEST_F(Tool, BadCnvFilesGivePositionedMessages) {
  // The names are written before the first data row is read, so an error in the data leaves this
  // line on standard output. It has neither depth nor n2, as these headers give no latitude. It
  // must be kept in step with the derived columns and their order.
  const char *kOutputHeader =
      "prDM,t090C,c0S/m,salinity,density,sigma,specific_volume_anomaly,sound_speed,"
      "freezing_point,specific_heat,adiabatic_gradient,oxygen_saturation,potential_temperature,"
      "sigma_theta,sigma_t,geopotential_anomaly\n";
  const std::string head =
      "* Sea-Bird SBE 9 Data File:\n"
      "# nquan = 3\n"
      "# name 0 = prDM: Pressure, Digiquartz [db]\n"
      "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
      "# name 2 = c0S/m: Conductivity [S/m]\n";
  struct Case {
    const char *name;
    std::string text;
    const char *args;
    // Without the leading "seawater: " and the line end, which the loop below adds before it
    // compares.
    const char *message;
    const char *out;  // the header row, for an error in the data
  } cases[] = {
      {"truncated header",
       "* Sea-Bird SBE 9 Data File:\n# nquan = 4\n# name 0 = prDM: Pressure [db]\n"
       "# name 1 = t090C: Temperature [ITS-90, deg C]\n*END*\n",
       "", "cast.cnv: line 5: the header names 2 of its 4 columns (# nquan = 4)", ""},
      {"no # name lines", "* Sea-Bird SBE 9 Data File:\n** Station: 0860\n*END*\n      1.000\n", "",
       "cast.cnv: line 3: the header names no columns (# name lines)", ""},
      {"a name line without its =",
       "* Sea-Bird SBE 9 Data File:\n# nquan = 3\n# name 0 = prDM: Pressure [db]\n"
       "# name 1 t090C: Temperature [ITS-90, deg C]\n# name 2 = c0S/m: Conductivity [S/m]\n"
       "*END*\n",
       "",
       "cast.cnv: line 4: \"# name 1 t090C: Temperature [ITS-90, deg C]\" is not a column name "
       "line",
       ""},
      {"more names than columns",
       "* Sea-Bird SBE 9 Data File:\n# nquan = 2\n# name 0 = prDM: Pressure [db]\n"
       "# name 1 = t090C: Temperature [ITS-90, deg C]\n# name 2 = c0S/m: Conductivity [S/m]\n"
       "*END*\n",
       "", "cast.cnv: line 6: the header names column 2 but has only 2 (# nquan = 2)", ""},
      {"no *END*", head + "      1.000    10.0000   4.000000\n", "",
       "cast.cnv: line 6: \"1.000    10.0000   4.000000\" is not a header line, and no *END* "
       "came before it",
       ""},
      {"header alone, no *END*", head, "", "cast.cnv: line 5: the header has no *END* line", ""},
      {"too few fields", head + "*END*\n      1.000    10.0000\n", "",
       "cast.cnv: line 7: 2 values, the header has 3 columns (# nquan = 3); the output is "
       "incomplete: its header written, no row",
       kOutputHeader},
      {"not a number", head + "*END*\n      1.000    10.0x00   4.000000\n", "",
       "cast.cnv: line 7, column t090C: \"10.0x00\" is not a number; the output is incomplete: its "
       "header written, no row",
       kOutputHeader},
      {"binary", head + "# file_type = binary\n*END*\n", "",
       "cast.cnv: line 6: \"binary\" data (# file_type) cannot be read: only ascii .cnv files "
       "are",
       ""},
      {"no secondary sensor", head + "*END*\n", "--sensor 2",
       "cast.cnv: line 6: no pressure, temperature and conductivity or salinity of the "
       "secondary sensor; found: \"prDM\" [db], \"t090C\" [ITS-90, deg C], \"c0S/m\" [S/m]",
       ""},
      {"unknown unit",
       "* Sea-Bird SBE 9 Data File:\n# name 0 = prDM: Pressure [bar]\n"
       "# name 1 = t090C: Temperature [ITS-90, deg C]\n# name 2 = c0S/m: Conductivity [S/m]\n"
       "*END*\n",
       "", "cast.cnv: line 5, column prDM: unit \"bar\" is not db or psi", ""},
      {"unknown conductivity unit",
       "* Sea-Bird SBE 9 Data File:\n# name 0 = prDM: Pressure [db]\n"
       "# name 1 = t090C: Temperature [ITS-90, deg C]\n# name 2 = c0S/m: Conductivity [mho/ft]\n"
       "*END*\n",
       "", "cast.cnv: line 5, column c0S/m: unit \"mho/ft\" is not S/m, mS/cm or uS/cm", ""},
      {"two units",
       "* Sea-Bird SBE 9 Data File:\n# name 0 = prDM: Pressure [db]\n"
       "# name 1 = t090C: Temperature [ITS-90, deg C, deg F]\n"
       "# name 2 = c0S/m: Conductivity [S/m]\n*END*\n",
       "",
       "cast.cnv: line 5, column t090C: unit \"ITS-90, deg C, deg F\" is not one scale and one "
       "unit",
       ""},
      {"read as CSV", head + "*END*\n", "--format csv",
       "cast.cnv: line 1: header needs the columns pressure, temperature and one of "
       "conductivity or salinity; found: \"* Sea-Bird SBE 9 Data File:\"",
       ""},
  };
  // The cases fall into two kinds: a fault in the header or the options is found before anything
  // is written, so standard output stays empty, while one in the data comes after the names.
  // Unknown units are reported at the *END* line, where the header is complete, and not at the #
  // name line. Column numbers there are the header's own, from 0: with # nquan = 2 the columns are
  // 0 and 1, so a name 2 is one too many.
  for (const Case &c : cases) {
    file("cast.cnv", c.text);
    const Outcome r = run(std::string("profile cast.cnv ") + c.args);
    EXPECT_EQ(r.status, 2) << c.name;
    // The whole text is compared, so one fault must give one message and no further ones. These
    // are not assertions that stop the test, so the remaining cases still run.
    EXPECT_EQ(r.err, std::string("seawater: ") + c.message + "\n") << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

TEST_F(Tool, ManyCastsEachToTheirOwnFile) {
  file("a.cnv", std::string(kSbe9Header) + kSbe9Rows);
  file("b.csv", "pressure,temperature,salinity\n0,10,35\n100,5,34\n");
  file("c.cnv", std::string(kSbe9Header) + "      1.000    22.5007\n");
  file("d.cnv", std::string(kSbe9Header) + kSbe9Rows);
  // The reference: a.cnv and d.cnv have the same contents, and each must give the same bytes in
  // its own file as one cast does on standard output.
  const Outcome single = run("profile a.cnv");
  for (const char *jobs : {"--jobs 1", "--jobs 3", ""}) {
    // Without this, files left by the round before could hide an output that was not written. It
    // also means that the tool has to make the directory itself.
    fs::remove_all(dir_ / "out");
    const Outcome r =
        run(std::string("profile a.cnv b.csv c.cnv missing.cnv d.cnv --output-dir out ") + jobs);
    // Two of the five inputs fail, which makes the status 2, but the other three are still
    // written. For c.cnv only the error is reported, not the latitude its header also gives.
    EXPECT_EQ(r.status, 2) << jobs;
    EXPECT_EQ(r.out, "");
    // The messages in the order of the inputs, whatever order they finish in.
    EXPECT_EQ(r.err,
              "seawater: a.cnv: latitude -25.464167 from line 2 of the header: * NMEA Latitude = "
              "25 27.85 S\n"
              "seawater: b.csv: no latitude column and no --latitude: depth and n2 left out\n"
              "seawater: c.cnv: line 15: 2 values, the header has 5 columns (# nquan = 5); "
              "out/c.csv not written\n"
              "seawater: missing.cnv: cannot open: No such file or directory\n"
              "seawater: d.cnv: latitude -25.464167 from line 2 of the header: * NMEA Latitude = "
              "25 27.85 S\n")
        << jobs;
    EXPECT_EQ(slurp(dir_ / "out" / "a.csv"), single.out);
    EXPECT_EQ(slurp(dir_ / "out" / "d.csv"), single.out);
    EXPECT_EQ(parse_csv(slurp(dir_ / "out" / "b.csv")).size(), 3u);
    // Unlike on standard output, where the names stay when a row fails, a file is either complete
    // or not there.
    EXPECT_FALSE(fs::exists(dir_ / "out" / "c.csv"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir_ / "out")) ++files;
    // The three are a.csv, b.csv and d.csv.
    EXPECT_EQ(files, 3u) << "no temporaries left behind";
  }
  // Two inputs of the same name, and an output that would replace its input.
  fs::create_directories(dir_ / "x");
  file("x/a.cnv", std::string(kSbe9Header) + kSbe9Rows);
  file("a.csv", "pressure,temperature,salinity\n0,10,35\n");
  // An output is named after its input without the directory and with .csv as the extension, so
  // all three would be ./a.csv. The first input keeps the name and the other two are each reported
  // against it. For a.csv this clash is what is said, rather than that it would replace itself.
  const Outcome clash = run("profile a.cnv x/a.cnv a.csv --output-dir . --latitude 0");
  EXPECT_EQ(clash.status, 2);
  EXPECT_EQ(clash.err,
            "seawater: x/a.cnv: a.cnv is written to ./a.csv already; rename one of them\n"
            "seawater: a.csv: a.cnv is written to ./a.csv already; rename one of them\n");
  const Outcome self = run("profile a.csv --output-dir . --latitude 0");
  EXPECT_EQ(self.status, 2);
  EXPECT_EQ(self.err, "seawater: a.csv: its output ./a.csv would replace it\n");
  // Arguments that do not go together: several inputs with no directory for them, standard input,
  // which has no name to make an output's from, and both a file and a directory for the output.
  for (const char *args :
       {"a.cnv b.csv", "a.cnv - --output-dir out", "a.cnv --output o.csv --output-dir out"}) {
    const Outcome r = run(std::string("profile ") + args);
    EXPECT_EQ(r.status, 2) << args;
    // The wording is left open; what is checked is that one mistake gives exactly one line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
  }
}

TEST_F(Tool, CnvShortNamesSayWhatTheBracketsLeaveOut) {
  // The unit in brackets wins; what the brackets do not say, the short name
  // does (prDE psi, t090 ITS-90, t068 IPTS-68, a final F degF, c0S/m S/m).
  const double psi = 0.6894757;
  // Builds a file of one scan from what stands after the equals sign of each # name line:
  // pressure, temperature, conductivity, then the data row.
  auto cnv = [](const char *p, const char *t, const char *c, const char *row) {
    return std::string("* Sea-Bird SBE 9 Data File:\n# nquan = 3\n# name 0 = ") + p +
           "\n# name 1 = " + t + "\n# name 2 = " + c + "\n*END*\n" + row + "\n";
  };
  const struct {
    const char *name;
    std::string text;
    Converted expected;
  } cases[] = {
      {"no brackets: psi, degF on ITS-90, mS/cm",
       cnv("prDE: Pressure", "t090F: Temperature", "c0mS/cm: Conductivity",
           "    145.038    50.0000    38.0000"),
       {145.038 * psi, (50.0 - 32.0) / 1.8 * 1.00024, 38.0}},
      {"no brackets: dbar, degC on IPTS-68, S/m",
       cnv("prDM: Pressure", "t068C: Temperature", "c0S/m: Conductivity",
           "    100.000    10.0000   3.800000"),
       {100.0, 10.0, 38.0}},
      {"the brackets give the scale, the name degF",
       cnv("prDM: Pressure [db]", "t090F: Temperature [ITS-90]", "c0S/m: Conductivity [S/m]",
           "    100.000    50.0000   3.800000"),
       {100.0, (50.0 - 32.0) / 1.8 * 1.00024, 38.0}},
      {"the brackets say degC against the name",
       cnv("prDM: Pressure [db]", "t090F: Temperature [ITS-90, deg C]", "c0S/m: Conductivity [S/m]",
           "    100.000    10.0000   3.800000"),
       {100.0, 10.0 * 1.00024, 38.0}},
      {"the brackets say IPTS-68 against the name",
       cnv("prDM: Pressure [db]", "t090C: Temperature [IPTS-68, deg C]",
           "c0S/m: Conductivity [S/m]", "    100.000    10.0000   3.800000"),
       {100.0, 10.0, 38.0}},
  };
  // The cases with brackets are chosen so that a wrong choice shows: 10.0000 under t090F with
  // [ITS-90, deg C] is 10.0 deg C, or 10.0024 on IPTS-68, where the short name alone would make it
  // (10 - 32) / 1.8, about -12.2. With [ITS-90] alone the unit still comes from the final F, so
  // 50.0000 is 10 deg C.
  for (const auto &c : cases) {
    file("cast.cnv", c.text);
    const Outcome r = run("profile cast.cnv --latitude 0");
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    // One scan in each file, so the list of expected rows has a single entry.
    expect_salinity(parse_csv(r.out), {c.expected}, c.name);
  }
}

}  // namespace
