// End-to-end tests of the seawater command: run the built binary on small
// files and compare with the library called directly.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cast_quantities.hpp"
#include "check.hpp"
#include "seawater.h"
#include "tool_runner.hpp"

namespace {

using namespace tool_runner;

// Every derived value hangs on the salinity, which is recomputed here from the printed
// conductivity. The doubles are compared for equality, so the test's calls must take the same
// inputs in the same order of arguments as the tool's.
TEST_F(Tool, OutputColumnsAgreeWithTheLibrary) {
  const auto cast = file("cast.csv",
                         "pressure,temperature,conductivity,latitude\n"
                         "0,24.5,54.1,30\n"
                         "500,8.25,36.2,-45\n"
                         "4000,1.6,32.03,89.9\n");
  const Outcome r = run("profile " + quote(cast.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::string> header = {"pressure",
                                           "temperature",
                                           "conductivity",
                                           "latitude",
                                           "salinity",
                                           "density",
                                           "sigma",
                                           "specific_volume_anomaly",
                                           "sound_speed",
                                           "freezing_point",
                                           "specific_heat",
                                           "adiabatic_gradient",
                                           "oxygen_saturation",
                                           "depth",
                                           "potential_temperature",
                                           "sigma_theta",
                                           "sigma_t",
                                           "geopotential_anomaly",
                                           "n2"};
  EXPECT_EQ(rows[0], header);
  // The expected values take two passes. The first loop fills these arrays for all three samples,
  // because the geopotential anomaly and N^2 at one sample need its neighbours; the second loop
  // then compares row by row.
  double S[3], T[3], P[3], lat[3], delta[3];
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto &f = rows[i];
    ASSERT_EQ(f.size(), header.size());
    // Row 0 is the header, so row i holds sample i - 1. The fixed places 0 to 3 rest on the header
    // comparison above.
    P[i - 1] = number(f[0]), T[i - 1] = number(f[1]), lat[i - 1] = number(f[3]);
    const double C = number(f[2]);
    S[i - 1] = salinity(C, T[i - 1], P[i - 1]);
    delta[i - 1] = volumeAnomaly(S[i - 1], T[i - 1], P[i - 1]);
  }
  // The trapezoid rule from the first sample; N^2 at the middle sample from
  // its neighbours, nan at the ends.
  const double phi[3] = {0.0, seawater::geopotential_step(delta[0], P[0], delta[1], P[1]),
                         seawater::geopotential_step(delta[0], P[0], delta[1], P[1]) +
                             seawater::geopotential_step(delta[1], P[1], delta[2], P[2])};
  // Samples 0 and 2 (0 and 4000 dbar) are the pair on either side, and sample 1 lends its
  // pressure, 500, and its latitude, -45. With three samples only the middle one has a neighbour
  // on each side.
  const double n2[3] = {
      NAN, seawater::buoyancyFrequencySquared(S[0], T[0], P[0], S[2], T[2], P[2], P[1], lat[1]),
      NAN};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto &f = rows[i + 1];
    const double s = S[i], t = T[i], p = P[i];
    // Shortest round-trip output: the doubles come back bit for bit.
    const double expected[] = {s,
                               density(s, t, p),
                               densitySigma(s, t, p),
                               volumeAnomaly(s, t, p),
                               soundVelocity(s, t, p),
                               fusionTemperature(s, p),
                               specificHeat(s, t, p),
                               adiabaticTemperatureGradient(s, t, p),
                               saturationO2(s, t),
                               depth(p, lat[i]),
                               seawater::potentialTemperature(s, t, p, 0.0),
                               seawater::potentialDensity(s, t, p, 0.0) - 1000.0,
                               density(s, t, 0.0) - 1000.0,
                               phi[i],
                               n2[i]};
    // The four input columns come first, so expected[k] stands in field 4 + k: k = 0 is the
    // salinity in field 4, and k = 14 is n2 in field 18. NaN equals nothing, itself included, so
    // it is compared as text.
    for (std::size_t k = 0; k < std::size(expected); ++k) {
      if (std::isnan(expected[k]))
        EXPECT_EQ(f[4 + k], "nan") << header[4 + k] << " on row " << i + 1;
      else
        EXPECT_EQ(number(f[4 + k]), expected[k]) << header[4 + k] << " on row " << i + 1;
    }
  }
}

// The columns of each scan are worked out a block of scans at a time: over
// a cast of several blocks, the last one short, every row's values are the
// library's for that row alone, its missing values (nan, the bad value)
// and awkward waters (no conductivity, a negative pressure, a latitude
// that changes or is missing) among them.
TEST_F(Tool, ColumnsOfEachScanOverManyScansAgreeWithTheLibrary) {
  const double nan = std::nan("");
  // The lists of 7 pressures, 5 temperatures and 8 conductivities have lengths without a common
  // factor, so a combination of the three comes back only after 280 rows, more than the 150 used.
  // Changing a list's length can bring repeats and lose some of the mixtures.
  const double P[] = {0.0, 3.5, 1000.0, -2.0, 6000.0, -99.0, 250.0};
  const double T[] = {24.5, -1.8, 8.25, nan, 31.0};
  const double C[] = {54.1, 0.0, 36.2, 4.0, -99.0, 32.03, 0.0005, 62.0};
  // Indexed by i / 3 % 5, so a latitude holds for three rows or more: 30 over rows 0 to 5, -45
  // over rows 6 to 8, a missing one over rows 9 to 11. This gives runs of equal latitudes as well
  // as changes inside the cast.
  const double latitude[] = {30.0, 30.0, -45.0, nan, 89.9};
  std::string text = "pressure,temperature,conductivity,latitude\n";
  const std::size_t n = 150;
  // Seventeen significant digits are enough for any double to be read back unchanged. With fewer,
  // the tool would start from slightly different inputs than the library calls below, and the
  // exact comparison would fail.
  const auto field = [](double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
  };
  for (std::size_t i = 0; i < n; ++i)
    text += field(P[i % 7]) + "," + field(T[i % 5]) + "," + field(C[i % 8]) + "," +
            field(latitude[i / 3 % 5]) + "\n";
  const Outcome r = run("profile --bad-value -99", text);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), n + 1);
  const auto &h = rows[0];
  // Does for the expected values what --bad-value -99 asks of the tool. Only the pressures and
  // conductivities hold a -99; the other two lists have their gaps written as nan. The pressure of
  // -2 is an ordinary value and stays.
  const auto missing = [](double v) { return v == -99.0 ? std::nan("") : v; };
  for (std::size_t i = 0; i < n; ++i) {
    const double p = missing(P[i % 7]), t = T[i % 5], c = missing(C[i % 8]);
    const double lat = latitude[i / 3 % 5];
    // A missing conductivity makes the expected salinity NaN directly, without a call of the
    // library, and that NaN then goes into the calls below as S.
    const double s = std::isnan(c) ? c : salinity(c, t, p);
    // Only the columns that depend on a single scan are listed. The geopotential anomaly and n2
    // draw on neighbouring rows, so a row alone can't give their expected values.
    const std::pair<const char *, double> expected[] = {
        {"salinity", s},
        {"density", density(s, t, p)},
        {"sigma", densitySigma(s, t, p)},
        {"specific_volume_anomaly", volumeAnomaly(s, t, p)},
        {"sound_speed", soundVelocity(s, t, p)},
        {"freezing_point", fusionTemperature(s, p)},
        {"specific_heat", specificHeat(s, t, p)},
        {"adiabatic_gradient", adiabaticTemperatureGradient(s, t, p)},
        {"oxygen_saturation", saturationO2(s, t)},
        {"depth", depth(p, lat)},
        {"potential_temperature", seawater::potentialTemperature(s, t, p, 0.0)},
        {"sigma_theta", seawater::potentialDensity(s, t, p, 0.0) - 1000.0},
        {"sigma_t", density(s, t, 0.0) - 1000.0}};
    for (const auto &[name, v] : expected) {
      const std::string &f = rows[i + 1][column(h, name)];
      if (std::isnan(v))
        EXPECT_EQ(f, "nan") << name << " on row " << i + 1;
      else
        EXPECT_EQ(number(f), v) << name << " on row " << i + 1;
    }
  }
}

TEST_F(Tool, SalinityThroughConductivityAndBack) {
  // The header has mixed case and puts temperature before pressure, so the run also shows that
  // columns are found by name, whatever their case or order.
  std::string text = "Temperature,PRESSURE,conductivity\n";
  std::vector<double> given;
  // S takes 14 values, 2, 5 and so on to 41. They are whole numbers, exact in a double, so the
  // last step lands on 41 and is included. With 3 temperatures and 2 pressures that makes 84 rows.
  for (double S = 2.0; S <= 41.0; S += 3.0)
    for (double T : {-1.5, 12.0, 30.0})
      for (double P : {0.0, 3000.0}) {
        // Pushed in the order the lines are written, so given[i] belongs to output row i + 1,
        // after the header.
        given.push_back(S);
        char line[128];
        std::snprintf(line, sizeof line, "%.17g,%.17g,%.17g\n", T, P, conductivity(S, T, P));
        text += line;
      }
  // The argument - names standard input. Twelve significant digits leave an error below 1e-10 in a
  // salinity of this size, so the tolerance of 1e-4 further down measures the way through
  // conductivity and back, not the printing.
  const Outcome r = run("profile - --precision 12", text);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), given.size() + 1);
  EXPECT_EQ(rows[0][3], "salinity");
  for (std::size_t i = 0; i < given.size(); ++i)
    EXPECT_NEAR(number(rows[i + 1][3]), given[i], 1e-4) << "row " << i + 1;
  // A missing latitude is a note and not an error: the status is 0 and the other columns are
  // written. The whole of standard error is compared, so a second message would fail the test.
  EXPECT_EQ(r.err,
            "seawater: <stdin>: no latitude column and no --latitude: depth and n2 left out\n");
}

TEST_F(Tool, SalinityInputAndLatitudeOption) {
  const Outcome r = run("profile --latitude 30 --precision 10",
                        "pressure,temperature,salinity,name\n10000,25,35,deep\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 2u);
  // No salinity column added; depth and n2 present.
  EXPECT_EQ(rows[0].size(), 4u + 14u);
  // With salinity given, the derived columns start with density right after the four input
  // columns, and depth is the ninth of them, at 4 + 8 = 12. The text column name keeps its place
  // at 3.
  EXPECT_EQ(rows[0][4], "density");
  EXPECT_EQ(rows[0][12], "depth");
  EXPECT_EQ(rows[1][3], "deep");
  // These are compared as text, so the digits count too. Precision means significant digits, not
  // decimals: 1062.538172 and 62.53816982 have ten each, with six decimals in one and eight in the
  // other.
  EXPECT_EQ(rows[1][4], "1062.538172");
  EXPECT_EQ(rows[1][5], "62.53816982");
  EXPECT_EQ(rows[1][12], "9712.653072");
  // The poles are latitudes, by the option or by a column.
  for (const double lat : {90.0, -90.0}) {
    // The limits themselves must be accepted, by both ways of giving a latitude. No --precision is
    // set here, so the depth can be compared for equality with the library's.
    const std::string l = lat > 0 ? "90" : "-90";
    const Outcome o = run("profile --latitude " + l, "pressure,temperature,salinity\n1000,5,35\n");
    ASSERT_EQ(o.status, 0) << l << ": " << o.err;
    const auto orows = parse_csv(o.out);
    EXPECT_EQ(number(orows[1][column(orows[0], "depth")]), depth(1000.0, lat)) << l;
    const Outcome c =
        run("profile", "pressure,temperature,salinity,latitude\n1000,5,35," + l + "\n");
    ASSERT_EQ(c.status, 0) << l << ": " << c.err;
    const auto crows = parse_csv(c.out);
    EXPECT_EQ(number(crows[1][column(crows[0], "depth")]), depth(1000.0, lat)) << l;
  }
}

TEST_F(Tool, AcceptsBlankLinesCrlfAndByteOrderMark) {
  const std::string plain = "pressure,temperature,salinity\n0,10,35\n100,5,34\n";
  const Outcome a = run("profile --latitude 0", plain);
  const Outcome b =
      run("profile --latitude 0",
          "\xEF\xBB\xBFpressure,temperature,salinity\r\n\r\n0,10,35\r\n  \r\n100,5,34");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  // Whole outputs are compared, so a byte order mark or a carriage return kept in a name or a
  // field would show, as would a row made from the empty line or the line of blanks.
  EXPECT_EQ(a.out, b.out);
  // The last line ended by a carriage return alone: the file was cut before its \n.
  const Outcome c =
      run("profile --latitude 0", "pressure,temperature,salinity\r\n0,10,35\r\n100,5,34\r");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(a.out, c.out);
}

TEST_F(Tool, OutputFileAppearsOnlyOnSuccess) {
  const auto good = file("good.csv", "pressure,temperature,salinity\n0,10,35\n");
  const auto bad = file("bad.csv", "pressure,temperature,salinity\n0,10,35\n5,x,35\n");
  Outcome r = run("profile good.csv --output out.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Kept to compare with after the failed run: the same output name is used again, and the file
  // must still hold these bytes.
  const std::string written = slurp(dir_ / "out.csv");
  EXPECT_EQ(written.rfind("pressure,temperature,salinity,density", 0), 0u);

  r = run("profile bad.csv --output out.csv");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(slurp(dir_ / "out.csv"), written);  // the old file intact
  r = run("profile bad.csv --output new.csv");
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(dir_ / "new.csv"));
  // Looks for leftovers by name: a file called new.csv with a dot and a further ending would be
  // found here, even though new.csv itself is absent.
  for (const auto &entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find("new.csv."), std::string::npos)
        << "temporary left behind: " << entry.path();
}

TEST_F(Tool, OutputFormatFollowsTheExtension) {
  file("in.csv", "pressure,temperature,salinity\n0,10,35\n");
  // The extension decides, in either case of letters. Without one the command's own default holds,
  // CSV for profile and .cnv for process, which is why both commands appear.
  struct Case {
    const char *args, *output;
    bool cnv;
  } cases[] = {
      {"profile in.csv --output out.cnv", "out.cnv", true},
      {"profile in.csv --output OUT.CNV", "OUT.CNV", true},
      {"profile in.csv --output out.csv", "out.csv", false},
      {"profile in.csv --output out", "out", false},
      {"profile in.csv --output d.cnv/out", "d.cnv/out", false},  // a dot in a directory
      {"process in.csv --output out2.csv", "out2.csv", false},
      {"process in.csv --output out2", "out2", true},
  };
  // The directory must be there before the run that writes d.cnv/out. The only dot in that path
  // belongs to the directory, so it must not count as the file's extension.
  fs::create_directories(dir_ / "d.cnv");
  for (const Case &c : cases) {
    const Outcome r = run(std::string(c.args) + " --latitude 0");
    ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
    const std::string text = slurp(dir_ / c.output);
    // The format is told from the content, not the name: a .cnv has its *END* line, and a CSV
    // starts with the column names. Each file must pass one mark and lack the other.
    EXPECT_EQ(text.find("\n*END*\n") != std::string::npos, c.cnv) << c.args;
    EXPECT_EQ(text.rfind("pressure,temperature,salinity", 0) == 0, !c.cnv) << c.args;
  }
}

// One failing run. A null input writes no file, which the missing file case needs, while an empty
// string writes an empty file.
struct BadCase {
  const char *name;
  const char *args;  // after "profile"; input.csv holds `input`
  const char *input;
  const char *message;  // expected standard error, less the "seawater: " prefix
};

TEST_F(Tool, BadInputGivesAPositionedMessageAndStatusTwo) {
  const BadCase cases[] = {
      {"missing file", "nothere.csv", nullptr,
       "nothere.csv: cannot open: No such file or directory"},
      {"empty file", "input.csv", "", "input.csv: empty input, expected a header row"},
      {"blank file", "input.csv", "\n\n  \n", "input.csv: empty input, expected a header row"},
      {"no required columns", "input.csv", "depth,temp\n1,2\n",
       "input.csv: line 1: header needs the columns pressure, temperature and one of "
       "conductivity or salinity; found: \"depth\", \"temp\""},
      {"both", "input.csv", "pressure,temperature,salinity,conductivity\n1,2,3,4\n",
       "input.csv: line 1: both conductivity and salinity given; need exactly one of them; "
       "found: \"pressure\", \"temperature\", \"salinity\", \"conductivity\""},
      {"neither", "input.csv", "pressure,temperature\n1,2\n",
       "input.csv: line 1: header needs the columns pressure, temperature and one of "
       "conductivity or salinity; found: \"pressure\", \"temperature\""},
      {"not a number", "input.csv",
       "pressure,temperature,salinity\n0,1,35\n1,2,35\n2,3,35\n3,\"12,5x\",35\n",
       "input.csv: line 5, column temperature: \"12,5x\" is not a number; the output is "
       "incomplete: 3 rows written before it"},
      {"too few fields", "input.csv", "pressure,temperature,salinity\n0,1\n",
       "input.csv: line 2: 2 fields, the header has 3; the output is incomplete: its header "
       "written, no row"},
      {"too many fields", "input.csv", "pressure,temperature,salinity\n0,1,2,3\n",
       "input.csv: line 2: 4 fields, the header has 3; the output is incomplete: its header "
       "written, no row"},
      {"latitude outside", "input.csv", "pressure,temperature,salinity,latitude\n0,1,35,91\n",
       "input.csv: line 2, column latitude: latitude 91 is outside [-90, 90]; the output is "
       "incomplete: its header written, no row"},
      {"empty field", "input.csv", "pressure,temperature,salinity\n0,,35\n",
       "input.csv: line 2, column temperature: empty field, expected a number; the output is "
       "incomplete: its header written, no row"},
      {"out of range", "input.csv", "pressure,temperature,salinity\n1e999,1,35\n",
       "input.csv: line 2, column pressure: \"1e999\" is out of the range of a double; the output "
       "is incomplete: its header written, no row"},
      {"option latitude outside", "input.csv --latitude 95",
       "pressure,temperature,salinity\n0,1,35\n", "--latitude: 95 is outside [-90, 90]"},
      {"latitude twice", "input.csv --latitude 5",
       "pressure,temperature,salinity,latitude\n0,1,35,5\n",
       "input.csv: line 1, column latitude: the file has a latitude column and --latitude was "
       "given; use one"},
      {"unterminated quote", "input.csv", "pressure,temperature,salinity\n0,\"1,35\n",
       "input.csv: line 2: unterminated quoted field; the output is incomplete: its header "
       "written, no row"},
  };
  for (const BadCase &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.input) file("input.csv", c.input);
    const Outcome r = run(std::string("profile ") + c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("seawater: ") + c.message + "\n");
    // Header errors write nothing; a bad row leaves the rows before it,
    // the header included, on standard output.
    const std::string message = c.message;
    const std::size_t rows = parse_csv(r.out).size();
    if (message.find("line 1") != std::string::npos || message.find("line") == std::string::npos)
      EXPECT_EQ(rows, 0u);
    else
      EXPECT_EQ(rows, std::string(c.name) == "not a number" ? 4u : 1u);
    // Leaves no input behind for the next case. Removing a file that isn't there is no error, so
    // the missing file case passes through here too.
    fs::remove(dir_ / "input.csv");
  }
}

TEST_F(Tool, NumberForms) {
  // Accepted forms read as C reads them: each row equals its plain spelling.
  const Outcome odd = run("profile",
                          "pressure,temperature,salinity\n"
                          "+5,.5,35.\n"
                          "-0, 10 ,1.5e1\n"
                          "0,NaN,35\n");
  const Outcome plain = run("profile",
                            "pressure,temperature,salinity\n"
                            "5,0.5,35\n"
                            "-0.0,10,15\n"
                            "0,nan,35\n");
  ASSERT_EQ(odd.status, 0) << odd.err;
  ASSERT_EQ(plain.status, 0) << plain.err;
  const auto a = parse_csv(odd.out), b = parse_csv(plain.out);
  ASSERT_EQ(a.size(), 4u);
  ASSERT_EQ(b.size(), 4u);
  // The comparison starts at column 3, the first derived one, because the inputs before it are
  // spelled differently in the two runs. Equal text there means both spellings were read as the
  // same number.
  for (std::size_t i = 1; i < 4; ++i)
    EXPECT_EQ(std::vector<std::string>(a[i].begin() + 3, a[i].end()),
              std::vector<std::string>(b[i].begin() + 3, b[i].end()))
        << "row " << i;
  EXPECT_EQ(a[3][3], "nan");
  // The hexadecimal 0x1p3 is refused although C's strtod would take it. The unquoted 1,5 splits
  // into two fields, so its row has four against the header's three. The messages therefore differ
  // in kind, and only the line is checked.
  for (const char *bad : {"0x1p3", "1,5", "five", "--5", "+-5", "1e", "\"\"", "\"  \""}) {
    const Outcome r =
        run("profile", std::string("pressure,temperature,salinity\n0,") + bad + ",35\n");
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("line 2"), std::string::npos) << bad << ": " << r.err;
  }
}

TEST_F(Tool, AwkwardInputGivesACorrectRowOrAPositionedError) {
  // Only a header: the header comes out, no rows.
  Outcome r = run("profile", "pressure,temperature,salinity\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(parse_csv(r.out).size(), 1u);

  // A header of 10,000 columns, the required ones last.
  std::string header, row;
  for (int i = 0; i < 10000; ++i) {
    header += "c" + std::to_string(i) + ",";
    row += std::to_string(i) + ",";
  }
  r = run("profile", header + "pressure,temperature,salinity\n" + row + "0,10,35\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 2u);
  // 10,000 filler columns and the three required ones, then 12 derived: the full 15 without
  // salinity, which is given, and without depth and n2, which need a latitude.
  ASSERT_EQ(rows[1].size(), 10003u + 12u);
  EXPECT_EQ(number(rows[1][10003]), density(35, 10, 0));

  // A line of 10 MB, carried through whole.
  const std::string big(10 << 20, 'x');
  r = run("profile", "note,pressure,temperature,salinity\n" + big + ",0,10,35\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The long row must start right after the header's newline, so nothing may come before it or be
  // cut from its front.
  EXPECT_EQ(r.out.find(big + ",0,10,35,"), r.out.find('\n') + 1);

  // NUL bytes and invalid UTF-8: carried through in a text column, a
  // positioned error in a number column, escaped in the message.
  const std::string odd("a\0b\xff\xfe", 5);
  // The string is built with its length, 5, because a constructor reading up to a NUL would keep
  // only the first letter.
  r = run("profile", "note,pressure,temperature,salinity\n" + odd + ",0,10,35\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(odd + ",0,10,35,"), std::string::npos);
  r = run("profile", "pressure,temperature,salinity\n0," + odd + ",35\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "seawater: <stdin>: line 2, column temperature: \"a\\x00b\\xff\\xfe\" is not a number"
            "; the output is incomplete: its header written, no row\n");

  // A truncated last row, without its newline.
  r = run("profile", "pressure,temperature,salinity\n0,10,35\n5,10");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "seawater: <stdin>: line 3: 2 fields, the header has 3; the output is incomplete: 1 "
            "row written before it\n");

  // A field of spaces is empty, not zero.
  r = run("profile", "pressure,temperature,salinity\n0,   ,35\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "seawater: <stdin>: line 2, column temperature: empty field, expected a number"
            "; the output is incomplete: its header written, no row\n");
}

TEST_F(Tool, Eval) {
  // By hand, polynome 2 1 2 3 is 1 + 2*2 + 3*4 = 17, and polynome_neg divides by the powers
  // instead: 1 + 2/2 + 3/4 = 2.75. Without coefficients the sum is 0. Arguments such as -100 are
  // numbers, not options, and a result of nan still ends with status 0.
  struct Case {
    const char *args, *out;
  } cases[] = {
      {"density 35 25 10000", "1062.538172\n"},
      {"salinity 42.914 15 0", "34.99999992\n"},
      {"depth -100 30", "-99.34355177\n"},
      {"polynome 2 1 2 3", "17\n"},
      {"polynome_neg 2 1 2 3", "2.75\n"},
      {"polynome 2", "0\n"},
      {"soundVelocity -1 10 0", "nan\n"},
      {"--precision 17 specificHeat 0 0 0", "4217.3999999999996\n"},
  };
  for (const Case &c : cases) {
    const Outcome r = run(std::string("eval ") + c.args);
    EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
  const Outcome list = run("eval --list");
  ASSERT_EQ(list.status, 0);
  // Each line of this list is a name that must have its row. The two spaces before and the one
  // after make the match a whole name, so sal isn't found inside salinity.
  std::ifstream names(SEAWATER_EXPORTS_LIST);
  for (std::string name; std::getline(names, name);)
    EXPECT_NE(list.out.find("  " + name + " "), std::string::npos) << name;
  // Each row the call, then what it gives in what unit; the arguments'
  // units on the line below.
  const std::size_t density = list.out.find("\n  density S T P ");
  ASSERT_NE(density, std::string::npos) << list.out;
  // The match begins at the newline before the row, so the search for the row's end has to start
  // one character later or it would find that same newline.
  const std::size_t end = list.out.find('\n', density + 1);
  EXPECT_NE(list.out.substr(density, end - density).find("kg/m^3"), std::string::npos);
  EXPECT_EQ(list.out.compare(end + 1, 9, "      S: "), 0) << list.out.substr(end + 1, 40);
  EXPECT_NE(list.out.find("\n  polynome_neg x c0 c1 ... "), std::string::npos) << list.out;
  const std::size_t poly = list.out.find("  polynome x c0 c1 ... ");
  ASSERT_NE(poly, std::string::npos) << list.out;
  EXPECT_NE(list.out.substr(poly, list.out.find('\n', poly) - poly).find("c0 + c1 x + c2 x^2"),
            std::string::npos);
  const Outcome few = run("eval density 1 2");
  EXPECT_EQ(few.err, "seawater: eval density takes 3 arguments (S T P), got 2\n");
  for (const char *bad : {"density 1 2", "density 1 2 3 4", "nothing 1", "density a b c", ""}) {
    const Outcome r = run(std::string("eval ") + bad);
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.out, "") << bad;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << bad << ": " << r.err;
  }
}

TEST_F(Tool, WriteErrorIsStatusOne) {
  // Standard output on a full device: the rows cannot be written.
  std::string input = "pressure,temperature,salinity\n";
  for (int i = 0; i < 5000; ++i) input += "0,10,35\n";
  file("full.csv", input);
  // The redirection inside the script takes only the tool's standard output to the full device.
  // Its standard error still goes to the file that shell() reads back, so the message can be
  // compared.
  const Outcome r = shell("@tool@ profile full.csv > /dev/full");
  // A failed write gives status 1, apart from the 2 of bad input and wrong usage.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "seawater: <stdout>: cannot write: No space left on device; the output is "
            "incomplete\n");
}

TEST_F(Tool, UsageErrors) {
  // (eval takes none of the options about files.)
  for (const char *args :
       {"", "profile --precision 0", "profile --bogus", "frobnicate",
        "eval --jobs 2 density 35 25 0", "eval --output-dir o density 35 25 0"}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 2) << args;
    // One newline means the complaint is a single line, without the help text after it. The empty
    // entry runs the command with no arguments at all.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
  }
  const Outcome help = run("profile --help");
  EXPECT_EQ(help.status, 0);
  for (const char *column : {"density", "sigma", "depth(P, latitude)", "saturationO2(S, T)"})
    EXPECT_NE(help.out.find(column), std::string::npos) << column;
  // Salinity alone comes only from a conductivity input.
  const std::string marked = "(input has conductivity)";
  std::size_t marks = 0;
  for (std::size_t at = help.out.find(marked); at != std::string::npos;
       at = help.out.find(marked, at + 1))
    ++marks;
  EXPECT_EQ(marks, 1u);
  // Goes back from the mark to the newline before it, so the text after that is the start of the
  // marked row. Its ten characters are two blanks and the name salinity.
  const std::size_t line = help.out.rfind('\n', help.out.find(marked));
  EXPECT_EQ(help.out.compare(line + 1, 10, "  salinity"), 0);
  // Both commands name the pictures of their output.
  EXPECT_NE(help.out.find("eos80-plot"), std::string::npos);
  const Outcome process = run("process --help");
  EXPECT_EQ(process.status, 0);
  EXPECT_NE(process.out.find("eos80-plot"), std::string::npos) << process.out;
  EXPECT_NE(process.out.find("eos80.plot.steps"), std::string::npos) << process.out;
}

}  // namespace
