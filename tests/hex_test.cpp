// The raw .hex reader apart from the command: the vendor's SBE 19plus V2
// upload against the vendor's conversion of it, each equation on one scan
// worked by hand, an SBE 37 file of our own, the calibration sources and
// every refusal.
#include "read/hex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "check.hpp"
#include "options.hpp"
#include "read/source.hpp"
#include "seawater.h"
#include "test_files.hpp"

namespace {

namespace cast = seawater::cast;
namespace fs = std::filesystem;
using test_files::Scratch;
using test_files::vendor;

// Binary mode keeps line ends byte for byte. A file that cannot be opened gives an empty string
// and no error, so callers check that the path exists beforehand.
std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// What a reader made of a file: its header, every scan's values, and the
// error that stopped it.
struct Read {
  // Kept for its header: read() closes the underlying FILE when it returns, so the tests take
  // scans from rows and not from this.
  std::unique_ptr<cast::Source> source;
  // One entry per scan in file order, each as wide as header().columns, so rows[i][column(name)]
  // picks out a value.
  std::vector<std::vector<double>> rows;
  // Runs parallel to rows: the line of the file, counted from 1 with the header included, that
  // each scan stood on.
  std::vector<long> lines;
  // Set either by a failed open, when source is null and rows empty, or by a scan that stopped the
  // reading, when the rows before it are still here.
  std::optional<cast::Error> error;
  std::string message;  // the error as the command prints it

  // Dereferences source, so a test asserts that there is no error before it asks for the header or
  // a column.
  const cast::Header &header() const { return source->header(); }
  // A missing name fails the test without stopping it and yields index 0, which keeps the caller's
  // indexing within a non-empty row. The comparison that follows is then made against the wrong
  // column, so look at this failure first.
  std::size_t column(const std::string &name) const {
    for (std::size_t i = 0; i < header().columns.size(); ++i)
      if (header().columns[i].name == name) return i;
    ADD_FAILURE() << "no column " << name;
    return 0;
  }
};

Read read(const fs::path &path, const std::string &xmlcon = "", const char *format = nullptr) {
  Read r;
  cast::Settings settings;
  settings.get<cast::HexSettings>().xmlcon = xmlcon;
  if (format != nullptr) settings.get<cast::ReadSettings>().format = format;
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  EXPECT_TRUE(in) << path;
  if (!in) return r;
  r.source = cast::open_source(in.get(), settings, r.error);
  if (r.source) {
    const std::size_t n = r.header().columns.size();
    cast::Scan scan;
    scan.v.resize(n);
    while (r.source->next(scan)) {
      r.rows.push_back(scan.v);
      r.lines.push_back(scan.line);
    }
    r.error = r.source->error();
  }
  if (r.error) r.message = cast::format_error(path.filename().string(), *r.error);
  return r;
}

// The data rows of a .cnv, as the text of each field.
std::vector<std::vector<std::string>> cnv_fields(const std::string &text) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string &row : test_files::split_cnv(text).rows)
    rows.push_back(test_files::fields(row));
  return rows;
}

// Digits after the point of a printed value.
int decimals_of(const std::string &t) {
  // Counts characters, not digits: "20.7133" has 7 characters with the point at index 2, which
  // gives 4. An exponent would be counted too, "0.000e+00" giving 7, so the flag column is kept
  // away from here.
  const std::size_t dot = t.find('.');
  return dot == std::string::npos ? 0 : static_cast<int>(t.size() - dot - 1);
}

// ---- The vendor's upload and its conversion ----

// Every value of the vendor's .cnv from the .hex with the 9-digit
// coefficients of that .cnv's sensor list: each double rounds to the
// printed value, and the raw frequency f1 (a multiple of 1/256) prints
// with an exact tie rounded away from zero.
TEST(HexVendor, EveryValueFromTheSensorList) {
  const fs::path hex = vendor("19plus_V2.hex");
  const fs::path cnv = vendor("19plus_V2_CTD-processing_example.cnv");
  REQUIRE_VENDOR(hex);
  REQUIRE_VENDOR(cnv);
  // The converted .cnv is passed where an .xmlcon would go: its sensor list supplies the
  // coefficients and its name lines the columns, so column k here is field k of the printed rows.
  const Read r = read(hex, cnv.string());
  ASSERT_FALSE(r.error) << r.message;
  const auto printed = cnv_fields(slurp(cnv));
  // These sizes are asserted, not just expected, because the loops below index the two tables
  // together and would run past the end of the shorter one.
  ASSERT_EQ(r.rows.size(), 3069u);
  ASSERT_EQ(printed.size(), r.rows.size());
  const std::vector<std::string> names = {"tv290C", "c0S/m", "prdM",  "f0",
                                          "f1",     "f2",    "sal00", "flag"};
  ASSERT_EQ(r.header().columns.size(), names.size());
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(r.header().columns[k].name, names[k]);
  long ties = 0;
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      const std::string &t = printed[i][k];
      const double v = r.rows[i][k];
      if (names[k] == "flag") {
        // The flag is compared exactly and skips the checks below, which need plain decimal text.
        EXPECT_EQ(v, 0.0) << "row " << i + 1;
        continue;
      }
      const int d = decimals_of(t);
      // The precision the header would give a writer has to be the vendor's, column by column; the
      // tolerance below is then half a unit of that same last digit.
      EXPECT_EQ(d, r.header().columns[k].decimals) << names[k];
      const double unit = std::pow(10.0, -d);
      // Half a unit is the most that rounding can move a value, and an exact tie uses all of it.
      // The extra 1e-9 of a unit absorbs the rounding of stod and of the subtraction; without it a
      // true tie could fail.
      EXPECT_LE(std::fabs(v - std::stod(t)), unit * (0.5 + 1e-9))
          << names[k] << " row " << i + 1 << ": " << v << " printed " << t;
      if (names[k] == "f1") {
        // F = Nc/256 exactly: 1000 F = 1000 Nc/256, rounded half up.
        const auto nc = static_cast<long long>(v * 256.0);
        // Multiplying by 256 is exact in binary, so equality here proves that v really is a whole
        // number of 256ths and that the cast dropped nothing. The integer arithmetic below rests
        // on that.
        ASSERT_EQ(static_cast<double>(nc), v * 256.0);
        // Done in integers so that ties are exact. Adding 256 before dividing by 512 rounds half
        // up: Nc = 16 is 0.0625 Hz, and (16 * 1000 * 2 + 256) / 512 = 63 thousandths, printed
        // 0.063, where rounding half to even would give 0.062.
        const long long units = (nc * 1000 * 2 + 256) / 512;
        // Dropping the point turns the text into a count of thousandths, "6234.242" into 6234242,
        // to match units. This holds only while f1 prints three decimals.
        std::string digits = t;
        digits.erase(digits.find('.'), 1);
        EXPECT_EQ(std::stoll(digits), units) << "row " << i + 1 << ": " << t;
        // A remainder of 128 out of 256 is exactly half a thousandth: Nc = 16 gives 16000, which
        // is 62 * 256 + 128. The count proves that the data reach the tie rule at all.
        ties += (nc * 1000) % 256 == 128;
      }
    }
  }
  EXPECT_GT(ties, 0) << "no exact tie in f1: the rule goes untested";
}

// The .hex header's own 7-digit coefficients: every value within two
// units of the vendor's last digit, some conductivities off by one, and
// the user told why.
TEST(HexVendor, HeaderCoefficientsWithinTwoUnits) {
  const fs::path hex = vendor("19plus_V2.hex");
  const fs::path cnv = vendor("19plus_V2_CTD-processing_example.cnv");
  REQUIRE_VENDOR(hex);
  REQUIRE_VENDOR(cnv);
  // No calibration file is given, so the coefficients come from the header of the .hex, and the
  // columns are those the header leads to, not the vendor's list.
  const Read r = read(hex);
  ASSERT_FALSE(r.error) << r.message;
  // Exactly one note is wanted, so a second, unrelated warning would fail here too.
  ASSERT_EQ(r.header().notes.size(), 1u);
  EXPECT_NE(r.header().notes[0].find("7 significant digits"), std::string::npos)
      << r.header().notes[0];
  const auto printed = cnv_fields(slurp(cnv));
  ASSERT_EQ(printed.size(), r.rows.size());
  // Each name goes with its field number in the vendor's rows. Our own index is looked up by name,
  // because a conversion from the header may put volts between the pressure and f0 and shift what
  // follows. The flag is left out.
  const std::vector<std::pair<std::string, std::size_t>> pairs = {
      {"tv290C", 0}, {"c0S/m", 1}, {"prdM", 2}, {"f0", 3}, {"f1", 4}, {"f2", 5}, {"sal00", 6}};
  long conductivity_off = 0;
  for (std::size_t i = 0; i < r.rows.size(); ++i)
    for (const auto &[name, k] : pairs) {
      const std::string &t = printed[i][k];
      const int d = decimals_of(t);
      char ours[64];
      // Prints our value to as many decimals as the vendor's text has, so that the comparison is
      // between printed digits and not between a double and a rounded number.
      std::snprintf(ours, sizeof ours, "%.*f", d, r.rows[i][r.column(name)]);
      // The difference of two printed values as a whole number of last digits: 20.7134 against
      // 20.7133 is 0.0001 * 10^4, not exactly 1 in doubles, and round() makes it so.
      const double units = std::round((std::stod(ours) - std::stod(t)) * std::pow(10.0, d));
      EXPECT_LE(std::fabs(units), 2.0) << name << " row " << i + 1 << ": " << ours << " vs " << t;
      // Any difference other than zero adds one, whichever its sign.
      if (name == "c0S/m") conductivity_off += units != 0.0;
    }
  // At least one conductivity must differ, or the note about digits would warn of a loss that this
  // cast does not show. A change that made each conductivity agree would fail here and call for a
  // look at the note as well.
  EXPECT_GT(conductivity_off, 0);
}

// The header's volts come out after the pressure, numbered by their place
// among the enabled channels (0, 1, 2 and 4 here), and the values of a
// scan as N/13107.
TEST(HexVendor, VoltsAfterThePressure) {
  const fs::path hex = vendor("19plus_V2_trim.hex");
  REQUIRE_VENDOR(hex);
  const Read r = read(hex);
  ASSERT_FALSE(r.error) << r.message;
  std::vector<std::string> names;
  for (const cast::Column &c : r.header().columns) names.push_back(c.name);
  // v3 is the fourth enabled channel, external volt 4: the number in the name is the rank among
  // enabled channels, not the channel's own number.
  EXPECT_EQ(names, (std::vector<std::string>{"tv290C", "c0S/m", "prdM", "v0", "v1", "v2", "v3",
                                             "f0", "f1", "f2", "sal00", "flag"}));
  ASSERT_EQ(r.rows.size(), 2u);
  // 04ECEE 0A4E57 082423 5091 061C 3C39 0A9A AE14
  EXPECT_EQ(r.rows[0][3], 0x061C / 13107.0);
  // After the three 6-digit words and the 4-digit pressure temperature come the volts, 4 digits
  // each. 0x3C39 is 15417, and 15417/13107 is about 1.176 V. Exact equality is fair because a
  // single division gives the same double on both sides.
  EXPECT_EQ(r.rows[0][4], 0x3C39 / 13107.0);
  EXPECT_EQ(r.rows[0][5], 0x0A9A / 13107.0);
  // The word of external volt 4 in the column named v3: 0xAE14 is 44564, about 3.400 V. A mix-up
  // of rank and channel number would show here.
  EXPECT_EQ(r.rows[0][6], 0xAE14 / 13107.0);
  // f0 and f2 are the raw counts as they stand, 0x04ECEE being 322798; only f1, the conductivity
  // frequency, is divided by 256.
  EXPECT_EQ(r.rows[0][7], 0x04ECEE);
  EXPECT_EQ(r.rows[0][8], 0x0A4E57 / 256.0);
  EXPECT_EQ(r.rows[0][9], 0x082423);
  EXPECT_EQ(r.header().start_time, "2016-12-10T06:16:51");
  EXPECT_EQ(r.header().interval, "seconds: 0.25");
  // Counted from the first line of the file, header included, so these are the numbers an error
  // message would quote.
  EXPECT_EQ(r.lines, (std::vector<long>{71, 72}));
}

// ---- A 19plus V2 file of our own ----

// Coefficients near a real instrument's, rounded; one enabled volt.
std::string header_19plus(const std::string &replace_from = "",
                          const std::string &replace_to = "") {
  // The header is 44 lines long with *END* as the last, and other tests quote positions in it: TA1
  // on 17, mode on 8, the output format on 14. Adding or removing a line here moves those numbers,
  // kFirstScan19 and the expected messages. External volt 0 is the only channel enabled, which
  // fixes a scan at 26 digits.
  std::string h =
      "* Sea-Bird SBE19plus Data File:\n"
      "* FileName = C:\\test\\cast.hex\n"
      "* Software Version 1.59\n"
      "* System UpLoad Time = Jan 05 2021 10:00:00\n"
      "* ds\n"
      "* SBE 19plus V 2.5.2  SERIAL NO. 1234    05 Jan 2021 09:00:00\n"
      "* number of scans to average = 1\n"
      "* mode = profile, minimum cond freq = 3000, pump delay = 60 sec\n"
      "* pressure sensor = strain gauge, range = 508.0\n"
      "* SBE 38 = no, WETLABS = no, OPTODE = no, SBE63 = no, Gas Tension Device = no\n"
      "* Ext Volt 0 = yes, Ext Volt 1 = no\n"
      "* Ext Volt 2 = no, Ext Volt 3 = no\n"
      "* Ext Volt 4 = no, Ext Volt 5 = no\n"
      "* output format = raw HEX\n"
      "* temperature:  01-Jan-21\n"
      "*     TA0 = 1.280000e-03\n"
      "*     TA1 = 2.580000e-04\n"
      "*     TA2 = -1.400000e-08\n"
      "*     TA3 = 1.390000e-07\n"
      "*     TOFFSET = 0.000000e+00\n"
      "* conductivity:  01-Jan-21\n"
      "*     G = -1.020000e+00\n"
      "*     H = 1.490000e-01\n"
      "*     I = -5.600000e-04\n"
      "*     J = 6.500000e-05\n"
      "*     CPCOR = -9.570000e-08\n"
      "*     CTCOR = 3.250000e-06\n"
      "*     CSLOPE = 1.000000e+00\n"
      "* pressure S/N = 1, range = 508 psia:  01-Jan-21\n"
      "*     PA0 = 6.500000e-02\n"
      "*     PA1 = 1.544000e-03\n"
      "*     PA2 = 6.100000e-12\n"
      "*     PTCA0 = 5.241000e+05\n"
      "*     PTCA1 = 5.470000e+00\n"
      "*     PTCA2 = -1.530000e-01\n"
      "*     PTCB0 = 2.590000e+01\n"
      "*     PTCB1 = 7.750000e-04\n"
      "*     PTCB2 = 0.000000e+00\n"
      "*     PTEMPA0 = -6.290000e+01\n"
      "*     PTEMPA1 = 5.416000e+01\n"
      "*     PTEMPA2 = -2.960000e-01\n"
      "*     POFFSET = 0.000000e+00\n"
      "* cast   1 05 Jan 2021 09:30:00 samples 1 to 2, avg = 1, stop = mag switch\n"
      "*END*\n";
  // Only the first occurrence is replaced, so the text searched for must be long enough to hit the
  // intended line. An empty one leaves the header as it is.
  if (!replace_from.empty()) {
    const std::size_t at = h.find(replace_from);
    // A search text that no longer matches fails the test here instead of quietly handing back an
    // unchanged header. The check below is still needed, because EXPECT_NE goes on and replace()
    // at npos would throw.
    EXPECT_NE(at, std::string::npos) << replace_from;
    if (at != std::string::npos) h.replace(at, replace_from.size(), replace_to);
  }
  return h;
}
// Line 45 and 46: Nt 04ECEE, Nc 185A3E, Np 0A0000, Ntc 5091, volt 0 3333.
const char *kScans19 = "04ECEE185A3E0A000050913333\n04ECEE185A3E0A000050913333\n";
// One past the 44 lines that header_19plus() builds, counted from 1.
constexpr long kFirstScan19 = 45;

// Each equation of PROCESSING.md on the scan above, worked in 40-digit
// decimal arithmetic:
//   thermistor: MV = (322798 - 524288)/1.6e7 = -0.012593125;
//     R = (MV 2.9e9 + 1.024e8)/(2.048e4 - MV 2e5) = 2864.516356956122;
//     L = ln R = 7.960154804063128; T90 = 1/(TA0 + TA1 L + TA2 L^2 +
//     TA3 L^3) - 273.15 = 20.71330477918865 degC;
//   pressure: Vtc = 20625/13107 = 1.573586633096818;
//     y = PTEMPA0 + PTEMPA1 Vtc + PTEMPA2 Vtc^2 = 21.59250428053284;
//     x = 655360 - PTCA0 - PTCA1 y - PTCA2 y^2 = 131213.2231464745;
//     n = x PTCB0/(PTCB0 + PTCB1 y + PTCB2 y^2) = 131128.5000059070;
//     P = PA0 + PA1 n + PA2 n^2 = 202.6322915785545 psia;
//     p = (P - 14.7) 0.6894759 = 129.5747858751863 dbar;
//   conductivity: F = 1595966/256 = 6234.2421875 Hz, f = F/1000;
//     C = (G + H f^2 + I f^3 + J f^4)/(1 + CTcor T90 + CPcor p)
//       = 4.733239037506202 S/m;
//   volt 0: 13107/13107 = 1.
TEST(Hex19plusV2, EachEquationOnOneScanByHand) {
  Scratch dir;
  const Read r = read(dir.file("cast.hex", header_19plus() + kScans19));
  ASSERT_FALSE(r.error) << r.message;
  ASSERT_EQ(r.rows.size(), 2u);
  // The two scans of the fixture are the same digits, so one row is enough for the arithmetic.
  const auto &v = r.rows[0];
  const double T = 20.71330477918865, p = 129.5747858751863, C = 4.733239037506202;
  EXPECT_TRUE(check::close(v[r.column("tv290C")], T, 1e-14));
  EXPECT_TRUE(check::close(v[r.column("prdM")], p, 1e-14));
  EXPECT_TRUE(check::close(v[r.column("c0S/m")], C, 1e-14));
  // The volt, the raw words and the flag are compared exactly: they are whole numbers or quotients
  // that a double holds without error, unlike the results of the equations above.
  EXPECT_EQ(v[r.column("v0")], 1.0);
  EXPECT_EQ(v[r.column("f0")], 322798.0);
  EXPECT_EQ(v[r.column("f1")], 6234.2421875);
  EXPECT_EQ(v[r.column("f2")], 655360.0);
  EXPECT_EQ(v[r.column("flag")], 0.0);
  // The library's PSS-78 salinity of the same scan: C in mS/cm, T68.
  EXPECT_TRUE(check::close(v[r.column("sal00")], salinity(10.0 * C, 1.00024 * T, p), 1e-13));
  EXPECT_EQ(r.lines[0], kFirstScan19);
  EXPECT_EQ(r.header().format, "hex");
  // The time is that of the cast line, 09:30. The header also carries an upload time of 10:00 and
  // an instrument clock of 09:00, and taking either would fail here.
  EXPECT_EQ(r.header().start_time, "2021-01-05T09:30:00");
  // Asserted because the next line dereferences it.
  ASSERT_TRUE(r.header().bad_flag);
  EXPECT_EQ(*r.header().bad_flag, -9.99e-29);
}

// The header's offsets and slope, after each equation: T90 + TOFFSET goes
// into the conductivity, p + POFFSET too, and C = C' CSLOPE:
// T90 = 20.72330477918865, p = 130.0747858751863, C = 4.734185757979464.
TEST(Hex19plusV2, OffsetsAndSlopeAfterEachEquation) {
  Scratch dir;
  std::string h = header_19plus("TOFFSET = 0.000000e+00", "TOFFSET = 1.000000e-02");
  // 22 is the length of the text found, and 21 that of the CSLOPE line below. Each replacement is
  // as long as what it replaces, so no line moves.
  h.replace(h.find("POFFSET = 0.000000e+00"), 22, "POFFSET = 5.000000e-01");
  h.replace(h.find("CSLOPE = 1.000000e+00"), 21, "CSLOPE = 1.000200e+00");
  const Read r = read(dir.file("cast.hex", h + kScans19));
  ASSERT_FALSE(r.error) << r.message;
  const auto &v = r.rows[0];
  EXPECT_TRUE(check::close(v[r.column("tv290C")], 20.72330477918865, 1e-14));
  EXPECT_TRUE(check::close(v[r.column("prdM")], 130.0747858751863, 1e-14));
  // Pins the order of the steps. The slope alone would give 4.733239037506202 * 1.0002 =
  // 4.7341856853; the other 7.3e-8 comes from the offsets inside the divisor, which they change by
  // 3.25e-6 * 0.01 - 9.57e-8 * 0.5 = -1.535e-8. Adding the offsets only after the conductivity
  // would miss it.
  EXPECT_TRUE(check::close(v[r.column("c0S/m")], 4.734185757979464, 1e-14));
}

// Lower-case digits, CRLF line ends, trailing blanks, blank lines between
// scans and a header line with no space after its '*' read the same.
TEST(Hex19plusV2, LineFormsReadTheSame) {
  Scratch dir;
  const Read plain = read(dir.file("a.hex", header_19plus() + kScans19));
  std::string crlf = header_19plus();
  // The step of 2 passes over the "\r\n" just written; a step of 1 would find the same "\n" again
  // and the loop would not end.
  for (std::size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2)
    crlf.replace(at, 1, "\r\n");
  // The 12 characters are the star, five blanks, the name and " = ". The result is a coefficient
  // line whose name follows its star directly.
  crlf.replace(crlf.find("*     TA3 = "), 12, "*TA3 = ");
  // The first scan is in lower case with two trailing blanks, then comes a blank line, and the
  // last scan ends the file with no line end at all.
  crlf += "04ecee185a3e0a000050913333  \r\n\r\n04ECEE185A3E0A000050913333";
  const Read other = read(dir.file("b.hex", crlf));
  ASSERT_FALSE(other.error) << other.message;
  EXPECT_EQ(other.rows, plain.rows);
  EXPECT_EQ(other.lines, (std::vector<long>{45, 47}));
}

// A second pass (a survey) reads the same scans.
TEST(Hex19plusV2, RewindReadsTheSameScans) {
  Scratch dir;
  // The third scan differs from the two equal ones before it, so a second pass that started at the
  // wrong place or stopped early would not compare equal.
  const fs::path path =
      dir.file("cast.hex", header_19plus() + kScans19 + "04ECF80A4E4C08242250920620\n");
  cast::Settings settings;
  // Opened here and not through read(), which closes the file on return; it has to stay open
  // across both passes.
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  std::optional<cast::Error> error;
  auto source = cast::open_source(in.get(), settings, error);
  ASSERT_TRUE(source);
  cast::Scan scan;
  scan.v.resize(source->header().columns.size());
  std::vector<std::vector<double>> first, second;
  while (source->next(scan)) first.push_back(scan.v);
  // A false from next() may mean an error as well as the end, so this comes before the rewind.
  // Otherwise two passes that broke off at the same scan would look like a success.
  ASSERT_FALSE(source->error());
  ASSERT_TRUE(source->rewind());
  while (source->next(scan)) second.push_back(scan.v);
  EXPECT_EQ(first.size(), 3u);
  // Compares each value of each scan exactly: the same digits through the same arithmetic must
  // give the same doubles.
  EXPECT_EQ(first, second);
}

// The header the reader gives a writer: the .hex lines, then the vendor's
// Data Conversion lines in its order.
TEST(Hex19plusV2, HeaderLinesInTheVendorsOrder) {
  Scratch dir;
  const Read r = read(dir.file("cast.hex", header_19plus() + kScans19));
  ASSERT_FALSE(r.error) << r.message;
  const auto &lines = r.header().lines;
  // Guards the fixed indices below. The .hex contributes 43 lines, its header without *END*, and
  // the conversion's own lines must follow them.
  ASSERT_GT(lines.size(), 44u);
  EXPECT_EQ(lines[0], "* Sea-Bird SBE19plus Data File:");
  EXPECT_EQ(lines[42],
            "* cast   1 05 Jan 2021 09:30:00 samples 1 to 2, avg = 1, stop = mag switch");
  // Nine columns are tv290C, c0S/m, prdM, v0, f0, f1, f2, sal00 and flag. The sensor list has
  // three entries, as the enabled volt brings no sensor of its own. Coefficients keep the header's
  // 7-digit text under the list's names: TA2 becomes A2 and CPCOR becomes CPcor.
  const std::vector<std::string> wanted = {
      "# nquan = 9",
      "# units = specified",
      "# name 0 = tv290C: Temperature [ITS-90, deg C]",
      "# name 3 = v0: Voltage 0",
      "# name 8 = flag:  0.000e+00",
      "# interval = seconds: 0.25",
      "# start_time = Jan 05 2021 09:30:00 [Instrument's time stamp, header]",
      "# bad_flag = -9.990e-29",
      "# <Sensors count=\"3\" >",
      "#   <sensor Channel=\"1\" >",
      "#     <!-- Count, Temperature -->",
      "#     <TemperatureSensor SensorID=\"58\" >",
      "#       <A2>-1.400000e-08</A2>",
      "#       <CPcor>-9.570000e-08</CPcor>",
      "#       <PTEMPA1>5.416000e+01</PTEMPA1>",
      "# </Sensors>",
      "# file_type = ascii"};
  // Starts just past the 43 lines copied from the .hex, so a match must come from the lines the
  // conversion adds.
  std::size_t at = 43;
  for (const std::string &w : wanted) {
    // Each search starts at the previous match, so the wanted lines must appear in this order
    // while others may lie between them. The start is not moved past the match, so the same text
    // listed twice in a row would be satisfied by one line.
    const auto found = std::find(lines.begin() + static_cast<long>(at), lines.end(), w);
    ASSERT_NE(found, lines.end()) << "no line, or out of order: " << w;
    at = static_cast<std::size_t>(found - lines.begin());
  }
  EXPECT_EQ(lines.back(), "# file_type = ascii");
  ASSERT_TRUE(r.header().module);
  EXPECT_EQ(r.header().module->name, "datcnv");
  // One less than nquan: the flag is a column but is not counted among the converted variables.
  EXPECT_EQ(r.header().module->date_note, " [datcnv_vars = 8]");
}

// ---- An SBE 37 MicroCAT file of our own ----

std::string sbe37(const std::string &replace_from = "", const std::string &replace_to = "") {
  std::string h =
      "* Sea-Bird SBE37 Data File:\n"
      "* FileName = C:\\test\\mooring.hex\n"
      "* Software version 2.8.0\n"
      "* Temperature SN = 03712345\n"
      "* System UpLoad Time = Mar 02 2021 12:00:00\n"
      "* <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "* <CalibrationCoefficients DeviceType='SBE37SM-RS232' SerialNumber='03712345'>\n"
      "* <Calibration format='TEMP1' id='Temperature'>\n"
      "*    <SerialNum>03712345</SerialNum>\n"
      "*    <CalDate>01-Jan-21</CalDate>\n"
      "*    <A0>3.500000e-04</A0>\n"
      "*    <A1>2.400000e-04</A1>\n"
      "*    <A2>4.000000e-08</A2>\n"
      "*    <A3>1.000000e-09</A3>\n"
      "* </Calibration>\n"
      "* <Calibration format='WBCOND0' id='Conductivity'>\n"
      "*    <G>-9.900000e-01</G>\n"
      "*    <H>1.500000e-01</H>\n"
      "*    <I>-4.000000e-04</I>\n"
      "*    <J>5.000000e-05</J>\n"
      "*    <PCOR>-9.570000e-08</PCOR>\n"
      "*    <TCOR>3.250000e-06</TCOR>\n"
      "*    <WBOTC>1.500000e-06</WBOTC>\n"
      "* </Calibration>\n"
      "* <Calibration format='STRAIN0' id='Pressure'>\n"
      "*    <PA0>6.500000e-02</PA0>\n"
      "*    <PA1>1.544000e-03</PA1>\n"
      "*    <PA2>6.100000e-12</PA2>\n"
      "*    <PTCA0>5.241000e+05</PTCA0>\n"
      "*    <PTCA1>5.470000e+00</PTCA1>\n"
      "*    <PTCA2>-1.530000e-01</PTCA2>\n"
      "*    <PTCB0>2.590000e+01</PTCB0>\n"
      "*    <PTCB1>7.750000e-04</PTCB1>\n"
      "*    <PTCB2>0.000000e+00</PTCB2>\n"
      "*    <PTEMPA0>-6.000000e+01</PTEMPA0>\n"
      "*    <PTEMPA1>4.000000e-02</PTEMPA1>\n"
      "*    <PTEMPA2>0.000000e+00</PTEMPA2>\n"
      "* </Calibration>\n"
      "* </CalibrationCoefficients>\n"
      "* sample interval = 300 seconds\n"
      "* output format = raw HEX\n"
      "*END*\n"
      // T 07A120, Nc 16A800, P 083000, Ptc 07D0, 2021-03-01 00:00:00.
      "07A12016A80008300007D027CEEB00\n"
      // T 07A000, Nc 16B000, P 0A0000, Ptc 07D5, 300 s later.
      "07A00016B0000A000007D527CEEC2C\n";
  // Works as in header_19plus(): the first match only, and a text that is not found fails the
  // test.
  if (!replace_from.empty()) {
    const std::size_t at = h.find(replace_from);
    EXPECT_NE(at, std::string::npos) << replace_from;
    if (at != std::string::npos) h.replace(at, replace_from.size(), replace_to);
  }
  return h;
}

// The fixture's two scans, 300 s apart: T90, C and p to the digits given,
// the library's salinity of them, no flag.
struct Sbe37Scan {
  double T, C, p;
};
void expect_scans(const Read &r, const std::vector<Sbe37Scan> &expected) {
  ASSERT_EQ(r.rows.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto &v = r.rows[i];
    const Sbe37Scan &e = expected[i];
    EXPECT_TRUE(check::close(v[0], e.T, 1e-14)) << i;
    EXPECT_TRUE(check::close(v[1], e.C, 1e-14)) << i;
    EXPECT_TRUE(check::close(v[2], e.p, 1e-14)) << i;
    EXPECT_EQ(v[3], 300.0 * static_cast<double>(i));
    EXPECT_TRUE(check::close(v[4], salinity(10.0 * e.C, 1.00024 * e.T, e.p), 1e-13)) << i;
    EXPECT_EQ(v[5], 0.0);
  }
}

// The SBE 37's own equations, worked in 40-digit decimal arithmetic:
// L = ln(counts) (no bridge); y from the compensation counts themselves
// (PTEMPA0 + PTEMPA1 2000 = 20); F = Nc/256 sqrt(1 + WBOTC T90).
//   scan 1: L = 13.12236337740433, T90 = 11.87089572256409,
//     p = 3.132280470232619, F = 5800.051638166522, C = 4.034473019076688;
//   scan 2: T90 = 11.88220291090574, y = 20.2, p = 129.5792341914738,
//     C = 4.048440698016947.
TEST(HexSbe37, FixtureByHand) {
  Scratch dir;
  const Read r = read(dir.file("mooring.hex", sbe37()));
  ASSERT_FALSE(r.error) << r.message;
  std::vector<std::string> names;
  for (const cast::Column &c : r.header().columns) names.push_back(c.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"tv290C", "cond0S/m", "prdM", "timeS", "sal00", "flag"}));
  expect_scans(r, {{11.87089572256409, 4.034473019076688, 3.132280470232619},
                   {11.88220291090574, 4.048440698016947, 129.5792341914738}});
  EXPECT_EQ(r.header().interval, "seconds: 300");
  EXPECT_EQ(r.header().start_time, "2021-03-01T00:00:00");
  const auto &lines = r.header().lines;
  for (const char *name :
       {"# name 0 = tv290C: Temperature [ITS-90, deg C]", "# name 1 = cond0S/m: Conductivity [S/m]",
        "# name 2 = prdM: Pressure, Strain Gauge [db]", "# name 3 = timeS: Time, Elapsed [seconds]",
        "# name 4 = sal00: Salinity, Practical [PSU]"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), name), lines.end()) << name;
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "# start_time = Mar 01 2021 00:00:00 [Instrument's time stamp, first data "
                      "scan]"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "# interval = seconds: 300"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "#       <WBOTC>1.500000e-06</WBOTC>"),
            lines.end());
}

// The conductivity's slope and offset, after its equation (a drift
// correction): C = 1.002 C' + 0.0003, the temperature and pressure as they
// were: C = 4.042841965114841, 4.056837579412981 S/m.
TEST(HexSbe37, ConductivitySlopeAndOffsetAfterItsEquation) {
  Scratch dir;
  const Read r = read(dir.file("mooring.hex", sbe37("*    <WBOTC>1.500000e-06</WBOTC>\n",
                                                    "*    <WBOTC>1.500000e-06</WBOTC>\n"
                                                    "*    <SLOPE>1.002000e+00</SLOPE>\n"
                                                    "*    <OFFSET>3.000000e-04</OFFSET>\n")));
  ASSERT_FALSE(r.error) << r.message;
  expect_scans(r, {{11.87089572256409, 4.042841965114841, 3.132280470232619},
                   {11.88220291090574, 4.056837579412981, 129.5792341914738}});
}

// The temperature's slope and offset, after its equation: T = 1.001 T' -
// 0.002 of the scans' T90 above, 11.88076661828665 and 11.89208511381665;
// the pressure, of its own compensation counts, as it was.
TEST(HexSbe37, TemperatureSlopeAndOffsetAfterItsEquation) {
  Scratch dir;
  const Read r = read(dir.file("mooring.hex", sbe37("*    <A3>1.000000e-09</A3>\n",
                                                    "*    <A3>1.000000e-09</A3>\n"
                                                    "*    <SLOPE>1.001000e+00</SLOPE>\n"
                                                    "*    <OFFSET>-2.000000e-03</OFFSET>\n")));
  ASSERT_FALSE(r.error) << r.message;
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_TRUE(check::close(r.rows[0][0], 11.88076661828665, 1e-14)) << r.rows[0][0];
  EXPECT_TRUE(check::close(r.rows[1][0], 11.89208511381665, 1e-14)) << r.rows[1][0];
  EXPECT_TRUE(check::close(r.rows[0][2], 3.132280470232619, 1e-14));
  EXPECT_TRUE(check::close(r.rows[1][2], 129.5792341914738, 1e-14));
}

// ---- Calibration sources ----

// An .xmlcon of the 19plus V2 above: the same coefficients in the vendor's
// 9-digit form, a voltage sensor, comments, channels written out of order.
const char *kXmlcon =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SBE_InstrumentConfiguration SB_ConfigCTD_FileVersion=\"7.26.7.0\" >\n"
    "  <Instrument Type=\"37\" >\n"
    "    <Name>SBE 19plus V2 Seacat CTD</Name>\n"
    "    <ScansToAverage>1</ScansToAverage>\n"
    "    <SensorArray Size=\"4\" >\n"
    "      <Sensor index=\"1\" SensorID=\"3\" >\n"
    "        <ConductivitySensor SensorID=\"3\" >\n"
    "          <UseG_J>1</UseG_J>\n"
    "          <Coefficients equation=\"0\" >\n"
    "            <A>0.00000000e+000</A>\n"
    "            <CPcor>-1.00000000e-008</CPcor>\n"
    "          </Coefficients>\n"
    "          <Coefficients equation=\"1\" >\n"
    "            <G>-1.02000000e+000</G>\n"
    "            <H>1.49000000e-001</H>\n"
    "            <I>-5.60000000e-004</I>\n"
    "            <J>6.50000000e-005</J>\n"
    "            <CPcor>-9.57000000e-008</CPcor>\n"
    "            <CTcor>3.2500e-006</CTcor>\n"
    "          </Coefficients>\n"
    "          <Slope>1.00000000</Slope>\n"
    "          <Offset>0.00000</Offset>\n"
    "        </ConductivitySensor>\n"
    "      </Sensor>\n"
    "      <Sensor index=\"0\" SensorID=\"58\" >\n"
    "        <TemperatureSensor SensorID=\"58\" >\n"
    "          <!-- a comment -->\n"
    "          <A0>1.28000000e-003</A0>\n"
    "          <A1>2.58000000e-004</A1>\n"
    "          <A2>-1.40000000e-008</A2>\n"
    "          <A3>1.39000000e-007</A3>\n"
    "          <Slope>1.00000000</Slope>\n"
    "          <Offset>0.0000</Offset>\n"
    "        </TemperatureSensor>\n"
    "      </Sensor>\n"
    "      <Sensor index=\"2\" SensorID=\"46\" >\n"
    "        <PressureSensor SensorID=\"46\" >\n"
    "          <PA0>6.50000000e-002</PA0>\n"
    "          <PA1>1.54400000e-003</PA1>\n"
    "          <PA2>6.10000000e-012</PA2>\n"
    "          <PTEMPA0>-6.29000000e+001</PTEMPA0>\n"
    "          <PTEMPA1>5.41600000e+001</PTEMPA1>\n"
    "          <PTEMPA2>-2.96000000e-001</PTEMPA2>\n"
    "          <PTCA0>5.24100000e+005</PTCA0>\n"
    "          <PTCA1>5.47000000e+000</PTCA1>\n"
    "          <PTCA2>-1.53000000e-001</PTCA2>\n"
    "          <PTCB0>2.59000000e+001</PTCB0>\n"
    "          <PTCB1>7.75000000e-004</PTCB1>\n"
    "          <PTCB2>0.00000000e+000</PTCB2>\n"
    "          <Offset>0.000000</Offset>\n"
    "        </PressureSensor>\n"
    "      </Sensor>\n"
    "      <Sensor index=\"3\" SensorID=\"20\" >\n"
    "        <FluoroWetlabECO_AFL_FL_Sensor SensorID=\"20\" >\n"
    "          <ScaleFactor>1.00000000e+001</ScaleFactor>\n"
    "        </FluoroWetlabECO_AFL_FL_Sensor>\n"
    "      </Sensor>\n"
    "      <Sensor index=\"4\" SensorID=\"61\" >\n"
    "        <UserPolynomialSensor SensorID=\"61\" />\n"
    "      </Sensor>\n"
    "    </SensorArray>\n"
    "  </Instrument>\n"
    "</SBE_InstrumentConfiguration>\n";

// The same numbers from the .xmlcon and from the header give the same
// doubles; the sensor list is the .xmlcon's in channel order, in the
// vendor's comment form; no note of digits.
TEST(HexCalibration, XmlconGivesTheHeadersDoubles) {
  Scratch dir;
  const fs::path hex = dir.file("cast.hex", header_19plus() + kScans19);
  const Read header = read(hex);
  // The same .hex is read again with the calibration file added, so any difference in the rows can
  // come only from where the coefficients were taken.
  const Read xml = read(hex, dir.file("cast.xmlcon", kXmlcon).string());
  ASSERT_FALSE(xml.error) << xml.message;
  // Exact equality holds because 1.28000000e-003 and 1.280000e-03 parse to the same double. Equal
  // rows also mean equal widths: the second voltage sensor of the .xmlcon adds no column, since
  // the scans carry one volt.
  EXPECT_EQ(xml.rows, header.rows);
  EXPECT_TRUE(xml.header().notes.empty());
  const auto &lines = xml.header().lines;
  // The count is of the Sensor elements present, five, not the Size="4" written on their array. A
  // channel is the index plus one, so temperature, index 0 but written second, comes out first,
  // and index 3 is channel 4, A/D voltage 0. Of the two conductivity blocks, G stands in the one
  // marked equation 1.
  const std::vector<std::string> wanted = {
      "# <Sensors count=\"5\" >",
      "#   <sensor Channel=\"1\" >",
      "#     <!-- Count, Temperature -->",
      "#     <TemperatureSensor SensorID=\"58\" >",
      "#       <!-- a comment -->",
      "#       <A0>1.28000000e-003</A0>",
      "#     </TemperatureSensor>",
      "#   <sensor Channel=\"2\" >",
      "#     <!-- Frequency 0, Conductivity -->",
      "#         <G>-1.02000000e+000</G>",
      "#   <sensor Channel=\"4\" >",
      "#     <!-- A/D voltage 0, FluoroWetlabECO_AFL_FL_Sensor -->",
      "#   <sensor Channel=\"5\" >",
      "#     <!-- A/D voltage 1, UserPolynomialSensor -->",
      "#     <UserPolynomialSensor SensorID=\"61\" />",
      "#   </sensor>",
      "# </Sensors>"};
  std::size_t at = 0;
  for (const std::string &w : wanted) {
    // Searching on from the last match makes the order of the channels part of the test, not just
    // their presence.
    const auto found = std::find(lines.begin() + static_cast<long>(at), lines.end(), w);
    ASSERT_NE(found, lines.end()) << "no line, or out of order: " << w;
    at = static_cast<std::size_t>(found - lines.begin());
  }
  // An empty-element sensor is its one line.
  const auto empty =
      std::find(lines.begin(), lines.end(), "#     <UserPolynomialSensor SensorID=\"61\" />");
  ASSERT_NE(empty, lines.end());
  EXPECT_EQ(*(empty + 1), "#   </sensor>");
}

// The serial numbers the header states (Temperature SN, Conductivity SN,
// pressure S/N) against the <SerialNumber> of the calibration's sensors:
// equal as words, any case, leading zeros aside; a serial of several words
// or none states nothing; a strain gauge configured under the instrument's
// own number (SERIAL NO. 1234) matches. Any other is refused, naming both
// sides, unless --force-calibration, which the header's datcnv lines then
// record.
TEST(HexSerials, AnotherInstrumentsCalibrationIsRefused) {
  Scratch dir;
  const fs::path hex =
      dir.file("cast.hex",
               header_19plus("* ds\n", "* Temperature SN = 0123\n* Conductivity SN = AB7\n* ds\n") +
                   kScans19);
  // The .xmlcon with a <SerialNumber> first in each sensor, and the line of each.
  struct Serials {
    const char *t, *c, *p;
  };
  long lines[3] = {};
  const auto xmlcon = [&](const Serials &s) {
    std::string x = kXmlcon;
    const char *starts[3] = {"<TemperatureSensor SensorID=\"58\" >\n",
                             "<ConductivitySensor SensorID=\"3\" >\n",
                             "<PressureSensor SensorID=\"46\" >\n"};
    const char *serials[3] = {s.t, s.c, s.p};
    for (int k = 0; k < 3; ++k) {
      const std::size_t at = x.find(starts[k]) + std::strlen(starts[k]);
      x.insert(at, std::string("<SerialNumber>") + serials[k] + "</SerialNumber>\n");
    }
    for (int k = 0; k < 3; ++k) {
      const std::size_t at = x.find(std::string("<SerialNumber>") + serials[k] + "<");
      lines[k] =
          1 + static_cast<long>(std::count(x.begin(), x.begin() + static_cast<long>(at), '\n'));
    }
    return dir.file("cal.xmlcon", x).string();
  };
  const auto convert = [&](const std::string &xml, bool force, Read &r) {
    cast::Settings settings;
    settings.get<cast::HexSettings>().xmlcon = xml;
    settings.get<cast::HexSettings>().force_calibration = force;
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(hex.c_str(), "rb"),
                                                        &std::fclose);
    r.source = cast::open_source(in.get(), settings, r.error);
    if (r.error) {
      r.message = cast::format_error("cast.hex", *r.error);
      for (std::size_t at; (at = r.message.find(xml)) != std::string::npos;)
        r.message.replace(at, xml.size(), "cal.xmlcon");
    }
  };
  const std::string tail =
      ": another instrument's calibration; --force-calibration converts with it all the same (a "
      "sensor swapped at sea)";
  for (const Serials &same : {Serials{"123", "ab7", "1"}, Serials{"00123", "AB7", "1234"},
                              Serials{"not assigned", "", "01"}}) {
    SCOPED_TRACE(std::string(same.t) + ", " + same.c + ", " + same.p);
    Read r;
    convert(xmlcon(same), false, r);
    EXPECT_FALSE(r.error) << r.message;
  }
  {
    Read r;
    convert(xmlcon({"124", "AB7", "1"}), false, r);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.message,
              "cast.hex: line 5: the header states Temperature SN = 0123, but "
              "cal.xmlcon calibrates temperature sensor 124 (its line " +
                  std::to_string(lines[0]) + ")" + tail);
  }
  const Serials other{"124", "AB8", "2"};
  Read r;
  convert(xmlcon(other), false, r);
  ASSERT_TRUE(r.error);
  const std::string theirs = "temperature sensor 124 (its line " + std::to_string(lines[0]) +
                             "), conductivity sensor AB8 (its line " + std::to_string(lines[1]) +
                             ") and pressure sensor 2 (its line " + std::to_string(lines[2]) + ")";
  EXPECT_EQ(r.message,
            "cast.hex: line 5: the header states Temperature SN = 0123, Conductivity SN = AB7 and "
            "pressure S/N = 1, but cal.xmlcon calibrates " +
                theirs + tail);
  // Forced: converted, said, and recorded.
  Read forced;
  const std::string xml = xmlcon(other);
  convert(xml, true, forced);
  ASSERT_FALSE(forced.error) << forced.message;
  EXPECT_EQ(forced.header().notes.front(),
            "--force-calibration: converted with " + xml + "'s " + theirs +
                " where the header states Temperature SN = 0123, Conductivity SN = AB7 and "
                "pressure S/N = 1; the output's header records it (datcnv_force_calibration)");
  EXPECT_EQ(forced.header().module->parameters,
            (std::vector<std::string>{
                "datcnv_skipover = 0",
                "datcnv_force_calibration = temperature sensor 124 for Temperature SN = 0123, "
                "conductivity sensor AB8 for Conductivity SN = AB7, pressure sensor 2 for "
                "pressure S/N = 1"}));
}

// A converted .cnv as the calibration: its sensor list gives the
// coefficients and its # name lines the columns, in its order; a column
// the conversion cannot give is left out, and the user told.
// An .xmlcon's sensors as a .cnv repeats them: <sensor Channel="i+1">.
std::string sensor_list(const std::string &xml) {
  const std::string from = xml.substr(xml.find("<SensorArray"));
  std::string list = "# <Sensors count=\"4\" >\n";
  std::istringstream in(from);
  for (std::string line; std::getline(in, line);) {
    if (line.find("SensorArray") != std::string::npos) continue;
    if (line.find("</Instrument>") != std::string::npos) break;
    const std::size_t idx = line.find("<Sensor index=\"");
    if (idx != std::string::npos) {
      const int k = line[idx + 15] - '0';
      line = "  <sensor Channel=\"" + std::to_string(k + 1) + "\" >";
    } else if (line.find("</Sensor>") != std::string::npos) {
      line = "  </sensor>";
    } else {
      line = line.substr(4);
    }
    list += "# " + line + "\n";
  }
  return list + "# </Sensors>\n";
}

TEST(HexCalibration, ConvertedCnvChoosesTheColumns) {
  Scratch dir;
  const fs::path hex = dir.file("cast.hex", header_19plus() + kScans19);
  const std::string list = sensor_list(kXmlcon);
  const std::string cnv =
      "* Sea-Bird SBE19plus Data File:\n"
      "# nquan = 5\n"
      "# name 0 = prdM: Pressure, Strain Gauge [db]\n"
      "# name 1 = tv290C: Temperature [ITS-90, deg C]\n"
      "# name 2 = depSM: Depth [salt water, m]\n"
      "# name 3 = sal00: Salinity, Practical [PSU]\n"
      "# name 4 = flag:  0.000e+00\n" +
      list + "# file_type = ascii\n*END*\n";
  const fs::path cal = dir.file("done.cnv", cnv);
  const Read r = read(hex, cal.string());
  ASSERT_FALSE(r.error) << r.message;
  std::vector<std::string> names;
  for (const cast::Column &c : r.header().columns) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"prdM", "tv290C", "sal00", "flag"}));
  const Read all = read(hex);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0][0], all.rows[0][all.column("prdM")]);
  EXPECT_EQ(r.rows[0][1], all.rows[0][all.column("tv290C")]);
  EXPECT_EQ(r.rows[0][2], all.rows[0][all.column("sal00")]);
  ASSERT_EQ(r.header().notes.size(), 1u);
  EXPECT_NE(r.header().notes[0].find("left out: depSM"), std::string::npos) << r.header().notes[0];
  // The .cnv's sensor list goes into the header as it stands.
  const auto &lines = r.header().lines;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "#   <sensor Channel=\"1\" >"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "#         <G>-1.02000000e+000</G>"),
            lines.end());
}

// A slot that holds no sensor (<Sensor index="3"> with nothing in it, or
// a .cnv list's <sensor Channel="4"> with its comment alone): a free
// channel, listed as the vendor lists one, with no element; the sensor
// after it keeps its own element, on its own channel.
TEST(HexCalibration, AnEmptySlotIsAFreeChannel) {
  Scratch dir;
  const fs::path hex = dir.file("cast.hex", header_19plus() + kScans19);
  std::string xml = kXmlcon;
  const std::size_t from = xml.find("        <FluoroWetlabECO_AFL_FL_Sensor");
  xml.erase(from, xml.find("      </Sensor>", from) - from);
  const Read x = read(hex, dir.file("cast.xmlcon", xml).string());
  ASSERT_FALSE(x.error) << x.message;
  const auto &lines = x.header().lines;
  const auto slot = std::find(lines.begin(), lines.end(), "#   <sensor Channel=\"4\" >");
  ASSERT_NE(slot, lines.end());
  ASSERT_GE(lines.end() - slot, 7);
  EXPECT_EQ(
      std::vector<std::string>(slot, slot + 7),
      (std::vector<std::string>{
          "#   <sensor Channel=\"4\" >", "#     <!-- A/D voltage 0, Free -->", "#   </sensor>",
          "#   <sensor Channel=\"5\" >", "#     <!-- A/D voltage 1, UserPolynomialSensor -->",
          "#     <UserPolynomialSensor SensorID=\"61\" />", "#   </sensor>"}));
  // The same list as a converted .cnv repeats it: read, and kept as it
  // stands.
  std::string list = sensor_list(xml);
  const std::string free = "#   <sensor Channel=\"4\" >\n";
  list.insert(list.find(free) + free.size(), "#     <!-- A/D voltage 0, Free -->\n");
  const std::string cnv =
      "* Sea-Bird SBE19plus Data File:\n# nquan = 2\n"
      "# name 0 = tv290C: Temperature [ITS-90, deg C]\n# name 1 = flag:  0.000e+00\n" +
      list + "# file_type = ascii\n*END*\n";
  const Read c = read(hex, dir.file("done.cnv", cnv).string());
  ASSERT_FALSE(c.error) << c.message;
  EXPECT_EQ(c.rows.size(), 2u);
  std::string kept;
  for (const std::string &l : c.header().lines) {
    if (l.rfind("# <Sensors", 0) == 0 || !kept.empty()) kept += l + "\n";
    if (l == "# </Sensors>") break;
  }
  EXPECT_EQ(kept, list);
  EXPECT_NE(list.find(free + "#     <!-- A/D voltage 0, Free -->\n#   </sensor>\n"),
            std::string::npos)
      << list;
}

// ---- What is refused ----

struct Refusal {
  // Names the case in a failure's trace; it takes no part in the comparison.
  const char *what;
  std::string file;
  std::string xmlcon;   // a calibration file's text, or empty
  std::string message;  // the whole message as the command prints it
};

TEST(HexErrors, EachNamesFileLineAndWhatWasExpected) {
  const std::string layout =
      "the header's SBE 19plus V2 scans are 26 hex digits (temperature 6, conductivity 6, "
      "pressure 6, pressure temperature 4, volt 0 4)";
  const std::string scan = "04ECEE185A3E0A000050913333\n";
  std::string no_ta2 = header_19plus("*     TA2 = -1.400000e-08\n", "");
  const std::vector<Refusal> cases = {
      {"a short line, a scan after it",
       header_19plus() + scan + "04ECEE185A3E0A00005091333\n" + scan, "",
       "in.hex: line 46: a scan of 25 characters; " + layout},
      {"a short last line, not all hex digits",
       header_19plus() + scan + "04ECEE185A3E0A00005091-33\n", "",
       "in.hex: line 46: a scan of 25 characters; " + layout},
      {"a long line", header_19plus() + scan + scan.substr(0, 26) + "0\n", "",
       "in.hex: line 46: a scan of 27 characters; " + layout},
      {"a stray character", header_19plus() + "04ECEE185A3G0A000050913333\n", "",
       "in.hex: line 45: character 12 is \"G\", not a hex digit; " + layout},
      {"a missing coefficient", no_ta2 + scan, "",
       "in.hex: the header gives no TA2 (temperature): give the calibration with --xmlcon"},
      {"a coefficient not a number",
       header_19plus("TA1 = 2.580000e-04", "TA1 = 2.58O000e-04") + scan, "",
       "in.hex: line 17: TA1 is \"2.58O000e-04\", not a number"},
      {"an unknown instrument",
       header_19plus("* Sea-Bird SBE19plus Data File:", "* Sea-Bird SBE16plus Data File:") + scan,
       "",
       "in.hex: line 1: the header's instrument \"SBE16plus\" is not converted yet: the "
       "instruments "
       "recognised are "
       "SBE 19plus V2 (profile mode, strain-gauge pressure), SBE 37 (MicroCAT with "
       "strain-gauge pressure) and SBE 911plus (from its .xmlcon)"},
      {"a 19plus of the first firmware",
       header_19plus("SBE 19plus V 2.5.2", "SBE 19plus V 1.6") + scan, "",
       "in.hex: line 1: the header's instrument \"SBE19plus\" is not converted yet: the "
       "instruments "
       "recognised are "
       "SBE 19plus V2 (profile mode, strain-gauge pressure), SBE 37 (MicroCAT with "
       "strain-gauge pressure) and SBE 911plus (from its .xmlcon)"},
      {"an output format other than raw hex",
       header_19plus("output format = raw HEX", "output format = converted engineering") + scan, "",
       "in.hex: line 14: output format = converted engineering: the SBE 19plus V2 is converted "
       "from raw HEX scans only"},
      {"moored mode", header_19plus("mode = profile", "mode = moored") + scan, "",
       "in.hex: line 8: mode = moored: the SBE 19plus V2 is converted in profile mode only"},
      {"a sensor whose words the scans carry", header_19plus("SBE 38 = no", "SBE 38 = yes") + scan,
       "",
       "in.hex: line 10: sbe 38 = yes: the SBE 19plus V2 is converted without the data of this "
       "sensor in its scans (not read yet)"},
      {"a processing line", header_19plus("*END*", "# nquan = 3\n*END*") + scan, "",
       "in.hex: line 44: \"# nquan = 3\" is a line of the vendor's processing: this is a "
       "converted .cnv file, not a raw .hex"},
      {"no *END*", header_19plus("*END*\n", ""), "",
       "in.hex: line 43: the header has no *END* line"},
      {"an SBE 37 coefficient missing", sbe37("*    <A2>4.000000e-08</A2>\n", ""), "",
       "in.hex: line 8: the TEMP1 (temperature) has no <A2>: give the calibration with --xmlcon"},
      {"an .xmlcon coefficient missing", header_19plus() + scan,
       [] {
         std::string x = kXmlcon;
         x.erase(x.find("          <A2>"),
                 std::string("          <A2>-1.40000000e-008</A2>\n").size());
         return x;
       }(),
       "cal.xmlcon: line 27: the TemperatureSensor (temperature) has no <A2>"},
      {"an .xmlcon with no pressure sensor", header_19plus() + scan,
       [] {
         std::string x = kXmlcon;
         const std::size_t a = x.find("      <Sensor index=\"2\"");
         x.erase(a, x.find("      <Sensor index=\"3\"") - a);
         return x;
       }(),
       "cal.xmlcon: the sensor list has no <PressureSensor>: the SBE 19plus V2 needs its pressure"},
      {"a malformed .xmlcon", header_19plus() + scan,
       std::string(kXmlcon).replace(std::string(kXmlcon).find("</A1>"), 5, "</A2>"),
       "cal.xmlcon: line 30: not well-formed XML: mismatched tag"},
      {"the A-D conductivity equation", header_19plus() + scan,
       std::string(kXmlcon).replace(std::string(kXmlcon).find("<UseG_J>1"), 9, "<UseG_J>0"),
       "cal.xmlcon: line 9: UseG_J = 0: only the G, H, I, J conductivity equation is converted"},
      {"a .cnv whose sensor list is not XML", header_19plus() + scan,
       "* Sea-Bird SBE19plus Data File:\n# nquan = 1\n# name 0 = prdM: Pressure [db]\n"
       "# <Sensors count=\"1\" >\n#   <sensor Channel=\"1\" >\n#   </sensors>\n# </Sensors>\n"
       "# file_type = ascii\n*END*\n",
       "cal.xmlcon: line 6: not well-formed XML: mismatched tag"},
      {"a calibration file of neither kind", header_19plus() + scan, "pressure,temperature\n",
       "cal.xmlcon: neither an .xmlcon (XML) nor a Sea-Bird .cnv file"},
      {"XML nested too deep", header_19plus() + scan,
       [] {
         std::string x = "<SBE_InstrumentConfiguration>";
         for (int k = 0; k < 70; ++k) x += "<a>";
         for (int k = 0; k < 70; ++k) x += "</a>";
         return x + "</SBE_InstrumentConfiguration>\n";
       }(),
       "cal.xmlcon: line 1: not well-formed XML: elements nested too deep"},
      {"an SBE 37 with no calibration in its header",
       [] {
         std::string x = sbe37();
         const std::size_t a = x.find("* <CalibrationCoefficients");
         x.erase(a, x.find("* sample interval") - a);
         return x;
       }(),
       "",
       "in.hex: the header has no <CalibrationCoefficients>: give the calibration with --xmlcon"},
      {"an SBE 37 in another output format",
       sbe37("output format = raw HEX", "output format = converted decimal"), "",
       "in.hex: line 41: output format = converted decimal: the SBE 37 is converted from raw HEX "
       "scans only"},
      {"a channel that is not a number", header_19plus() + scan,
       std::string(kXmlcon).replace(std::string(kXmlcon).find("index=\"2\""), 9, "index=\"x\""),
       "cal.xmlcon: line 37: <Sensor index=\"x\">: not a channel number"},
      {"two sensors on one channel", header_19plus() + scan,
       std::string(kXmlcon).replace(std::string(kXmlcon).find("index=\"2\""), 9, "index=\"1\""),
       "cal.xmlcon: line 37: two sensors on channel index=\"1\""},
      {"an .xmlcon without its sensor array", header_19plus() + scan,
       [] {
         std::string x = kXmlcon;
         const std::size_t a = x.find("    <SensorArray");
         return x.erase(a, x.find("  </Instrument>") - a);
       }(),
       "cal.xmlcon: line 3: the <Instrument> has no <SensorArray>"},
      {"an empty sensor array", header_19plus() + scan,
       [] {
         std::string x = kXmlcon;
         const std::size_t a = x.find("      <Sensor index");
         return x.erase(a, x.find("    </SensorArray>") - a);
       }(),
       "cal.xmlcon: line 6: the <SensorArray> is empty"},
      {"an empty sensor list", header_19plus() + scan,
       "* Sea-Bird SBE19plus Data File:\n# nquan = 1\n# name 0 = prdM: Pressure [db]\n"
       "# <Sensors count=\"0\" >\n# </Sensors>\n# file_type = ascii\n*END*\n",
       "cal.xmlcon: line 4: the sensor list is empty"},
      {"too many elements", header_19plus() + scan,
       [] {
         std::string x = "<SBE_InstrumentConfiguration>\n";
         for (int k = 0; k < 200000; ++k) x += "<a/>";
         return x + "\n</SBE_InstrumentConfiguration>\n";
       }(),
       "cal.xmlcon: line 2: not well-formed XML: too many elements"},
      {"a .cnv cut before its *END*", header_19plus() + scan,
       "* Sea-Bird SBE19plus Data File:\n# nquan = 1\n# name 0 = prdM: Pressure [db]\n"
       "# <Sensors count=\"1\" >\n#   <sensor Channel=\"1\" >\n#   </sensor>\n# </Sensors>\n"
       "# file_type = ascii\n",
       "cal.xmlcon: line 8: a .cnv header with no *END* line"},
      {"a .cnv with no sensor list", header_19plus() + scan,
       "* Sea-Bird SBE19plus Data File:\n# nquan = 1\n# name 0 = prdM: Pressure [db]\n"
       "# file_type = ascii\n*END*\n",
       "cal.xmlcon: line 5: the header has no sensor list (# <Sensors ...>): give the .xmlcon it "
       "was converted with"},
  };
  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.what);
    Scratch dir;
    const fs::path hex = dir.file("in.hex", c.file);
    std::string xmlcon;
    if (!c.xmlcon.empty()) xmlcon = dir.file("cal.xmlcon", c.xmlcon).string();
    const Read r = read(hex, xmlcon, "hex");
    ASSERT_TRUE(r.error);
    std::string message = r.message;
    // A calibration file is named by its path.
    const std::size_t at = message.find(xmlcon);
    if (!xmlcon.empty() && at == 0) message.replace(0, xmlcon.size(), "cal.xmlcon");
    EXPECT_EQ(message, c.message);
  }
}

// An upload cut short: its last line, of hex digits, shorter than a scan
// (blank lines after it aside), is left out with a note naming it; the
// scans before it convert, the same with or without it; a second pass over
// the file finds it again, and the note is one.
TEST(HexCut, TheLastLineCutShortIsLeftOut) {
  const std::string scan = "04ECEE185A3E0A000050913333\n";
  Scratch dir;
  const Read whole = read(dir.file("whole.hex", header_19plus() + scan));
  ASSERT_FALSE(whole.error) << whole.message;
  // The rows of each of two passes, and the notes after each.
  const auto passes = [&](const std::string &text, std::vector<std::vector<double>> rows[2],
                          std::vector<std::string> notes[2]) {
    const fs::path p = dir.file("cut.hex", text);
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(p.c_str(), "rb"), &std::fclose);
    std::optional<cast::Error> error;
    const auto source = cast::open_source(in.get(), cast::Settings{}, error);
    ASSERT_TRUE(source) << error->message;
    cast::Scan s;
    s.v.resize(source->header().columns.size());
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_TRUE(pass == 0 || source->rewind());
      while (source->next(s)) rows[pass].push_back(s.v);
      EXPECT_FALSE(source->error()) << source->error()->message;
      notes[pass] = source->end_notes();
    }
  };
  for (const char *after : {"\n", "\n\n  \n", ""}) {
    SCOPED_TRACE(std::string("after the cut: \"") + after + "\"");
    std::vector<std::vector<double>> rows[2];
    std::vector<std::string> notes[2];
    passes(header_19plus() + scan + "04ECEE185A3E0A00005091333" + after, rows, notes);
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(rows[pass], whole.rows);
      EXPECT_EQ(notes[pass], std::vector<std::string>{
                                 "line 46, the last, is a scan cut short (25 of its 26 hex "
                                 "digits: the upload ended in it): left out, the scans before "
                                 "it converted"});
    }
  }
  // The only scan cut short: a cast of no scans.
  std::vector<std::vector<double>> rows[2];
  std::vector<std::string> notes[2];
  passes(header_19plus() + "04ECEE18\n", rows, notes);
  EXPECT_TRUE(rows[0].empty());
  EXPECT_EQ(notes[0], std::vector<std::string>{
                          "line 45, the last, is a scan cut short (8 of its 26 hex digits: the "
                          "upload ended in it): left out, the scans before it converted"});
}

// ---- Telling a .hex from the other formats ----

TEST(HexFormat, RecognisedByItsContent) {
  // The answer comes from the form of the text alone: 12 digits are not a full scan for the
  // fixture above, yet they count as hex.
  EXPECT_TRUE(cast::is_hex("* Sea-Bird SBE19plus Data File:\n*END*\n04ECEE0A4E57\n"));
  // A header with no scan after it is still a .hex, and CRLF ends and a blank line between header
  // lines do not matter.
  EXPECT_TRUE(cast::is_hex("* a\r\n\r\n* b\r\n*END*\r\n"));
  EXPECT_TRUE(cast::is_hex("\xEF\xBB\xBF* a\n*END*\n04ecee"));           // cut short, lower case
  EXPECT_FALSE(cast::is_hex("* a\n# nquan = 3\n*END*\n1.0 2.0 3.0\n"));  // a .cnv
  EXPECT_FALSE(cast::is_hex("* a\n*END*\n     1.000      2.000\n"));     // a .cnv without # lines
  EXPECT_FALSE(cast::is_hex("* a\n** operator\n"));                      // no *END* yet
  EXPECT_FALSE(cast::is_hex("pressure,temperature\n1,2\n"));
  // Empty input is answered with false, not treated as a header without scans.
  EXPECT_FALSE(cast::is_hex(""));
  Scratch dir;
  // No format is passed, so the source has to be chosen from the content, unlike in the refusals
  // above, where it is forced.
  const Read r = read(dir.file("cast.hex", header_19plus() + kScans19));
  EXPECT_EQ(r.header().format, "hex");
}

}  // namespace
