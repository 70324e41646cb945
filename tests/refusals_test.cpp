// What a new user meets first, each case with the whole of standard error
// and the exit status: a cast with no scans (said, and no failure), files
// that are no cast (empty, binary, compressed, text of no Sea-Bird form),
// an upload cut short, and the small refusals of the command line. The
// vendor's files are cut into the scratch directory where a case needs
// part of one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_runner.hpp"

namespace {

using namespace tool_runner;

struct Case {
  const char *name;
  std::string args;  // after "seawater"
  int status;
  std::string err;  // the whole of standard error, each line less "seawater: "
};

// Lines as standard error has them.
std::string said(const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &l : lines) out += "seawater: " + l + "\n";
  return out;
}

// The text up to and with the line that starts with `end`.
std::string up_to(const std::string &text, const std::string &end) {
  const std::size_t at = text.find("\n" + end);
  return at == std::string::npos ? text : text.substr(0, text.find('\n', at + 1) + 1);
}

TEST_F(Tool, TheRefusalsAndNotesOfANewUser) {
  const fs::path hex = vendor_file("19plus_V2.hex");
  const fs::path trim = vendor_file("19plus_V2_trim.hex");
  const fs::path own = vendor_file("19plus_V2_CTD-processing_example.cnv");
  const fs::path cast = vendor_file("CAST0002_mod.cnv");
  const fs::path gz = vendor_file("g01mcan06c.cnv.gz");
  for (const fs::path &p : {hex, trim, own, cast, gz}) REQUIRE_VENDOR_FILE(p);
  file("headonly.hex", up_to(slurp(hex), "*END*"));
  file("headonly.cnv", up_to(slurp(cast), "*END*"));
  // The upload cut in its last scan, 20 of its 38 digits left.
  std::string cut = slurp(trim);
  cut.erase(cut.size() - 19);
  file("cut.hex", cut + "\n");
  file("empty", "");
  file("program", std::string("\x7f"
                              "ELF\x02\x01\x01\x00\x00\x00",
                              10) +
                      "\n");
  file("marked", "\xEF\xBB\xBF\x01pressure\n");  // a byte-order mark, then binary
  file("one.csv", "pressure,temperature,salinity\n0,10,35\n");
  file("marked.csv", "\xEF\xBB\xBFpressure,temperature,salinity\n0,10,35\n");
  file("long.txt", std::string(80, 'x') + "\n");
  file("header.csv", "pressure,temperature,salinity\n");
  fs::create_directories(dir_ / "adir");
  const std::string x = " --xmlcon " + quote(own.string());
  const std::string none =
      "the cast has no scans: nothing after its header, so the output has "
      "no row";
  // What a NetCDF cruise says of a cast whose start time is the date it was
  // converted on, the vendor's cast here and the header cut from it.
  const std::string no_time =
      ": the header's start time 2022-08-16T12:58:21 is marked \"DatCnv date, localtime\", not "
      "the instrument's or NMEA clock: no time in the NetCDF file";
  const std::string no_profile =
      ": its profile has no time: the NetCDF file is not marked as CF profiles (featureType), "
      "which need each cast's latitude, longitude and time";
  const std::string hex_needs =
      "convert reads raw Sea-Bird .hex files ('*' header lines to *END*, then a scan a line in "
      "hex digits); ";
  const std::string formats_need =
      "(a raw .hex is '*' header lines to *END*, then a scan a line in hex digits; a .cnv, '*' "
      "and '#' header lines to *END*, then rows of numbers; CSV, text: a header row of column "
      "names, then rows)";
  const std::string gzip =
      "gzip-compressed data: decompress it first (gzip -dc FILE | seawater ...)";
  const Case cases[] = {
      // No scans: said, exit 0.
      {"a .hex of a header alone", "convert headonly.hex" + x, 0, said({"headonly.hex: " + none})},
      {"a .cnv of a header alone, binned", "process headonly.cnv --bin 1", 0,
       said({"headonly.cnv: " + none})},
      {"a CSV header alone", "profile header.csv --latitude 0", 0, said({"header.csv: " + none})},
      {"a header alone on standard input", "profile - --latitude 0 < headonly.cnv", 0,
       said({"<stdin>: " + none})},
#ifdef SEAWATER_HAVE_NETCDF
      {"a cast of no scans in a cruise file",
       "process " + quote(cast.string()) + " headonly.cnv --output cruise.nc", 0,
       said({cast.string() + no_time, cast.string() + no_profile, "headonly.cnv" + no_time,
             "headonly.cnv" + no_profile, "headonly.cnv: " + none})},
#endif
      // An upload cut short: the scans before it, exit 0.
      {"the last scan cut short", "convert cut.hex" + x, 0,
       said({"cut.hex: line 72, the last, is a scan cut short (20 of its 38 hex digits: the "
             "upload ended in it): left out, the scans before it converted"})},
      // Files that are no cast.
      {"convert, an empty file", "convert empty", 2,
       said({"empty: empty input, expected a raw Sea-Bird .hex file"})},
      {"profile, an empty file", "profile empty", 2,
       said({"empty: empty input, expected a header row"})},
      {"convert, a program", "convert program", 2,
       said({"program: " + hex_needs + "this is binary data (byte 1 is 0x7F)"})},
      {"process, a program", "process program", 2,
       said({"program: not a cast file: binary data (byte 1 is 0x7F), which none of the formats "
             "is " +
             formats_need})},
      {"profile, a program on standard input", "profile < program", 2,
       said({"<stdin>: not a cast file: binary data (byte 1 is 0x7F), which none of the formats "
             "is " +
             formats_need})},
      {"process, binary after a byte-order mark", "process marked", 2,
       said({"marked: not a cast file: binary data (byte 4 is 0x01), which none of the formats "
             "is " +
             formats_need})},
      {"process, a gzip-compressed .cnv", "process " + quote(gz.string()), 2,
       said({gz.string() + ": " + gzip})},
      {"convert, a gzip-compressed file", "convert " + quote(gz.string()), 2,
       said({gz.string() + ": " + gzip})},
      {"convert, a CSV file", "convert one.csv", 2,
       said({"one.csv: " + hex_needs +
             "this is neither a .hex nor a .cnv: its first line is "
             "\"pressure,temperature,salinity\""})},
      {"convert, a CSV file with a byte-order mark", "convert marked.csv", 2,
       said({"marked.csv: " + hex_needs +
             "this is neither a .hex nor a .cnv: its first line is "
             "\"pressure,temperature,salinity\""})},
      {"convert, a long line of text", "convert long.txt", 2,
       said({"long.txt: " + hex_needs + "this is neither a .hex nor a .cnv: its first line is \"" +
             std::string(60, 'x') + "...\""})},
      // A .hex read twice (Split finds the deepest scan first): nothing of a
      // cut upload where there is none.
      {"a .hex read twice", "process " + quote(trim.string()) + x + " --cast down", 0,
       said({trim.string() + ": the downcast: 1 scan to the deepest, -0.105 dbar at line 71; 1 of "
                             "the upcast left out"})},
      // The command line.
      {"convert into a directory", "convert headonly.hex" + x + " -o adir", 2,
       said({"adir: --output is a directory; it names the file to write"})},
      {"--force-calibration alone", "convert headonly.hex --force-calibration", 2,
       said({"--force-calibration: needs --xmlcon: the .hex header's own coefficients are its "
             "instrument's"})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = shell("@tool@ " + c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
  }
}

// Six scans half a second apart, with the columns that mark the scans (the
// scan count, two times, the flag) beside those measured.
const char *kMarked =
    "* Sea-Bird SBE 9 Data File:\n"
    "# nquan = 7\n"
    "# nvalues = 6                                     \n"
    "# units = specified\n"
    "# name 0 = scan: Scan Count\n"
    "# name 1 = timeS: Time, Elapsed [seconds]\n"
    "# name 2 = timeJ: Julian Days\n"
    "# name 3 = prDM: Pressure, Digiquartz [db]\n"
    "# name 4 = t090C: Temperature [ITS-90, deg C]\n"
    "# name 5 = c0S/m: Conductivity [S/m]\n"
    "# name 6 = flag:  0.000e+00\n"
    "# interval = seconds: 0.5\n"
    "# bad_flag = -9.990e-29\n"
    "# file_type = ascii\n"
    "*END*\n"
    "          1      0.000  200.00000      1.200    10.0000   4.000000  0.000e+00\n"
    "          2      0.500  200.00001      1.400    11.0000   4.100000  0.000e+00\n"
    "          3      1.000  200.00001      2.100    12.0000   4.200000  0.000e+00\n"
    "          4      1.500  200.00002      2.300    13.0000   4.300000  0.000e+00\n"
    "          5      2.000  200.00002      2.900    14.0000   4.400000  0.000e+00\n"
    "          6      2.500  200.00003      3.400    15.0000   4.500000  0.000e+00\n";

// Filter and Align change measured columns: the flag, the scan count and
// the times mark the scans and are refused, and so is a pressure for Align
// (the other columns move relative to it), though Filter takes it (the
// vendor filters pressure). An advance longer than the cast, either way,
// would leave no value of the column: an error, and --output not written.
TEST_F(Tool, StepsRefuseTheColumnsThatMarkTheScans) {
  file("cast.cnv", kMarked);
  const auto refused = [](const std::string &why) {
    return said({"cast.cnv: " + why + "; out.cnv not written"});
  };
  const auto mark = [&](const std::string &given, const std::string &what, const char *step) {
    return refused(given + ": " + what + ", not a measurement: " + step +
                   " changes measured columns only");
  };
  const Case cases[] = {
      {"Filter, the flag", "--filter flag=1", 2,
       mark("--filter flag=1", "flag is the scans' flag", "Filter")},
      {"Filter, the scan count", "--filter scan=1", 2,
       mark("--filter scan=1", "scan is the scan count", "Filter")},
      {"Filter, a time", "--filter timeJ=0.5", 2,
       mark("--filter timeJ=0.5", "timeJ is a time of the scans", "Filter")},
      {"Filter, the pressure", "--filter prDM=1", 0, ""},
      {"Align, the flag", "--align flag=0.5", 2,
       mark("--align flag=0.5", "flag is the scans' flag", "Align CTD")},
      {"Align, the scan count", "--align scan=1", 2,
       mark("--align scan=1", "scan is the scan count", "Align CTD")},
      {"Align, a time", "--align timeS=1", 2,
       mark("--align timeS=1", "timeS is a time of the scans", "Align CTD")},
      {"Align, the pressure", "--align prDM=1", 2,
       refused("--align prDM=1: prDM is a pressure, which Align CTD advances the other columns "
               "relative to")},
      {"Align, the pressure among others", "--align c0S/m=0.5 --align prDM=-1", 2,
       refused("--align prDM=-1: prDM is a pressure, which Align CTD advances the other columns "
               "relative to")},
      // From the first scan to the last is 5 scans.
      {"an advance as long as the cast", "--align c0S/m=2.5", 0, ""},
      {"a delay as long as the cast", "--align c0S/m=-2.5", 0, ""},
      {"an advance longer than the cast", "--align t090C=0.5 --align c0S/m=2.6", 2,
       refused("--align c0S/m=2.6: an advance of 5.2 scans (0.5 s a scan), and the cast has 6 "
               "scans: every value of c0S/m would come from outside it")},
      {"a delay longer than the cast", "--align c0S/m=-3", 2,
       refused("--align c0S/m=-3: an advance of -6.0 scans (0.5 s a scan), and the cast has 6 "
               "scans: every value of c0S/m would come from outside it")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "out.cnv");
    const Outcome r = run("process cast.cnv " + c.args + " -o out.cnv");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(fs::exists(dir_ / "out.cnv"), c.status == 0);
  }
  // On standard output: an advance is found too long before the first row,
  // a delay only at the cast's end, and the user is told what was written.
  const std::string too_long =
      " scans (0.5 s a scan), and the cast has 6 scans: every value of "
      "c0S/m would come from outside it; the output is incomplete: ";
  Outcome r = run("process cast.cnv --align c0S/m=2.6");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, said({"cast.cnv: --align c0S/m=2.6: an advance of 5.2" + too_long +
                         "its header written, no row"}));
  r = run("process cast.cnv --align c0S/m=-3");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, said({"cast.cnv: --align c0S/m=-3: an advance of -6.0" + too_long +
                         "6 rows written before it"}));
  // A cast of no scans has no value to come from outside it: said, exit 0.
  file("headonly.cnv", up_to(kMarked, "*END*"));
  for (const char *align : {"c0S/m=0.5", "c0S/m=-0.5"}) {
    SCOPED_TRACE(align);
    r = run("process headonly.cnv --align " + std::string(align));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, said({"headonly.cnv: the cast has no scans: nothing after its header, so the "
                           "output has no row"}));
  }
}

}  // namespace
