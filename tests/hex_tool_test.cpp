// The command on raw .hex files: convert writes the vendor's Data
// Conversion .cnv, profile and process read a .hex as they read that .cnv,
// and a bad file leaves no output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "seawater.h"
#include "tool_runner.hpp"

namespace {

using tool_runner::Outcome;
using tool_runner::quote;
using tool_runner::slurp;
using tool_runner::Tool;
using tool_runner::vendor_file;

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The vendor's conversion of its own upload, from the .hex with the
// sensor list of that .cnv: every data byte, and every header line but
// those that cannot agree. They are: the FileName line and three blank
// lines, for the .hex here is not byte for byte the upload the vendor
// converted (its FileName names another file, and each run of blank lines
// is one line longer); the date and version of the conversion; and the
// input files' names.
TEST_F(Tool, ConvertWritesTheVendorsFile) {
  const fs::path hex = vendor_file("19plus_V2.hex");
  const fs::path cnv = vendor_file("19plus_V2_CTD-processing_example.cnv");
  REQUIRE_VENDOR_FILE(hex);
  REQUIRE_VENDOR_FILE(cnv);
  const Outcome r = shell("SOURCE_DATE_EPOCH=86400 TZ=UTC @tool@ convert " + quote(hex.string()) +
                          " --xmlcon " + quote(cnv.string()) + " --output out.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string ours = slurp(dir_ / "out.cnv");
  const std::string theirs = slurp(cnv);
  const std::size_t data = theirs.find("*END*\n");
  ASSERT_NE(data, std::string::npos);
  const std::size_t our_data = ours.find("*END*\n");
  ASSERT_NE(our_data, std::string::npos);
  EXPECT_TRUE(ours.substr(our_data) == theirs.substr(data)) << "the scans differ";

  std::vector<std::string> a, b;
  for (const std::string &l : lines_of(ours.substr(0, our_data)))
    if (!l.empty()) a.push_back(l);
  for (const std::string &l : lines_of(theirs.substr(0, data)))
    if (!l.empty()) b.push_back(l);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(b[i]);
    if (b[i].rfind("* FileName = ", 0) == 0) {
      EXPECT_EQ(a[i].rfind("* FileName = ", 0), 0u);
    } else if (b[i].rfind("# datcnv_date = ", 0) == 0) {
      EXPECT_EQ(a[i], "# datcnv_date = Jan 02 1970 00:00:00, seawater " SEAWATER_VERSION_STRING
                      " [datcnv_vars = 7]");
    } else if (b[i].rfind("# datcnv_in = ", 0) == 0) {
      EXPECT_EQ(a[i], "# datcnv_in = " + hex.string() + " " + cnv.string());
    } else {
      EXPECT_EQ(a[i], b[i]);
    }
  }
  // process with no step, and standard input, give the same file.
  const Outcome p = shell("SOURCE_DATE_EPOCH=86400 TZ=UTC @tool@ process " + quote(hex.string()) +
                          " --xmlcon " + quote(cnv.string()));
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_TRUE(p.out == ours);
  const Outcome s = shell("SOURCE_DATE_EPOCH=86400 TZ=UTC @tool@ convert - --xmlcon " +
                          quote(cnv.string()) + " < " + quote(hex.string()));
  EXPECT_EQ(s.status, 0) << s.err;
  const std::string in_line = "# datcnv_in = " + hex.string() + " ";
  std::string expected = ours;
  expected.replace(expected.find(in_line), in_line.size(), "# datcnv_in = <stdin> ");
  EXPECT_TRUE(s.out == expected);
}

// From the header's own coefficients the user is told why a last digit
// may differ, and the output still converts.
TEST_F(Tool, ConvertFromTheHeaderSaysWhy) {
  const fs::path hex = vendor_file("19plus_V2_trim.hex");
  REQUIRE_VENDOR_FILE(hex);
  const Outcome r = run("convert " + quote(hex.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(hex.string() + ": calibration from the .hex header, whose coefficients "
                                      "have 7 significant digits"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("# name 3 = v0: Voltage 0\n"), std::string::npos);
  EXPECT_NE(r.out.find("# nvalues = 2                                     \n"), std::string::npos);
  // Scan 1's volts, N/13107 by hand: 1564, 15417, 2714 and 44564 counts;
  // then its raw words.
  EXPECT_NE(r.out.find("     -0.105     0.1193     1.1762     0.2071     3.4000     322798   "
                       "2638.340     533539"),
            std::string::npos)
      << r.out;
}

// A .hex saved with a UTF-8 byte-order mark (an editor on Windows)
// converts as without it; the mark is not copied into the .cnv.
TEST_F(Tool, ConvertReadsPastAByteOrderMark) {
  const fs::path hex = vendor_file("19plus_V2_trim.hex");
  REQUIRE_VENDOR_FILE(hex);
  file("marked.hex", "\xEF\xBB\xBF" + slurp(hex));
  const Outcome plain = shell("SOURCE_DATE_EPOCH=0 @tool@ convert - < " + quote(hex.string()));
  const Outcome marked = shell("SOURCE_DATE_EPOCH=0 @tool@ convert - < marked.hex");
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(marked.status, 0) << marked.err;
  EXPECT_EQ(marked.out.rfind("* Sea-Bird SBE19plus Data File:\n", 0), 0u);
  EXPECT_TRUE(marked.out == plain.out);
  EXPECT_EQ(marked.err, plain.err);
}

// A raw upload to a derived, binned profile in one command: the columns of
// the conversion, then seawater's, a bin a row.
TEST_F(Tool, ProfileOfARawFile) {
  const fs::path hex = vendor_file("19plus_V2.hex");
  const fs::path cnv = vendor_file("19plus_V2_CTD-processing_example.cnv");
  REQUIRE_VENDOR_FILE(hex);
  REQUIRE_VENDOR_FILE(cnv);
  const Outcome r = run("profile " + quote(hex.string()) + " --xmlcon " + quote(cnv.string()) +
                        " --bin 1 --latitude 45");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = tool_runner::parse_csv(r.out);
  ASSERT_GT(rows.size(), 200u);
  const auto &h = rows[0];
  EXPECT_EQ(h[0], "bin_pressure");
  EXPECT_EQ(h[1], "tv290C");
  tool_runner::column(h, "salinity");
  tool_runner::column(h, "sigma_theta");
  tool_runner::column(h, "n2");
  // The deepest bin: the downcast reaches 222.886 dbar.
  EXPECT_EQ(rows.back()[0], "223");
  // Without bins the downcast is a second pass over the file.
  const Outcome d = run("profile " + quote(hex.string()) + " --cast down");
  EXPECT_EQ(d.status, 0) << d.err;
  const Outcome piped = run_piped("profile - --cast down", slurp(hex));
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(piped.out == d.out);
}

// The vendor's modules read the .cnv Data Conversion printed: a .hex run
// straight through the steps gives, byte for byte, what convert and then
// the same steps over its .cnv give, for the 19plus V2 and the 911plus
// uploads, through the whole chain, and as a profile (CSV, where the .cnv
// route copies each input cell as printed). The file is named the same in
// both routes, so the header lines that name the input agree.
TEST_F(Tool, ARawFileThroughTheStepsIsItsCnvThroughThem) {
  const fs::path hex19 = vendor_file("19plus_V2.hex");
  const fs::path cal19 = vendor_file("19plus_V2_CTD-processing_example.cnv");
  const fs::path hex911 = vendor_file("g01mcan06c.hex");
  const fs::path cal911 = vendor_file("g01.xmlcon");
  for (const fs::path &p : {hex19, cal19, hex911, cal911}) REQUIRE_VENDOR_FILE(p);
  struct Upload {
    fs::path hex, calibration;
    const char *pressure, *latitude;  // the 911plus's NMEA position is a column
  };
  for (const Upload &u :
       {Upload{hex19, cal19, "prdM", " --latitude 45"}, Upload{hex911, cal911, "prDM", ""}}) {
    SCOPED_TRACE(u.hex.filename().string());
    const std::string x = " --xmlcon " + quote(u.calibration.string());
    fs::remove_all(dir_ / "raw");
    fs::remove_all(dir_ / "cnv");
    fs::create_directories(dir_ / "raw");
    fs::create_directories(dir_ / "cnv");
    fs::copy_file(u.hex, dir_ / "raw" / "cast");
    fs::copy_file(u.hex, dir_ / "cnv" / "cast");
    const Outcome c =
        shell("cd cnv && SOURCE_DATE_EPOCH=0 @tool@ convert cast" + x + " -o c && mv c cast");
    ASSERT_EQ(c.status, 0) << c.err;
    const std::string p = u.pressure, lat = u.latitude;
    for (const std::string &steps : std::vector<std::string>{
             "process cast --filter " + p + "=1 --loop-edit 0.25 --bin 1",
             "process cast --filter " + p +
                 "=1 --align c0S/m=0.5 --cell-thermal-mass 0.03,7 "
                 "--loop-edit 0.25 --wild-edit 2,20,100 --window-filter c0S/m=boxcar,5",
             "profile cast" + lat, "profile cast --loop-edit 0.25 --bin 2" + lat}) {
      SCOPED_TRACE(steps);
      const Outcome raw = shell("cd raw && SOURCE_DATE_EPOCH=0 @tool@ " + steps + x);
      const Outcome cnv = shell("cd cnv && SOURCE_DATE_EPOCH=0 @tool@ " + steps);
      ASSERT_EQ(raw.status, 0) << raw.err;
      ASSERT_EQ(cnv.status, 0) << cnv.err;
      EXPECT_GT(raw.out.size(), 4000u);
      EXPECT_TRUE(raw.out == cnv.out) << "the two routes differ";
    }
  }
  // The columns the conversion derives (from the unrounded values) are
  // rounded as printed too before the steps average them.
  const std::string derive = " --derive=sva,dz/dtM,oxsolMm/Kg --xmlcon " + quote(cal911.string());
  fs::copy_file(hex911, dir_ / "raw" / "derived", fs::copy_options::overwrite_existing);
  fs::copy_file(hex911, dir_ / "cnv" / "derived", fs::copy_options::overwrite_existing);
  const Outcome c = shell("cd cnv && SOURCE_DATE_EPOCH=0 @tool@ convert derived" + derive +
                          " -o c && mv c derived");
  ASSERT_EQ(c.status, 0) << c.err;
  const std::string steps = "process derived --filter prDM=1 --loop-edit 0.25 --bin 1";
  const Outcome raw = shell("cd raw && SOURCE_DATE_EPOCH=0 @tool@ " + steps + derive);
  const Outcome cnv = shell("cd cnv && SOURCE_DATE_EPOCH=0 @tool@ " + steps);
  ASSERT_EQ(raw.status, 0) << raw.err;
  ASSERT_EQ(cnv.status, 0) << cnv.err;
  EXPECT_NE(raw.out.find("dz/dtM"), std::string::npos);
  EXPECT_TRUE(raw.out == cnv.out) << "the two routes differ";
}

// process of raw uploads with --output-dir converts a batch: each .hex to
// DIR/NAME.cnv, the file convert writes of it.
TEST_F(Tool, ProcessConvertsABatchOfUploads) {
  const fs::path hex = vendor_file("19plus_V2.hex");
  const fs::path trim = vendor_file("19plus_V2_trim.hex");
  REQUIRE_VENDOR_FILE(hex);
  REQUIRE_VENDOR_FILE(trim);
  fs::copy_file(hex, dir_ / "a.hex");
  fs::copy_file(trim, dir_ / "b.hex");
  const Outcome r = shell("SOURCE_DATE_EPOCH=0 @tool@ process *.hex --output-dir cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *name : {"a", "b"}) {
    const Outcome c = shell(std::string("SOURCE_DATE_EPOCH=0 @tool@ convert ") + name + ".hex");
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_TRUE(slurp(dir_ / "cnv" / (std::string(name) + ".cnv")) == c.out) << name;
  }
}

// Another instrument's calibration: the vendor's 19plus upload (serial 6130)
// with the sensor list of a .cnv of serial 6398, and its 911plus upload with
// its .xmlcon whose temperature sensor's serial was changed, are refused
// naming both sides, and nothing is written; --force-calibration converts
// and the .cnv's header says with what. Each upload with its own
// calibration converts as ever.
TEST_F(Tool, ACalibrationOfAnotherInstrumentIsRefused) {
  const fs::path hex = vendor_file("19plus_V2.hex");
  const fs::path other = vendor_file("SBE19plus_01906398_2019_07_15_0033_cropped.cnv");
  const fs::path own = vendor_file("19plus_V2_CTD-processing_example.cnv");
  const fs::path hex911 = vendor_file("g01mcan06c.hex");
  const fs::path xml = vendor_file("g01.xmlcon");
  for (const fs::path &p : {hex, other, own, hex911, xml}) REQUIRE_VENDOR_FILE(p);
  const std::string tail =
      ": another instrument's calibration; --force-calibration converts with it all the same (a "
      "sensor swapped at sea)";
  const Outcome r =
      run("convert " + quote(hex.string()) + " --xmlcon " + quote(other.string()) + " -o out.cnv");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "seawater: " + hex.string() +
                       ": line 4: the header states Temperature SN = 6130, Conductivity SN = 6130 "
                       "and pressure S/N = 2711888, but " +
                       other.string() +
                       " calibrates temperature sensor 6398 (its line 381), conductivity sensor "
                       "6398 (its line 394) and pressure sensor 6398 (its line 426)" +
                       tail + "; out.cnv not written\n");
  EXPECT_FALSE(fs::exists(dir_ / "out.cnv"));
  const Outcome p = run("process " + quote(hex.string()) + " --xmlcon " + quote(other.string()));
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.out, "");
  const Outcome forced = run("convert " + quote(hex.string()) + " --xmlcon " +
                             quote(other.string()) + " --force-calibration -o out.cnv");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.err.find("--force-calibration: converted with " + other.string() +
                            "'s temperature sensor 6398 (its line 381), "),
            std::string::npos)
      << forced.err;
  EXPECT_NE(slurp(dir_ / "out.cnv")
                .find("\n# datcnv_force_calibration = temperature sensor 6398 for Temperature SN "
                      "= 6130, conductivity sensor 6398 for Conductivity SN = 6130, pressure "
                      "sensor 6398 for pressure S/N = 2711888\n# file_type = ascii\n"),
            std::string::npos);
  // The same upload with its own sensor list: the pressure sensor there is
  // under the instrument's number, 6130, not the gauge's 2711888.
  const Outcome mine = run("convert " + quote(hex.string()) + " --xmlcon " + quote(own.string()));
  EXPECT_EQ(mine.status, 0) << mine.err;

  // The 911plus: its .xmlcon as the vendor's, with the temperature
  // sensor's serial 4515 made 4516.
  std::string text = slurp(xml);
  const std::size_t at = text.find("<SerialNumber>4515</SerialNumber>");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 33, "<SerialNumber>4516</SerialNumber>");
  tool_runner::spit(dir_ / "g01.xmlcon", text);
  const Outcome n = run("convert " + quote(hex911.string()) + " --xmlcon g01.xmlcon -o out911.cnv");
  EXPECT_EQ(n.status, 2);
  EXPECT_EQ(n.err, "seawater: " + hex911.string() +
                       ": line 4: the header states Temperature SN = 4515, but g01.xmlcon "
                       "calibrates temperature sensor 4516 (its line 23)" +
                       tail + "; out911.cnv not written\n");
  EXPECT_FALSE(fs::exists(dir_ / "out911.cnv"));
  const Outcome o = run("convert " + quote(hex911.string()) + " --xmlcon " + quote(xml.string()));
  EXPECT_EQ(o.status, 0) << o.err;
  // Without a calibration file the header's own coefficients are the
  // instrument's: nothing to force.
  const Outcome alone = run("convert " + quote(hex.string()) + " --force-calibration");
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.err,
            "seawater: --force-calibration: needs --xmlcon: the .hex header's own coefficients are "
            "its instrument's\n");
}

// A bad scan stops the run with the line and what was expected, exit 2,
// and --output is left unwritten; convert takes nothing but a .hex, and
// --xmlcon is for a .hex alone.
TEST_F(Tool, ConvertRefusals) {
  const fs::path hex = vendor_file("19plus_V2_trim.hex");
  const fs::path cnv = vendor_file("19plus_V2_CTD-processing_example.cnv");
  REQUIRE_VENDOR_FILE(hex);
  REQUIRE_VENDOR_FILE(cnv);
  // A short line with a scan after it is a damaged scan.
  const std::string text = slurp(hex);
  const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
  file("bad.hex", text + "04ECEE0A4E57082423509106\n" + last);
  const Outcome r = run("convert bad.hex -o out.cnv");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "seawater: bad.hex: line 73: a scan of 24 characters; the header's SBE 19plus V2 "
            "scans are 38 hex digits (temperature 6, conductivity 6, pressure 6, pressure "
            "temperature 4, volt 0 4, volt 1 4, volt 2 4, volt 4 4); out.cnv not written\n");
  EXPECT_FALSE(fs::exists(dir_ / "out.cnv"));
  // To standard output the .cnv of the scans before it looks whole (its
  // nvalues counts them): standard error says it is not. Bins, written
  // only at the end, write nothing, and nothing is said of an output.
  const Outcome s = run("convert bad.hex");
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(s.err.substr(s.err.rfind("seawater: ")),
            "seawater: bad.hex: line 73: a scan of 24 characters; the header's SBE 19plus V2 "
            "scans are 38 hex digits (temperature 6, conductivity 6, pressure 6, pressure "
            "temperature 4, volt 0 4, volt 1 4, volt 2 4, volt 4 4); the output is incomplete: 2 "
            "rows written before it\n");
  EXPECT_NE(s.out.find("\n# nvalues = 2 "), std::string::npos);
  const Outcome b = run("process bad.hex --bin 1");
  EXPECT_EQ(b.status, 2);
  EXPECT_EQ(b.out, "");
  EXPECT_EQ(b.err.find("incomplete"), std::string::npos) << b.err;

  const Outcome c = run("convert " + quote(cnv.string()));
  EXPECT_EQ(c.status, 2);
  EXPECT_EQ(c.err, "seawater: " + cnv.string() +
                       ": convert reads raw Sea-Bird .hex files; this is Sea-Bird .cnv (ASCII)\n");
  const Outcome x = run("profile " + quote(cnv.string()) + " --xmlcon " + quote(cnv.string()));
  EXPECT_EQ(x.status, 2);
  EXPECT_EQ(x.err, "seawater: " + cnv.string() +
                       ": --xmlcon is for raw Sea-Bird .hex files; this is Sea-Bird .cnv "
                       "(ASCII)\n");
  const Outcome m = run("convert " + quote(hex.string()) + " --xmlcon nothing.xmlcon");
  EXPECT_EQ(m.status, 2);
  EXPECT_EQ(m.err, "seawater: nothing.xmlcon: cannot open: No such file or directory\n");
}

// A .cnv of another instrument as the calibration (the vendor's SBE 19
// cast, whose sensor list has a free channel, "A/D voltage 3, Free"),
// its serial numbers overridden: read, and refused by the first
// coefficient the 19plus V2 needs that it lacks, with its line; no output.
TEST_F(Tool, ConvertWithAnotherInstrumentsCnv) {
  const fs::path hex = vendor_file("19plus_V2.hex");
  const fs::path other = vendor_file("CAST0002_mod.cnv");
  REQUIRE_VENDOR_FILE(hex);
  REQUIRE_VENDOR_FILE(other);
  const Outcome r = run("convert " + quote(hex.string()) + " --xmlcon " + quote(other.string()) +
                        " --force-calibration -o out.cnv");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "seawater: " + other.string() +
                       ": line 44: the TemperatureSensor (temperature) has no <A0>; out.cnv not "
                       "written\n");
  EXPECT_FALSE(fs::exists(dir_ / "out.cnv"));
}

}  // namespace
