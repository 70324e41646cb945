// The command on the SBE 911plus: convert writes the vendor's numbers from
// its .hex and .xmlcon, profile makes a derived, binned profile of the same
// upload in one command; a bad scan leaves no output. And the .cnv writer
// putting its rows straight into the file of --output: the same bytes as on
// standard output, its header longer or shorter than the room it first
// left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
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

// Every field of the vendor's columns that convert writes, byte for byte
// (width and all), and the header lines that do not depend on the columns
// chosen: the .hex header's, interval, start time, bad flag and the sensor
// list. The vendor's conversion is read from its compressed file, unpacked
// here.
TEST_F(Tool, Convert911WritesTheVendorsNumbers) {
  const fs::path hex = vendor_file("g01mcan06c.hex");
  const fs::path xml = vendor_file("g01.xmlcon");
  const fs::path gz = vendor_file("g01mcan06c.cnv.gz");
  REQUIRE_VENDOR_FILE(hex);
  REQUIRE_VENDOR_FILE(xml);
  REQUIRE_VENDOR_FILE(gz);
  const Outcome r =
      shell("gzip -dc " + quote(gz.string()) + " > theirs.cnv && @tool@ convert " +
            quote(hex.string()) + " --xmlcon " + quote(xml.string()) + " --output ours.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "seawater: " + hex.string() +
                       ": no equation for v0 (OxygenSensor, A/D voltage 0) and v1 (OxygenSensor, "
                       "A/D voltage 1): written as their voltages\nseawater: " +
                       hex.string() +
                       ": the surface PAR word (SPAR_Sensor) is not converted: no column\n");
  const test_files::CnvText ours = test_files::split_cnv(slurp(dir_ / "ours.cnv"));
  const test_files::CnvText theirs = test_files::split_cnv(slurp(dir_ / "theirs.cnv"));
  ASSERT_EQ(theirs.rows.size(), 11646u);
  ASSERT_EQ(ours.rows.size(), theirs.rows.size());
  std::vector<std::vector<std::string>> our_cells, their_cells;
  for (const std::string &row : ours.rows) our_cells.push_back(test_files::fields(row));
  for (const std::string &row : theirs.rows) their_cells.push_back(test_files::fields(row));
  long fields = 0;
  for (std::size_t k = 0; k < theirs.names.size(); ++k) {
    const auto at = std::find(ours.names.begin(), ours.names.end(), theirs.names[k]);
    if (at == ours.names.end()) continue;
    const auto j = static_cast<std::size_t>(at - ours.names.begin());
    long differ = 0;
    for (std::size_t i = 0; i < ours.rows.size(); ++i, ++fields)
      if (our_cells[i].at(j) != their_cells[i].at(k) && differ++ < 3)
        ADD_FAILURE() << theirs.names[k] << " row " << i + 1 << ": \"" << our_cells[i][j]
                      << "\", the vendor's \"" << their_cells[i][k] << "\"";
    EXPECT_EQ(differ, 0) << theirs.names[k];
  }
  EXPECT_EQ(fields, 20 * 11646);
  // The .hex header's 26 lines as they stand.
  ASSERT_GT(ours.header.size(), 26u);
  EXPECT_EQ(std::vector<std::string>(ours.header.begin(), ours.header.begin() + 26),
            std::vector<std::string>(theirs.header.begin(), theirs.header.begin() + 26));
  const auto from = [](const std::vector<std::string> &h, const std::string &first) {
    return std::vector<std::string>(std::find(h.begin(), h.end(), first), h.end());
  };
  // From the interval to the end of the sensor list, line for line.
  const std::vector<std::string> a = from(ours.header, "# interval = seconds: 0.0416667");
  const std::vector<std::string> b = from(theirs.header, "# interval = seconds: 0.0416667");
  ASSERT_GT(b.size(), 255u);
  EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + 255),
            std::vector<std::string>(b.begin(), b.begin() + 255));
  EXPECT_EQ(b[254], "# </Sensors>");
  // nvalues padded to 50, as the vendor's.
  EXPECT_NE(std::find(ours.header.begin(), ours.header.end(),
                      "# nvalues = 11646                                 "),
            ours.header.end());
}

// The vendor's setup file run unchanged: its 29 columns in its order (the
// converted ones it lists, and those Data Conversion derives: SBE 43
// oxygen of each sensor pair, both solubilities, sva, tsa, the descent
// rate, the plume anomaly, the bottle position, the oxygen voltage), every
// field as the vendor prints it, the name and span lines as its. The one
// exception is the descent rate where a scan's pressure equals the one
// before it: the true slope is 0 and both files print the rounding noise
// of the regression's sums, which differs in its digits (the vendor's
// "0.000" or "1.0232e-12" where ours is another tiny value).
TEST_F(Tool, ConvertWithTheVendorsSetupWritesItsDerivedColumns) {
  const fs::path hex = vendor_file("g01mcan06c.hex");
  const fs::path xml = vendor_file("g01.xmlcon");
  const fs::path psa = vendor_file("DatCnv.psa");
  const fs::path gz = vendor_file("g01mcan06c.cnv.gz");
  for (const fs::path &p : {hex, xml, psa, gz}) REQUIRE_VENDOR_FILE(p);
  const Outcome r = shell("gzip -dc " + quote(gz.string()) + " > theirs.cnv && @tool@ convert " +
                          quote(hex.string()) + " --xmlcon " + quote(xml.string()) + " --psa " +
                          quote(psa.string()) + " --output ours.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  const test_files::CnvText ours = test_files::split_cnv(slurp(dir_ / "ours.cnv"));
  const test_files::CnvText theirs = test_files::split_cnv(slurp(dir_ / "theirs.cnv"));
  const auto lines = [](const std::vector<std::string> &h, const char *prefix) {
    std::vector<std::string> out;
    std::copy_if(h.begin(), h.end(), std::back_inserter(out),
                 [&](const std::string &l) { return l.rfind(prefix, 0) == 0; });
    return out;
  };
  for (const char *prefix :
       {"# nquan", "# nvalues", "# name ", "# span ", "# datcnv_skipover", "# datcnv_ox_"})
    EXPECT_EQ(lines(ours.header, prefix), lines(theirs.header, prefix)) << prefix;
  ASSERT_EQ(lines(ours.header, "# name ").size(), 30u);
  const std::vector<std::string> date = lines(ours.header, "# datcnv_date");
  ASSERT_EQ(date.size(), 1u);
  EXPECT_NE(date[0].find("[datcnv_vars = 29]"), std::string::npos) << date[0];
  ASSERT_EQ(theirs.rows.size(), 11646u);
  ASSERT_EQ(ours.rows.size(), theirs.rows.size());
  const std::size_t rate = 4, pressure = 14;
  ASSERT_EQ(theirs.names[rate], "dz/dtM");
  ASSERT_EQ(theirs.names[pressure], "prDM");
  long cells = 0, noise = 0, differ = 0;
  std::vector<std::string> previous;
  for (std::size_t i = 0; i < theirs.rows.size(); ++i) {
    const std::vector<std::string> a = test_files::fields(ours.rows[i]);
    const std::vector<std::string> b = test_files::fields(theirs.rows[i]);
    ASSERT_EQ(a.size(), b.size()) << "row " << i + 1;
    for (std::size_t k = 0; k < b.size(); ++k, ++cells) {
      if (a[k] == b[k]) continue;
      const bool still = k == rate && !previous.empty() && previous[pressure] == b[pressure];
      if (still && std::abs(std::stod(a[k])) < 1e-8 && std::abs(std::stod(b[k])) < 1e-8) {
        ++noise;
        continue;
      }
      ADD_FAILURE() << theirs.names[k] << " row " << i + 1 << ": \"" << a[k]
                    << "\", the vendor's \"" << b[k] << "\"";
      if (++differ == 10) return;
    }
    previous = b;
  }
  EXPECT_EQ(cells, 30 * 11646);
  EXPECT_LT(noise, 228);
}

// --derive=NAME,... names the vendor's columns one by one: those named, in
// that order, after the converted columns and before the flag, each field
// as in the vendor's conversion with its .psa (the secondary pair's oxygen,
// the specific volume anomaly).
TEST_F(Tool, ConvertDerivesTheVendorsColumnsByName) {
  const fs::path hex = vendor_file("g01mcan06c.hex");
  const fs::path xml = vendor_file("g01.xmlcon");
  const fs::path gz = vendor_file("g01mcan06c.cnv.gz");
  for (const fs::path &p : {hex, xml, gz}) REQUIRE_VENDOR_FILE(p);
  const Outcome r = shell("gzip -dc " + quote(gz.string()) + " > theirs.cnv && @tool@ convert " +
                          quote(hex.string()) + " --xmlcon " + quote(xml.string()) +
                          " --derive=sbeox1Mm/Kg,sva --output ours.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  const test_files::CnvText ours = test_files::split_cnv(slurp(dir_ / "ours.cnv"));
  const test_files::CnvText theirs = test_files::split_cnv(slurp(dir_ / "theirs.cnv"));
  ASSERT_GE(ours.names.size(), 3u);
  const std::size_t n = ours.names.size();
  EXPECT_EQ(std::vector<std::string>(ours.names.end() - 3, ours.names.end()),
            (std::vector<std::string>{"sbeox1Mm/Kg", "sva", "flag"}));
  ASSERT_EQ(ours.rows.size(), theirs.rows.size());
  long differ = 0;
  for (std::size_t i = 0; i < ours.rows.size(); ++i) {
    const std::vector<std::string> a = test_files::fields(ours.rows[i]);
    const std::vector<std::string> b = test_files::fields(theirs.rows[i]);
    ASSERT_EQ(a.size(), n);
    if (a[n - 3] != b[9] || a[n - 2] != b[17]) ++differ;
  }
  EXPECT_EQ(differ, 0);
}

// The second SBE 43 in each unit, from the unrounded values: the units'
// factors hold between the printed columns to their rounding, its voltage
// is its v1, and its % saturation is near that of the primary pair's
// solubility (the pairs read within a degree of each other here, but at the
// dropouts). Data Conversion's dV/dt of the first sensor over a trailing
// 1 s window (25 scans at 24 Hz) is the least-squares slope of the printed
// v0 over the same scans, to what the rounding of v0 allows (1.5e-4 V/s).
TEST_F(Tool, ConvertTheSecondOxygenSensorInEachUnit) {
  const fs::path hex = vendor_file("g01mcan06c.hex");
  const fs::path xml = vendor_file("g01.xmlcon");
  REQUIRE_VENDOR_FILE(hex);
  REQUIRE_VENDOR_FILE(xml);
  const Outcome r = run("convert " + quote(hex.string()) + " --xmlcon " + quote(xml.string()) +
                        " --derive=sbeox1ML/L,sbeox1Mg/L,sbeox1Mm/L,sbeox1PS,sbeox1V,oxsolML/L,"
                        "sbox0dV/dT --oxygen-window 1 --output ours.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  const test_files::CnvText ours = test_files::split_cnv(slurp(dir_ / "ours.cnv"));
  const auto at = [&](const char *name) { return tool_runner::column(ours.names, name); };
  const std::size_t ml = at("sbeox1ML/L"), mg = at("sbeox1Mg/L"), umol = at("sbeox1Mm/L"),
                    ps = at("sbeox1PS"), volt = at("sbeox1V"), v1 = at("v1"), v0 = at("v0"),
                    sol = at("oxsolML/L"), slope = at("sbox0dV/dT"), t0 = at("t090C"),
                    t1 = at("t190C"), c0 = at("c0S/m"), c1 = at("c1S/m");
  std::vector<std::vector<std::string>> rows;
  for (const std::string &row : ours.rows) rows.push_back(test_files::fields(row));
  ASSERT_EQ(rows.size(), 11646u);
  const auto num = [](const std::string &t) { return std::stod(t); };
  long compared = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto &w = rows[i];
    EXPECT_EQ(w[volt], w[v1]) << i;
    EXPECT_NEAR(num(w[mg]), 1.4291 * num(w[ml]), 1.3e-4) << i;
    EXPECT_NEAR(num(w[umol]), 44.66 * num(w[ml]), 2.8e-3) << i;
    if (std::abs(num(w[t0]) - num(w[t1])) < 0.2 && std::abs(num(w[c0]) - num(w[c1])) < 0.01) {
      EXPECT_NEAR(num(w[ps]), 100.0 * num(w[ml]) / num(w[sol]), 0.01 * num(w[ps])) << i;
      ++compared;
    }
    const long n = 25;
    double st = 0, sx = 0, stx = 0, stt = 0;
    for (long j = static_cast<long>(i) - n + 1; j <= static_cast<long>(i); ++j) {
      const double t = static_cast<double>(j) / 24.0, x = num(rows[j < 0 ? 0 : j][v0]);
      st += t;
      sx += x;
      stx += t * x;
      stt += t * t;
    }
    const double want = i == 0 ? 0.0 : (n * stx - st * sx) / (n * stt - st * st);
    EXPECT_NEAR(num(w[slope]), want, 1.5e-4 + 0.5e-5) << i;
    if (HasFailure()) return;
  }
  EXPECT_GT(compared, 5000);
}

// What cannot be done as the .psa asks is refused, naming the column and
// its line, and nothing is written: a column we do not compute, a descent
// rate window. The oxygen corrections it asks for are made, and recorded.
TEST_F(Tool, TheVendorsColumnsRefused) {
  const fs::path hex = vendor_file("g01mcan06c.hex");
  const fs::path xml = vendor_file("g01.xmlcon");
  const fs::path psa = vendor_file("DatCnv.psa");
  for (const fs::path &p : {hex, xml, psa}) REQUIRE_VENDOR_FILE(p);
  const std::string setup = slurp(psa);
  // The text after `after` whose first `from` becomes `to`.
  const auto changed = [&](const std::string &after, const std::string &from,
                           const std::string &to) {
    std::string t = setup;
    const std::size_t at = t.find(from, t.find(after));
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  const struct {
    std::string text, message;
  } cases[] = {
      {changed("", "Altimeter [m]", "Density [sigma-theta, Kg/m^3 ]"),
       "x.psa: line 63: \"Density [sigma-theta, Kg/m^3 ]\": not a column this conversion "
       "computes"},
      {changed("Descent Rate", "0.000000", "2.000000"),
       "x.psa: line 83: \"Descent Rate [m/s]\": a descent rate window other than 0 s is not "
       "supported"},
  };
  for (const auto &c : cases) {
    file("x.psa", c.text);
    const Outcome r = run("convert " + quote(hex.string()) + " --xmlcon " + quote(xml.string()) +
                          " --psa x.psa --output out.cnv");
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find("seawater: " + c.message + "; out.cnv not written\n"), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.cnv")) << c.message;
  }
  file("x.psa", changed("<MiscellaneousDataForCalculations", "ApplyTauCorrection value=\"0\"",
                        "ApplyTauCorrection value=\"1\""));
  const Outcome tau =
      run("convert " + quote(hex.string()) + " --xmlcon " + quote(xml.string()) + " --psa x.psa");
  EXPECT_EQ(tau.status, 0) << tau.err;
  EXPECT_NE(tau.out.find("# datcnv_ox_hysteresis_correction = no\r\n"
                         "# datcnv_ox_tau_correction = yes\r\n"),
            std::string::npos);
}

// A 911plus upload to a derived profile binned at 1 dbar, one command: the
// columns of the conversion, then seawater's, a bin a row; the header's
// NMEA latitude gives the depth.
TEST_F(Tool, Profile911OfTheRawUpload) {
  const fs::path hex = vendor_file("g01mcan06c.hex");
  const fs::path xml = vendor_file("g01.xmlcon");
  REQUIRE_VENDOR_FILE(hex);
  REQUIRE_VENDOR_FILE(xml);
  const Outcome r =
      run("profile " + quote(hex.string()) + " --xmlcon " + quote(xml.string()) + " --bin 1");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = tool_runner::parse_csv(r.out);
  ASSERT_GE(rows.size(), 10u);
  const auto &h = rows[0];
  EXPECT_EQ(h[0], "bin_pressure");
  EXPECT_EQ(h[1], "t090C");
  for (const char *c : {"prDM", "c0S/m", "altM", "par", "salinity", "sigma_theta", "depth", "n2"})
    tool_runner::column(h, c);
  // The downcast reaches 17.154 dbar: its last bin is 17.
  EXPECT_EQ(rows.back()[0], "17");
  const std::size_t s = tool_runner::column(h, "salinity");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const double v = tool_runner::number(rows[i][s]);
    EXPECT_TRUE(v > 30.0 && v < 40.0) << rows[i][s];
  }
}

// A short scan stops the run at its line, exit 2, and --output is left
// unwritten; so does a .hex of the 911plus without its .xmlcon. The last
// line cut short is an upload that ended early: the scans before it are
// converted, and standard error names it.
TEST_F(Tool, Convert911Refusals) {
  const fs::path hex = vendor_file("g01mcan06c.hex");
  const fs::path xml = vendor_file("g01.xmlcon");
  REQUIRE_VENDOR_FILE(hex);
  REQUIRE_VENDOR_FILE(xml);
  std::string text = slurp(hex);
  // The last scan cut by two digits (its line ends in CR LF).
  const std::size_t end = text.find_last_not_of("\r\n");
  ASSERT_NE(end, std::string::npos);
  text.erase(end - 1, 2);
  file("cut.hex", text);
  const Outcome cut = run("convert cut.hex --xmlcon " + quote(xml.string()) + " -o cut.cnv");
  EXPECT_EQ(cut.status, 0) << cut.err;
  EXPECT_NE(cut.err.find("seawater: cut.hex: line 11673, the last, is a scan cut short (78 of "
                         "its 80 hex digits: the upload ended in it): left out, the scans "
                         "before it converted\n"),
            std::string::npos)
      << cut.err;
  EXPECT_NE(slurp(dir_ / "cut.cnv").find("# nvalues = 11645 "), std::string::npos);
  // The same line with a scan after it is a damaged scan.
  text += text.substr(text.rfind('\n', end - 3) + 1);
  file("cut.hex", text);
  const Outcome r = run("convert cut.hex --xmlcon " + quote(xml.string()) + " -o out.cnv");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("seawater: cut.hex: line 11673: a scan of 78 characters; the scans " +
                       xml.string() +
                       " configures for the SBE 911plus are 80 hex digits (5 frequencies of 6, 8 "
                       "volts of 3, the surface PAR word of 6, the NMEA position of 14, the "
                       "pressure temperature of 3, the status of 1 and the modulo count of 2); "
                       "out.cnv not written\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "out.cnv"));
  const Outcome n = run("convert " + quote(hex.string()) + " -o out.cnv");
  EXPECT_EQ(n.status, 2);
  EXPECT_EQ(n.err, "seawater: " + hex.string() +
                       ": line 1: the SBE 911plus's .hex header has no coefficients: give its "
                       ".xmlcon with --xmlcon; out.cnv not written\n");
}

// The writer's rows go into the file of --output before its header: a
// header that ends longer than the room left for it (an unpadded nvalues
// line of more digits, a span wider than its field) or shorter (spans
// narrower than the bad value the room was measured with) moves the rows,
// over more than one chunk of the move, and the file is the one standard
// output gets.
TEST_F(Tool, CnvRowsInPlaceMoveForTheirHeader) {
  std::string longer = "pressure,temperature,salinity\n";
  for (int i = 1; i <= 60000; ++i)
    longer += std::to_string(i) + ",1" + std::to_string(i) + ".123456789012,35\n";
  file("longer.csv", longer);
  // A bad value printed wider than the values: the room measured with it
  // is too long by two a span, less the digits nvalues gains.
  std::string shorter =
      "* Sea-Bird SBE 9 Data File:\n# nquan = 3\n# nvalues = 3\n# units = specified\n"
      "# name 0 = prDM: Pressure, Digiquartz [db]\n"
      "# name 1 = t090C: Temperature [ITS-90, deg C]\n# name 2 = c0S/m: Conductivity [S/m]\n"
      "# span 0 = 1, 3\n# span 1 = 1, 3\n# span 2 = 1, 3\n# bad_flag = -1.000e-100\n"
      "# file_type = ascii\n*END*\n";
  char row[64];
  for (int i = 1; i <= 100000; ++i) {
    std::snprintf(row, sizeof row, "%11.3f%11.4f%11.6f\n", i * 0.01, 10.5, 3.5);
    shorter += row;
  }
  file("shorter.cnv", shorter);
  for (const char *input : {"longer.csv", "shorter.cnv"}) {
    SCOPED_TRACE(input);
    const Outcome f = run(std::string("process ") + input + " --output-format cnv -o out.cnv");
    ASSERT_EQ(f.status, 0) << f.err;
    const Outcome s = run(std::string("process ") + input + " --output-format cnv");
    ASSERT_EQ(s.status, 0) << s.err;
    const std::string written = slurp(dir_ / "out.cnv");
    EXPECT_TRUE(written == s.out) << written.substr(0, 600);
    EXPECT_GT(written.size(), std::size_t{1} << 20);  // the move's chunk
  }
  EXPECT_NE(slurp(dir_ / "out.cnv").find("# nvalues = 100000\n"), std::string::npos);
}

}  // namespace
