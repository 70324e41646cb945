// End-to-end tests of NetCDF out: the header ncdump prints (names,
// units, attributes, coordinates, history), the refusals, and what a
// failed write leaves. The values against the CSV output, the cruise
// representations and the UDUNITS check are read back with xarray in
// python/tests/test_netcdf.py.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cf_names.hpp"
#include "tool_runner.hpp"

namespace {

using namespace tool_runner;

// An SBE 9 file of four scans: names NetCDF cannot hold (dz/dtM, and
// sigma-é00 in Latin-1), a bad temperature, an NMEA position, a start
// time and one module's lines.
const char *kCast =
    "* Sea-Bird SBE 9 Data File:\n"
    "* FileName = C:\\data\\st01.hex\n"
    "* NMEA Latitude = 25 27.85 S\n"
    "* NMEA Longitude = 044 15.34 E\n"
    "# nquan = 6\n"
    "# nvalues = 4\n"
    "# name 0 = prDM: Pressure, Digiquartz [db]\n"
    "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
    "# name 2 = c0S/m: Conductivity [S/m]\n"
    "# name 3 = dz/dtM: Descent Rate [m/s]\n"
    "# name 4 = sigma-\xE9"
    "00: Density [sigma-theta, Kg/m^3 ]\n"
    "# name 5 = flag: flag\n"
    "# start_time = Aug 28 2008 12:33:46 [Instrument's time stamp, header]\n"
    "# bad_flag = -9.990e-29\n"
    "# datcnv_date = Aug 28 2008 12:38:17, 5.30a\n"
    "# datcnv_in = st01.hex st01.con\n"
    "# file_type = ascii\n"
    "*END*\n"
    "      1.000    20.0000   5.000000    0.500    24.0000 0.0000e+00\n"
    "      2.000    19.0000   4.900000    0.600    24.2000 0.0000e+00\n"
    "      3.000 -9.990e-29   4.800000    0.700    24.4000 0.0000e+00\n"
    "      4.000    17.0000   4.700000    0.800    24.6000 0.0000e+00\n";

bool has_program(const char *name) {
  return std::system(("command -v " + std::string(name) + " > /dev/null 2>&1").c_str()) == 0;
}

// kCast with its start time line replaced (or removed, for "").
std::string with_start_time(const std::string &line) {
  std::string out;
  std::istringstream lines(kCast);
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("# start_time", 0) == 0) {
      if (!line.empty()) out += line + "\n";
    } else {
      out += l + "\n";
    }
  }
  return out;
}

// The variables whose values an ncdump prints, and a variable's values
// ("1, 2, _"), on one line.
std::vector<std::string> data_names(const std::string &dump) {
  std::vector<std::string> out;
  static const std::regex line(R"re(\n ([A-Za-z0-9_]+) =)re");
  const std::string data = dump.substr(dump.find("\ndata:"));
  for (auto m = std::sregex_iterator(data.begin(), data.end(), line); m != std::sregex_iterator();
       ++m)
    out.push_back((*m)[1]);
  return out;
}
std::string data_of(const std::string &dump, const std::string &name) {
  const std::size_t data = dump.find("\ndata:");
  const std::size_t at = dump.find("\n " + name + " =", data);
  if (data == std::string::npos || at == std::string::npos) return "(none)";
  const std::size_t from = at + name.size() + 4, end = dump.find(" ;", from);
  std::string out;
  for (const char c : dump.substr(from, end - from))
    if (c != '\n' && !(c == ' ' && (out.empty() || out.back() == ' '))) out += c;
  return out;
}

// The standard names of an ncdump header.
std::set<std::string> standard_names(const std::string &dump) {
  std::set<std::string> out;
  static const std::regex attribute(R"re(:standard_name = "([^"]*)")re");
  for (auto m = std::sregex_iterator(dump.begin(), dump.end(), attribute);
       m != std::sregex_iterator(); ++m)
    out.insert((*m)[1]);
  return out;
}

#ifdef SEAWATER_HAVE_NETCDF

TEST_F(Tool, NetcdfHeaderAsNcdumpPrintsIt) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  file("st01.cnv", kCast);
  const Outcome r = run("profile st01.cnv --output st01.nc");
  ASSERT_EQ(r.status, 0) << r.err;
  const Outcome dump = shell("ncdump st01.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  const char *expected[] = {
      // The rows are a sequence along obs, as they came; the pressure is
      // their vertical coordinate.
      "\tobs = UNLIMITED ; // (4 currently)\n",
      "\tdouble prDM(obs) ;\n",
      "\t\tprDM:units = \"dbar\" ;\n",
      "\t\tprDM:original_units = \"db\" ;\n",
      "\t\tprDM:standard_name = \"sea_water_pressure\" ;\n",
      "\t\tprDM:axis = \"Z\" ;\n",
      "\t\tprDM:positive = \"down\" ;\n",
      // Names made valid, the originals kept.
      "\tdouble dz_dtM(obs) ;\n",
      "\t\tdz_dtM:original_name = \"dz/dtM\" ;\n",
      "\t\tdz_dtM:units = \"m s-1\" ;\n",
      "\t\tdz_dtM:long_name = \"Descent Rate\" ;\n",
      "\tdouble sigma_00(obs) ;\n",
      "\t\tsigma_00:original_name = \"sigma-\xC3\xA9"
      "00\" ;\n",
      "\t\tsigma_00:units = \"kg m-3\" ;\n",
      "\tdouble c0S_m(obs) ;\n",
      "\t\tc0S_m:units = \"S m-1\" ;\n",
      "\t\tc0S_m:standard_name = \"sea_water_electrical_conductivity\" ;\n",
      "\t\tt090C:units = \"degree_Celsius\" ;\n",
      "\t\tt090C:temperature_scale = \"ITS-90\" ;\n",
      "\t\tt090C:_FillValue = 9.96920996838687e+36 ;\n",
      "\t\tt090C:coordinates = \"latitude longitude prDM profile_name time\" ;\n",
      // The vendor's flag: what its values mean (CF's flags).
      "\t\tflag:long_name = \"scan flag\" ;\n",
      "\t\tflag:flag_values = 0. ;\n",
      "\t\tflag:flag_meanings = \"not_flagged\" ;\n",
      // The derived ones, from the derived table.
      "\t\tsalinity:units = \"1\" ;\n",
      "\t\tsigma_theta:standard_name = \"sea_water_sigma_theta\" ;\n",
      "\t\tsigma_theta:units = \"kg m-3\" ;\n",
      "\t\tsound_speed:standard_name = \"speed_of_sound_in_sea_water\" ;\n",
      "\t\tpotential_temperature:temperature_scale = \"ITS-90\" ;\n",
      "\t\tn2:units = \"s-2\" ;\n",
      "\t\tn2:standard_name = \"square_of_brunt_vaisala_frequency_in_sea_water\" ;\n",
      // Scalar coordinates from the header.
      "\tdouble latitude ;\n",
      "\t\tlatitude:units = \"degrees_north\" ;\n",
      "\t\tlongitude:units = \"degrees_east\" ;\n",
      "\t\ttime:units = \"seconds since 1970-01-01\" ;\n",
      "\t\ttime:calendar = \"standard\" ;\n",
      "\t\ttime:long_name = \"start time of the cast\" ;\n",
      "\t\ttime:standard_name = \"time\" ;\n",
      "\t\tprofile_name:_Encoding = \"utf-8\" ;\n",
      "\tchar profile_name(name_strlen) ;\n",
      "\t\tprofile_name:cf_role = \"profile_id\" ;\n",
      // Global attributes.
      "\t\t:Conventions = \"CF-1.8\" ;\n",
      "\t\t:featureType = \"profile\" ;\n",
      "\t\t:instrument = \"Sea-Bird SBE 9\" ;\n",
      "\t\t:instrument_file = \"C:\\\\data\\\\st01.hex\" ;\n",
      "\t\t:source_file = \"st01.cnv\" ;\n",
      "\t\t:history = \"datcnv_date = Aug 28 2008 12:38:17, 5.30a\\n\",\n",
      "\t\t\t\"datcnv_in = st01.hex st01.con\\n\",\n",
      " profile st01.cnv --output st01.nc\" ;\n",
      // Values: the bad temperature missing, the position and the start
      // time (2008-08-28T12:33:46 is 14119 days and 45226 s after 1970).
      " t090C = 20, 19, _, 17 ;\n",
      " dz_dtM = 0.5, 0.6, 0.7, 0.8 ;\n",
      " latitude = -25.4641666666667 ;\n",
      " longitude = 44.2556666666667 ;\n",
      " time = 1219926826 ;\n",
      " profile_name = \"st01.cnv\" ;\n",
  };
  for (const char *line : expected)
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
  // The vendor's bad value is never data.
  EXPECT_EQ(dump.out.find("9.99e-29"), std::string::npos);
  // The fill is netCDF's default for doubles to the last digit
  // (NC_FILL_DOUBLE, 9.9692099683868690e+36), which readers mask even where
  // they ignore _FillValue.
  const Outcome digits = shell("ncdump -h -p 9,17 st01.nc");
  ASSERT_EQ(digits.status, 0) << digits.err;
  EXPECT_NE(digits.out.find("\t\tt090C:_FillValue = 9.969209968386869e+36 ;\n"), std::string::npos)
      << digits.out;
}

// process with no step runs no stage that reads the inputs: the file still
// says what they are.
TEST_F(Tool, NetcdfOfACopyKnowsItsInputs) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  file("st01.cnv", kCast);
  const Outcome r = run("process st01.cnv --output p.nc");
  ASSERT_EQ(r.status, 0) << r.err;
  const Outcome dump = shell("ncdump -h p.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  for (const char *line :
       {"\tobs = UNLIMITED ; // (4 currently)\n", "\t\tprDM:units = \"dbar\" ;\n",
        "\t\tprDM:axis = \"Z\" ;\n", "\t\tc0S_m:units = \"S m-1\" ;\n",
        "\t\tc0S_m:standard_name = \"sea_water_electrical_conductivity\" ;\n",
        "\t\tt090C:temperature_scale = \"ITS-90\" ;\n", "\t\tdz_dtM:units = \"m s-1\" ;\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
  EXPECT_EQ(dump.out.find("salinity"), std::string::npos);
  // A file of pressure and oxygen alone: the pressure is still the
  // coordinate, in its unit.
  file("ox.csv", "pressure,oxygen\n1,5\n2,6\n");
  ASSERT_EQ(run("process ox.csv --output ox.nc").status, 0);
  const Outcome ox = shell("ncdump -h ox.nc");
  ASSERT_EQ(ox.status, 0) << ox.err;
  for (const char *line : {"\tobs = UNLIMITED ; // (2 currently)\n",
                           "\t\tpressure:units = \"dbar\" ;\n", "\t\tpressure:axis = \"Z\" ;\n"})
    EXPECT_NE(ox.out.find(line), std::string::npos) << line << "\nin\n" << ox.out;
}

TEST_F(Tool, NetcdfBinsRunAlongTheBinCentres) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  file("st01.cnv", kCast);
  const Outcome r =
      run("profile st01.cnv --bin 2 --cast all --output-format netcdf --output st01.bin");
  ASSERT_EQ(r.status, 0) << r.err;
  const Outcome dump = shell("ncdump st01.bin");
  ASSERT_EQ(dump.status, 0) << dump.err;
  // Bins 2 and 4: bin 2 holds 1 < P <= 3, so 1 dbar is above it; the scan
  // at 3 dbar, its temperature bad, is in no bin: 2 dbar alone, and 4.
  for (const char *line :
       {"\tdouble bin_pressure(bin_pressure) ;\n", "\t\tbin_pressure:axis = \"Z\" ;\n",
        "\tint nbin(bin_pressure) ;\n", " bin_pressure = 2, 4 ;\n", " nbin = 1, 1 ;\n",
        " t090C = 19, 17 ;\n", " prDM = 2, 4 ;\n", "\t\t:bin_width = 2. ;\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
  // The centres are never missing; no fill value on them.
  EXPECT_EQ(dump.out.find("bin_pressure:_FillValue"), std::string::npos);
}

// The casts of the cruise tests: two small CSV casts (b has oxygen, a
// not), one of a single row, two without a row; kCast with its position
// and start time (st01), without them (st02), without its longitude
// (st03), and from another instrument (st19).
void cruise_files(const fs::path &dir) {
  const auto file = [&](const char *name, const std::string &text) { spit(dir / name, text); };
  file("a.csv", "pressure,temperature,salinity\n0,10,35\n1,9,35\n2,8,35\n");
  file("b.csv", "pressure,temperature,salinity,oxygen\n1,7,34,5\n3,6,34,4\n");
  file("c.csv", "pressure,temperature,salinity\n4,5,34\n");
  file("e1.csv", "pressure,temperature,salinity\n");
  file("e2.csv", "pressure,temperature,salinity\n");
  file("st01.cnv", kCast);
  std::string bare, north;
  std::istringstream lines(kCast);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("NMEA") == std::string::npos && line.find("start_time") == std::string::npos)
      bare += line + "\n";
    if (line.find("NMEA Longitude") == std::string::npos) north += line + "\n";
  }
  file("st02.cnv", bare);
  file("st03.cnv", north);
  std::string other = bare;
  other.replace(0, other.find('\n'), "* Sea-Bird SBE19plus Data File:");
  file("st19.cnv", other);
  // A second cast with its position and time, as CF's profiles need.
  file("st04.cnv", kCast);
}

struct CruiseCase {
  const char *what;
  const char *command;  // a shell command, @tool@ the tool, writing `output`
  const char *output;
  std::vector<const char *> present;  // in what ncdump prints of `output`
  std::vector<const char *> absent;
  const char *note = nullptr;  // on standard error
};

// Casts into one file, binned (orthogonal, on the union of the bin
// centres) and not (a contiguous ragged array), as ncdump prints them.
TEST_F(Tool, NetcdfCruiseInBothRepresentations) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  cruise_files(dir_);
  const CruiseCase cases[] = {
      // Bins 1, 2 of a (0 dbar is above bin 1, which holds 0.5 < P <= 1.5)
      // and 1, 3 of b: three centres; a has no oxygen.
      {"bins of two casts",
       "@tool@ profile a.csv b.csv --bin 1 --cast all --latitude 10 --output bins.nc",
       "bins.nc",
       {"\tprofile = 2 ;\n", "\tbin_pressure = 3 ;\n",
        "\tdouble temperature(profile, bin_pressure) ;\n",
        "\tchar profile_name(profile, name_strlen) ;\n", " bin_pressure = 1, 2, 3 ;\n",
        " temperature =\n  9, 8, _,\n  7, _, 6 ;\n", " oxygen =\n  _, _, _,\n  5, _, 4 ;\n",
        " nbin =\n  1, 1, 0,\n  1, 0, 1 ;\n", " latitude = 10, 10 ;\n",
        "\t\tlatitude:standard_name = \"latitude\" ;\n", "  \"a.csv\",\n  \"b.csv\" ;\n",
        "\t\ttemperature:coordinates = \"latitude profile_name\" ;\n", "\t\t:bin_width = 1. ;\n"},
       {}},
      // Each profile's own position and start time from its header (25
      // 27.85 S, 044 15.34 E; Aug 28 2008 12:33:46 UTC is 1219926826 s),
      // missing for a cast whose header has none.
      {"each profile's position and start time",
       "@tool@ profile st01.cnv st02.cnv --bin 1 --output where.nc",
       "where.nc",
       {" latitude = -25.4641666666667, _ ;\n", " longitude = 44.2556666666667, _ ;\n",
        // One instrument of two casts of it.
        "\t\t:instrument = \"Sea-Bird SBE 9\" ;\n", " time = 1219926826, _ ;\n",
        "\t\tlatitude:units = \"degrees_north\" ;\n", "\t\tlongitude:units = \"degrees_east\" ;\n",
        "\t\ttime:units = \"seconds since 1970-01-01\" ;\n"},
       {}},
      {"standard input as one of the casts",
       "@tool@ profile st01.cnv - --bin 1 --output piped.nc < st02.cnv",
       "piped.nc",
       {"\tprofile = 2 ;\n", " time = 1219926826, _ ;\n"},
       {}},
      // Each profile's latitude, and no longitude at all.
      {"a latitude without a longitude",
       "@tool@ profile st03.cnv st02.cnv --bin 1 --output lat.nc",
       "lat.nc",
       {" latitude = -25.4641666666667, _ ;\n"},
       {"longitude"}},
      // A file of no observations, each profile empty.
      {"casts without a row",
       "@tool@ profile e1.csv e2.csv --output empty.nc",
       "empty.nc",
       {" rowSize = 0, 0 ;\n"},
       {}},
      {"casts of scans, one of a single row last",
       "@tool@ profile a.csv b.csv c.csv --output scans.nc",
       "scans.nc",
       {"\tobs = UNLIMITED ; // (6 currently)\n", "\tdouble temperature(obs) ;\n",
        "\tint rowSize(profile) ;\n",
        "\t\trowSize:comment = \"the rows of each profile in turn along obs, in the order of "
        "profile\" ;\n",
        " rowSize = 3, 2, 1 ;\n", " temperature = 10, 9, 8, 7, 6, 5 ;\n",
        " pressure = 0, 1, 2, 1, 3, 4 ;\n", " oxygen = _, _, _, 5, 4, _ ;\n",
        "\t\ttemperature:coordinates = \"pressure\" ;\n", "\t\tpressure:axis = \"Z\" ;\n"},
       {"latitude", "featureType", "sample_dimension", "cf_role"},
       "seawater: c.csv: its profile has no latitude, longitude or time: the NetCDF file is not "
       "marked as CF profiles (featureType), which need each cast's latitude, longitude and time "
       "(give --latitude and --longitude)\n"},
      // Casts with their positions and times: CF's contiguous ragged array;
      // --longitude stands for every cast's own.
      {"casts of scans with their positions and times",
       "@tool@ profile st01.cnv st03.cnv --output ragged.nc --longitude 44.5",
       "ragged.nc",
       {"\tobs = UNLIMITED ; // (8 currently)\n", "\t\trowSize:sample_dimension = \"obs\" ;\n",
        " rowSize = 4, 4 ;\n", "\t\t:featureType = \"profile\" ;\n",
        "\t\tprofile_name:cf_role = \"profile_id\" ;\n",
        "\t\tt090C:coordinates = \"latitude longitude prDM profile_name time\" ;\n",
        " longitude = 44.5, 44.5 ;\n"},
       {}},
  };
  for (const CruiseCase &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = shell(c.command);
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
    if (c.note != nullptr)
      EXPECT_NE(r.err.find(c.note), std::string::npos) << c.what << ": " << r.err;
    const Outcome dump = shell(std::string("ncdump ") + c.output);
    ASSERT_EQ(dump.status, 0) << c.what << ": " << dump.err;
    for (const char *line : c.present)
      EXPECT_NE(dump.out.find(line), std::string::npos) << c.what << ": no " << line << "\nin\n"
                                                        << dump.out;
    for (const char *text : c.absent)
      EXPECT_EQ(dump.out.find(text), std::string::npos) << c.what << ": " << text;
  }
  // Standard input is read once.
  const Outcome twice = run("profile st01.cnv - - --bin 1 --output twice.nc");
  EXPECT_EQ(twice.status, 2);
  EXPECT_EQ(twice.err, "seawater: standard input can be read once: name it (-) once\n");
  EXPECT_FALSE(fs::exists(dir_ / "twice.nc"));
}

// What ncdump prints of a file's global attributes, from the line after
// "// global attributes:" to the end of the header.
std::string globals_of(const std::string &dump) {
  const std::size_t at = dump.find("// global attributes:\n");
  if (at == std::string::npos) return "";
  const std::size_t from = at + 22;
  const std::size_t to = dump.find("\n}", from);
  return dump.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
}

// A cruise file's global attributes: the conventions and the feature type
// the readers go by, every instrument of its casts once, the bin width of
// a binned file, the history of each cast under its name, then the
// command; none of a single cast's own (its source file, its raw file).
// The layout of the variables is not looked at.
TEST_F(Tool, NetcdfCruiseGlobals) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  cruise_files(dir_);
  const std::string st01 =
      "\"st01.cnv: datcnv_date = Aug 28 2008 12:38:17, 5.30a\\n\",\n"
      "\t\t\t\"st01.cnv: datcnv_in = st01.hex st01.con\\n\",\n";
  const std::string st02 =
      "\t\t\t\"st02.cnv: datcnv_date = Aug 28 2008 12:38:17, 5.30a\\n\",\n"
      "\t\t\t\"st02.cnv: datcnv_in = st01.hex st01.con\\n\",\n";
  const std::string st04 =
      "\t\t\t\"st04.cnv: datcnv_date = Aug 28 2008 12:38:17, 5.30a\\n\",\n"
      "\t\t\t\"st04.cnv: datcnv_in = st01.hex st01.con\\n\",\n";
  const struct {
    const char *what, *args;
    std::vector<std::string> present;  // in this order
    std::vector<const char *> absent;
  } cases[] = {
      {"scans",
       "profile st01.cnv st04.cnv --output g.nc",
       {"\t\t:Conventions = \"CF-1.8\" ;\n", "\t\t:featureType = \"profile\" ;\n",
        "\t\t:instrument = \"Sea-Bird SBE 9\" ;\n", "\t\t:history = " + st01 + st04,
        " profile st01.cnv st04.cnv --output g.nc\" ;\n"},
       {":bin_width", ":source_file", ":instrument_file"}},
      {"bins",
       "profile st01.cnv st04.cnv --bin 1 --output g.nc",
       {"\t\t:Conventions = \"CF-1.8\" ;\n", "\t\t:featureType = \"profile\" ;\n",
        "\t\t:instrument = \"Sea-Bird SBE 9\" ;\n", "\t\t:bin_width = 1. ;\n",
        "\t\t:history = " + st01 + st04, " profile st01.cnv st04.cnv --bin 1 --output g.nc\" ;\n"},
       {":source_file", ":instrument_file"}},
      // A CSV cast has no instrument and no history of its own, nor a
      // position and time: the file claims no CF feature type.
      {"two instruments and a CSV cast",
       "process st01.cnv a.csv st19.cnv st02.cnv --bin 0.5 --output g.nc",
       {"\t\t:Conventions = \"CF-1.8\" ;\n",
        "\t\t:instrument = \"Sea-Bird SBE 9, Sea-Bird SBE19plus\" ;\n", "\t\t:bin_width = 0.5 ;\n",
        "\t\t:history = " + st01 +
            "\t\t\t\"st19.cnv: datcnv_date = Aug 28 2008 12:38:17, 5.30a\\n\",\n" +
            "\t\t\t\"st19.cnv: datcnv_in = st01.hex st01.con\\n\",\n" + st02,
        " process st01.cnv a.csv st19.cnv st02.cnv --bin 0.5 --output g.nc\" ;\n"},
       {"a.csv:", ":source_file", ":featureType"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "g.nc");
    const Outcome r = run(c.args);
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
    const Outcome dump = shell("ncdump -h g.nc");
    ASSERT_EQ(dump.status, 0) << c.what << ": " << dump.err;
    const std::string globals = globals_of(dump.out);
    std::size_t at = 0;
    for (const std::string &line : c.present) {
      const std::size_t found = globals.find(line, at);
      EXPECT_NE(found, std::string::npos) << c.what << ": no " << line << " (or out of order) in\n"
                                          << globals;
      if (found != std::string::npos) at = found + line.size();
    }
    for (const char *text : c.absent)
      EXPECT_EQ(globals.find(text), std::string::npos) << c.what << ": " << text << " in\n"
                                                       << globals;
  }
}

// A field that is not a number is missing in the file, and counted.
TEST_F(Tool, NetcdfTextFieldsAreMissingAndSaid) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  file("s.csv",
       "pressure,temperature,salinity,station,cast\n0,10,35,A1,1\n5,9,35,7,x\n9,8,35,B2,1\n");
  const Outcome r = run("profile s.csv --output s.nc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("seawater: s.csv: column station: 2 fields are not a number: missing "
                       "(_FillValue) in the NetCDF file\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("seawater: s.csv: column cast: 1 field is not a number: missing "
                       "(_FillValue) in the NetCDF file\n"),
            std::string::npos)
      << r.err;
  const Outcome dump = shell("ncdump -v station s.nc");
  EXPECT_NE(dump.out.find(" station = _, 7, _ ;\n"), std::string::npos) << dump.out;
}

TEST_F(Tool, NetcdfNeedsARegularFile) {
  file("st01.cnv", kCast);
  Outcome r = run("profile st01.cnv --output-format netcdf");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "seawater: --output-format: netcdf cannot go to standard output: give --output FILE "
            "or --output-dir DIR\n");
  r = run("profile st01.cnv --output /dev/null --output-format netcdf");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "seawater: st01.cnv: NetCDF is written to a regular file (the library seeks in it), "
            "not to standard output, a device or a FIFO\n");
  r = run("profile st01.cnv --output nodir/st01.nc");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "seawater: nodir/st01.nc: cannot create: No such file or directory\n");
  // The same for a cruise in one file.
  r = run("profile st01.cnv st01.cnv --bin 1 --output nodir/cruise.nc");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "seawater: nodir/cruise.nc: cannot create: No such file or directory\n");
}

// A name made valid that another column holds already takes _2; each
// keeps the column's own name in original_name.
TEST_F(Tool, NetcdfNamesMadeValidStayApart) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  file("nm.csv", "pressure,temperature,salinity,c/x,c_x\n0,10,35,1,2\n5,9,35,3,4\n");
  ASSERT_EQ(run("profile nm.csv --output nm.nc").status, 0);
  const Outcome dump = shell("ncdump nm.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  for (const char *line :
       {"\t\tc_x:original_name = \"c/x\" ;\n", "\t\tc_x_2:original_name = \"c_x\" ;\n",
        " c_x = 1, 3 ;\n", " c_x_2 = 2, 4 ;\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
}

TEST_F(Tool, NetcdfOfMoreRowsThanABlock) {
  // Rows go to the file a block of 16384 at a time: every row once.
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  std::string cast = "pressure,temperature,salinity\n";
  for (int i = 0; i < 40000; ++i) cast += std::to_string(i) + ",10,35\n";
  file("long.csv", cast);
  ASSERT_EQ(run("profile long.csv --output long.nc").status, 0);
  const Outcome dump = shell("ncdump -v pressure long.nc | tail -3");
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("39997, 39998, 39999 ;\n"), std::string::npos) << dump.out;
  const Outcome head = shell("ncdump -h long.nc");
  EXPECT_NE(head.out.find("obs = UNLIMITED ; // (40000 currently)"), std::string::npos) << head.out;
}

// A write that fails (here the file size limit, as a full disk would)
// leaves no file, no temporary, and an old file as it was. In a cruise file
// the run stops at the cast whose rows could not be written: the cast after
// it (whose error would be said) is never read.
TEST_F(Tool, NetcdfFailedWriteLeavesNoFile) {
  std::string cast = "pressure,temperature,salinity\n";
  for (int i = 0; i < 20000; ++i) cast += std::to_string(i % 5000) + ",10,35\n";
  file("big.csv", cast);
  file("small.csv", "pressure,temperature,salinity\n0,10,35\n");
  ASSERT_EQ(run("profile small.csv --output old.nc").status, 0);
  const std::string old = slurp(dir_ / "old.nc");
  for (const char *out : {"new.nc", "old.nc"}) {
    const Outcome r = shell("(trap '' XFSZ; ulimit -f 64; @tool@ profile big.csv --output " +
                            std::string(out) + ")");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "seawater: " + std::string(out) + ": cannot write: File too large; " + out +
                         " not written\n");
  }
  // A file so small that it fails while its definitions are written (a
  // limit of 8 KiB): netCDF-C crashed when handed the failed file back.
  const Outcome tiny =
      shell("(trap '' XFSZ; ulimit -f 8; @tool@ profile small.csv --output tiny.nc)");
  EXPECT_EQ(tiny.status, 1) << tiny.err;
  EXPECT_EQ(tiny.err, "seawater: tiny.nc: cannot write: File too large; tiny.nc not written\n");
  EXPECT_FALSE(fs::exists(dir_ / "tiny.nc"));
  file("bad.csv", "pressure,temperature,salinity\n0,x,35\n");
  const Outcome cruise =
      shell("(trap '' XFSZ; ulimit -f 64; @tool@ profile big.csv bad.csv --output new.nc)");
  EXPECT_EQ(cruise.status, 1) << cruise.err;
  EXPECT_EQ(cruise.err, "seawater: new.nc: cannot write: File too large; new.nc not written\n");
  EXPECT_FALSE(fs::exists(dir_ / "new.nc"));
  EXPECT_EQ(slurp(dir_ / "old.nc"), old);
  for (const auto &entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
        << "temporary left behind: " << entry.path();
}

TEST_F(Tool, NetcdfCruiseRefusals) {
  file("a.csv", "pressure,temperature,salinity\n0,10,35\n5,9,35\n");
  file("b.csv", "pressure,temperature,salinity\n0,10,35\n5,9,35\n");
  file("c.cnv", kCast);
  // The cruise file is one of the casts; and a device is no place for one.
  file("old.nc", "pressure,temperature,salinity\n0,10,35\n");
  Outcome self = run("profile a.csv ./old.nc --bin 1 --output old.nc");
  EXPECT_EQ(self.status, 2);
  EXPECT_EQ(self.err, "seawater: ./old.nc: --output old.nc would replace the input\n");
  EXPECT_EQ(slurp(dir_ / "old.nc"), "pressure,temperature,salinity\n0,10,35\n");
  self = run("profile a.csv b.csv --bin 1 --latitude 0 --output /dev/null --output-format netcdf");
  EXPECT_EQ(self.status, 2);
  EXPECT_NE(self.err.find("NetCDF is written to a regular file"), std::string::npos) << self.err;
  // Casts of scans along different pressure columns cannot share obs.
  Outcome r = run("profile a.csv c.cnv --output cruise.nc");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("seawater: c.cnv: its profile runs along prDM, the cruise's along "
                       "pressure: one file of casts of scans needs one pressure variable; bin "
                       "them (--bin) or write a file each (--output-dir); cruise.nc not written\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "cruise.nc"));
  // One name in two units cannot be one variable.
  file("m.cnv",
       "* Sea-Bird SBE 9 Data File:\n# name 0 = prDM: Pressure [db]\n# name 1 = t090C: T [ITS-90, "
       "deg C]\n# name 2 = sal00: S [PSU]\n# name 3 = x: thing [m]\n*END*\n 1 10 35 1\n 2 9 35 "
       "2\n");
  file("s.cnv",
       "* Sea-Bird SBE 9 Data File:\n# name 0 = prDM: Pressure [db]\n# name 1 = t090C: T [ITS-90, "
       "deg C]\n# name 2 = sal00: S [PSU]\n# name 3 = x: thing [seconds]\n*END*\n 1 10 35 1\n 2 "
       "9 35 2\n");
  r = run("profile m.cnv s.cnv --bin 1 --output cruise.nc");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("seawater: s.cnv: its x is in \"s\", the cruise's in \"m\": they cannot "
                       "share a variable; cruise.nc not written\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "cruise.nc"));
  // A cast that fails leaves no cruise file.
  file("bad.csv", "pressure,temperature,salinity\n0,x,35\n");
  r = run("profile a.csv bad.csv --output cruise.nc");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("bad.csv: line 2, column temperature"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; cruise.nc not written\n"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "cruise.nc"));
  // CSV holds one cast a file.
  r = run("profile a.csv b.csv --output cruise.csv");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "seawater: several input files need --output-dir, or --output FILE.nc for one "
            "NetCDF file\n");
  ASSERT_EQ(run("profile a.csv b.csv --output cruise.nc").status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "cruise.nc"));
  // --output-dir writes one file each, named by the format's extension.
  ASSERT_EQ(run("profile a.csv b.csv --output-dir out --output-format netcdf").status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "out" / "a.nc"));
  EXPECT_TRUE(fs::exists(dir_ / "out" / "b.nc"));
}

// The profile's vertical axis is its pressure (the bin centre with
// --bin), whichever column comes first: here the elapsed time, as in the
// vendor's SBE 19plus files.
TEST_F(Tool, NetcdfVerticalAxisIsThePressure) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  file("t.cnv",
       "* Sea-Bird SBE19plus  Data File:\n"
       "# name 0 = timeS: Time, Elapsed [seconds]\n"
       "# name 1 = c0mS/cm: Conductivity [mS/cm]\n"
       "# name 2 = prdM: Pressure, Strain Gauge [db]\n"
       "# name 3 = tv290C: Temperature [ITS-90, deg C]\n"
       "# name 4 = flag:  0.000e+00\n"
       "# interval = seconds: 0.25\n"
       "*END*\n"
       "      0.000  50.000000      1.000    20.0000  0.000e+00\n"
       "      0.250  49.000000      2.000    19.0000  0.000e+00\n"
       "      0.500  48.000000      1.800    18.0000  0.000e+00\n"
       "      0.750  47.000000      3.000    17.0000  0.000e+00\n");
  ASSERT_EQ(run("process t.cnv --output scans.nc").status, 0);
  Outcome dump = shell("ncdump -h scans.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  for (const char *line :
       {"\t\tprdM:axis = \"Z\" ;\n", "\t\tprdM:positive = \"down\" ;\n",
        "\t\ttimeS:coordinates = \"prdM profile_name\" ;\n", "\tdouble timeS(obs) ;\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
  EXPECT_EQ(dump.out.find(":axis = \"Z\""), dump.out.rfind(":axis = \"Z\"")) << dump.out;
  EXPECT_EQ(dump.out.find("timeS:axis"), std::string::npos) << dump.out;
  ASSERT_EQ(run("profile t.cnv --bin 1 --output bins.nc").status, 0);
  dump = shell("ncdump -h bins.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  for (const char *line : {"\tdouble bin_pressure(bin_pressure) ;\n",
                           "\t\tbin_pressure:axis = \"Z\" ;\n", "\tdouble timeS(bin_pressure) ;\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
  EXPECT_EQ(dump.out.find(":axis = \"Z\""), dump.out.rfind(":axis = \"Z\"")) << dump.out;
  EXPECT_EQ(dump.out.find("bin_pressure:_FillValue"), std::string::npos) << dump.out;
}

// The same of the vendor's own cast, its first column timeS.
TEST_F(Tool, NetcdfVerticalAxisOfTheVendorsCast) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  const fs::path cast = vendor_file("SBE19plus_01906398_2019_07_15_0033_cropped.cnv");
  REQUIRE_VENDOR_FILE(cast);
  ASSERT_EQ(run("process " + quote(cast.string()) + " --output x.nc").status, 0);
  const Outcome dump = shell("ncdump -h x.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("\t\tprdM:axis = \"Z\" ;\n"), std::string::npos) << dump.out;
  EXPECT_EQ(dump.out.find(":axis = \"Z\""), dump.out.rfind(":axis = \"Z\"")) << dump.out;
  EXPECT_NE(dump.out.find("\t\ttimeS:coordinates = \"prdM profile_name time\" ;\n"),
            std::string::npos)
      << dump.out;
}

// Bins that do not run one way (--cast both: down, then up) cannot be a
// coordinate variable: they lie along obs, every row kept, in a cast's
// file and in a cruise's.
TEST_F(Tool, NetcdfBinsOfBothLegsAlongObs) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  file("v.csv", "pressure,temperature,salinity\n1,10,35\n2,9,35\n3,8,35\n2.1,8.5,35\n1.1,9.5,35\n");
  file("w.csv", "pressure,temperature,salinity\n1,11,35\n2,10,35\n1.2,10.5,35\n");
  ASSERT_EQ(run("profile v.csv --bin 1 --cast both --output v.nc").status, 0);
  Outcome dump = shell("ncdump v.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  for (const char *line :
       {"\tobs = UNLIMITED ; // (5 currently)\n", "\tdouble bin_pressure(obs) ;\n",
        "\t\tbin_pressure:axis = \"Z\" ;\n", " bin_pressure = 1, 2, 3, 2, 1 ;\n",
        " temperature = 10, 9, 8, 8.5, 9.5 ;\n",
        "\t\ttemperature:coordinates = \"bin_pressure profile_name\" ;\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
  // Each cast's rows in turn: none lost to another of the same centre.
  ASSERT_EQ(run("profile v.csv w.csv --bin 1 --cast both --output both.nc").status, 0);
  dump = shell("ncdump both.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  for (const char *line : {"\tobs = UNLIMITED ; // (8 currently)\n", " rowSize = 5, 3 ;\n",
                           " bin_pressure = 1, 2, 3, 2, 1, 1, 2, 1 ;\n",
                           " temperature = 10, 9, 8, 8.5, 9.5, 11, 10, 10.5 ;\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
  // Every variable of the two: the first cast's values, then the second's.
  ASSERT_EQ(run("profile w.csv --bin 1 --cast both --output w.nc").status, 0);
  const std::string v = shell("ncdump v.nc").out, w = shell("ncdump w.nc").out;
  const std::vector<std::string> names = data_names(v);
  EXPECT_GE(names.size(), 15U);
  for (const std::string &name : names)
    if (name != "profile_name")
      EXPECT_EQ(data_of(dump.out, name), data_of(v, name) + ", " + data_of(w, name)) << name;
  // One leg each: along the union of the centres.
  ASSERT_EQ(run("profile v.csv w.csv --bin 1 --output down.nc").status, 0);
  dump = shell("ncdump down.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  // (The downcast runs to one scan past the deepest, as the vendor's: 2.1
  // dbar is in v's bin 2, 1.2 in w's bin 1.)
  for (const char *line : {"\tdouble bin_pressure(bin_pressure) ;\n",
                           " temperature =\n  10, 8.75, 8,\n  10.75, 10, _ ;\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
}

// The time is the cast's only where the vendor marks the start time as the
// instrument's, the GPS's or the acquisition computer's clock in UTC; the
// file is a CF profile only with it.
TEST_F(Tool, NetcdfTimeOnlyFromTheCastsClock) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  const struct {
    const char *line;
    bool time;
    const char *note;
  } cases[] = {
      {"# start_time = Aug 28 2008 12:33:46 [Instrument's time stamp, header]", true, ""},
      {"# start_time = Aug 28 2008 12:33:46 [Instrument's time stamp, first data scan]", true, ""},
      {"# start_time = Aug 28 2008 12:33:46 [NMEA time, header]", true, ""},
      {"# start_time = Aug 28 2008 12:33:46 [System UTC, header]", true, ""},
      {"# start_time = Aug 28 2008 12:33:46 [DatCnv date, localtime]", false,
       "seawater: c.cnv: the header's start time 2008-08-28T12:33:46 is marked \"DatCnv date, "
       "localtime\", not the instrument's or NMEA clock: no time in the NetCDF file\n"},
      {"# start_time = Aug 28 2008 12:33:46", false,
       "seawater: c.cnv: the header's start time 2008-08-28T12:33:46 does not say whose clock "
       "it is (the instrument's or NMEA): no time in the NetCDF file\n"},
      {"", false, ""},
  };
  for (const auto &c : cases) {
    file("c.cnv", with_start_time(c.line));
    const Outcome r = run("profile c.cnv --output c.nc");
    ASSERT_EQ(r.status, 0) << r.err;
    const Outcome dump = shell("ncdump c.nc");
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out.find(" time = 1219926826 ;\n") != std::string::npos, c.time) << c.line;
    EXPECT_EQ(dump.out.find("\t\t:featureType = \"profile\" ;\n") != std::string::npos, c.time)
        << c.line;
    EXPECT_EQ(dump.out.find("cf_role") != std::string::npos, c.time) << c.line;
    if (*c.note != '\0') EXPECT_NE(r.err.find(c.note), std::string::npos) << r.err;
    const std::string feature =
        "seawater: c.cnv: no time: the NetCDF file is not marked as a CF profile "
        "(featureType), which needs the cast's latitude, longitude and time\n";
    EXPECT_EQ(r.err.find(feature) != std::string::npos, !c.time) << r.err;
  }
}

// Without a position there is no CF profile either; --latitude and
// --longitude give one.
TEST_F(Tool, NetcdfProfileNeedsAPosition) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  std::string bare;
  std::istringstream lines(kCast);
  for (std::string line; std::getline(lines, line);)
    if (line.find("NMEA") == std::string::npos) bare += line + "\n";
  file("b.cnv", bare);
  Outcome r = run("profile b.cnv --output b.nc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("seawater: b.cnv: no latitude or longitude: the NetCDF file is not marked "
                       "as a CF profile (featureType), which needs the cast's latitude, longitude "
                       "and time (give --latitude and --longitude)\n"),
            std::string::npos)
      << r.err;
  Outcome dump = shell("ncdump -h b.nc");
  EXPECT_EQ(dump.out.find("featureType"), std::string::npos) << dump.out;
  EXPECT_EQ(dump.out.find("double latitude"), std::string::npos) << dump.out;
  r = run("profile b.cnv --latitude -25.5 --longitude 44.25 --output b.nc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("featureType"), std::string::npos) << r.err;
  dump = shell("ncdump b.nc");
  for (const char *line : {"\t\t:featureType = \"profile\" ;\n", " latitude = -25.5 ;\n",
                           " longitude = 44.25 ;\n", " time = 1219926826 ;\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
  // --longitude overrides the header's, and is a longitude.
  file("st01.cnv", kCast);
  for (const std::string edge : {"-180", "180"}) {
    ASSERT_EQ(run("profile st01.cnv --longitude " + edge + " --output s.nc").status, 0);
    EXPECT_NE(shell("ncdump -v longitude s.nc").out.find(" longitude = " + edge + " ;\n"),
              std::string::npos)
        << edge;
  }
  for (const char *bad : {"180.5", "-200", "nan"}) {
    r = run("profile st01.cnv --longitude " + std::string(bad) + " --output s.nc");
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_NE(r.err.find("--longitude"), std::string::npos) << r.err;
  }
  EXPECT_NE(
      run("profile st01.cnv --longitude 200 --output s.nc").err.find("200 is outside [-180, 180]"),
      std::string::npos);
}

// CF tells names apart ignoring case: a name taken in any case takes the
// next suffix, in a cast's file and across a cruise's casts (prDM and prdM).
TEST_F(Tool, NetcdfNamesEqualIgnoringCaseStayApart) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  file("n.csv", "pressure,temperature,salinity,ox/a,Ox_A,Time\n0,10,35,1,2,3\n5,9,35,3,4,5\n");
  ASSERT_EQ(run("profile n.csv --output n.nc").status, 0);
  Outcome dump = shell("ncdump n.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  for (const char *line : {" ox_a = 1, 3 ;\n", " Ox_A_2 = 2, 4 ;\n", " Time = 3, 5 ;\n",
                           "\t\tOx_A_2:original_name = \"Ox_A\" ;\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
  file("a.cnv", kCast);
  std::string strain = kCast;
  strain.replace(strain.find("prDM: Pressure, Digiquartz"), 4, "prdM");
  file("b.cnv", strain);
  ASSERT_EQ(run("profile a.cnv b.cnv --bin 1 --output cruise.nc").status, 0);
  dump = shell("ncdump -h cruise.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  for (const char *line :
       {"\tdouble prDM(profile, bin_pressure) ;\n", "\tdouble prdM_2(profile, bin_pressure) ;\n",
        "\t\tprdM_2:original_name = \"prdM\" ;\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
  // Every name once, in any case.
  std::set<std::string> seen;
  static const std::regex variable(R"(\n\t(?:double|int|char) ([A-Za-z0-9_]+)\()");
  for (auto m = std::sregex_iterator(dump.out.begin(), dump.out.end(), variable);
       m != std::sregex_iterator(); ++m) {
    std::string lower = (*m)[1];
    for (char &ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(seen.insert(lower).second) << (*m)[1];
  }
  EXPECT_GT(seen.size(), 20U);
}

// A cruise's variable holds one temperature scale: an IPTS-68 cast beside
// an ITS-90 one is refused, as two units are.
TEST_F(Tool, NetcdfCruiseOfMixedScalesIsRefused) {
  file("a.cnv", kCast);
  std::string old = kCast;
  old.replace(old.find("t090C: Temperature [ITS-90, deg C]"), 34,
              "t068C: Temperature [IPTS-68, deg C]");
  file("b.cnv", old);
  for (const char *args : {"--bin 1", ""}) {
    const Outcome r = run("profile a.cnv b.cnv " + std::string(args) + " --output cruise.nc");
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("seawater: b.cnv: its freezing_point is on the IPTS-68 scale, the "
                         "cruise's on ITS-90: they cannot share a variable; write a file each "
                         "(--output-dir); cruise.nc not written\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "cruise.nc"));
  }
  // Casts on one scale join.
  file("c.cnv", old);
  EXPECT_EQ(run("profile b.cnv c.cnv --bin 1 --output cruise.nc").status, 0);
}

// A .cnv unit beyond the vendor's spellings: as UDUNITS reads it, else left
// out and said.
TEST_F(Tool, NetcdfUnitsLeftOutAreSaid) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  file("u.cnv",
       "* Sea-Bird SBE 9 Data File:\n"
       "# name 0 = prDM: Pressure, Digiquartz [db]\n"
       "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
       "# name 2 = c0S/m: Conductivity [S/m]\n"
       "# name 3 = dz/dtF: Descent Rate [ft/s]\n"
       "# name 4 = sbox0dV/dT: Oxygen, SBE 43 [dov/dt]\n"
       "# name 5 = tu: Turbidity [NTU]\n"
       "*END*\n"
       "      1.000    20.0000   5.000000      1.000     0.0100     0.5000\n"
       "      2.000    19.0000   4.900000      1.500     0.0200     0.6000\n");
  const Outcome r = run("profile u.cnv --output u.nc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("seawater: u.cnv: units that UDUNITS does not know, left out of the NetCDF "
                       "file: sbox0dV/dT [dov/dt], tu [NTU]\n"),
            std::string::npos)
      << r.err;
  const Outcome dump = shell("ncdump -h u.nc");
  EXPECT_EQ(dump.out.find("sbox0dV_dT:units"), std::string::npos) << dump.out;
  EXPECT_EQ(dump.out.find("tu:units"), std::string::npos) << dump.out;
#ifdef SEAWATER_HAVE_UDUNITS
  EXPECT_NE(dump.out.find("\t\tdz_dtF:units = \"ft/s\" ;\n"), std::string::npos) << dump.out;
#endif
}

// Every standard name a file can get is one of the CF table's (a list of
// them, with the table's version, is in cf_names.hpp): derived columns,
// the inputs, bins of pressure and of depth, a latitude column, the
// profile's coordinates.
TEST_F(Tool, NetcdfStandardNamesAreTheTables) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  file("st01.cnv", kCast);
  file("lat.csv", "pressure,temperature,salinity,latitude\n1,10,35,10\n5,9,35,10\n");
  file("c.csv", "pressure,temperature,conductivity\n1,10,40\n5,9,40\n");
  std::set<std::string> names;
  int k = 0;
  for (const char *args : {"st01.cnv", "st01.cnv --bin 1", "st01.cnv --bin 1 --bin-type depth",
                           "st01.cnv --reference-pressure 1000", "lat.csv", "c.csv --latitude 10",
                           "st01.cnv st01.cnv --bin 1", "st01.cnv st01.cnv"}) {
    const std::string out = "n" + std::to_string(k++) + ".nc";
    ASSERT_EQ(run("profile " + std::string(args) + " --output " + out).status, 0) << args;
    const Outcome dump = shell("ncdump -h " + out);
    ASSERT_EQ(dump.status, 0) << dump.err;
    const std::set<std::string> got = standard_names(dump.out);
    names.insert(got.begin(), got.end());
  }
  for (const std::string &name : names)
    EXPECT_EQ(cf_names::standard_names().count(name), 1U) << name;
  // Those above give every one of the list.
  EXPECT_EQ(names, cf_names::standard_names());
}

// The CF conventions' own checker (../shared/tools/cf, at CF-1.8 with its
// tables) finds no error and gives no warning for the files the command
// writes of the shared casts and the vendor's.
TEST_F(Tool, NetcdfFilesPassTheCfChecker) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  const fs::path cf = fs::path(SEAWATER_VENDOR_DIR) / ".." / ".." / "tools" / "cf";
  if (!fs::exists(cf / "cfchecks")) GTEST_SKIP() << "the CF checker " << cf << " is absent";
  if (shell("/usr/bin/python3 -c 'import netCDF4, numpy, cftime, packaging, future, "
            "ctypes.util; assert ctypes.util.find_library(\"udunits2\")'")
          .status != 0)
    GTEST_SKIP() << "the CF checker's Python dependencies are absent (sh scripts/deps.sh test)";
  const fs::path casts = fs::path(SEAWATER_VENDOR_DIR) / "..";
  REQUIRE_VENDOR_FILE(casts / "sta0860.cnv");
  REQUIRE_VENDOR_FILE(casts / "vendor" / "g01mcan06c.hex");
  auto at = [&](const char *name) { return quote((casts / name).string()); };
  const std::string sta = at("sta0860.cnv"), ox = at("SBE19plus_0033-seasoft-convert-Ox-Sat.cnv"),
                    cast2 = at("vendor/CAST0002_mod.cnv"),
                    v19 = at("vendor/19plus_V2_CTD-processing_example.cnv"),
                    cropped = at("vendor/SBE19plus_01906398_2019_07_15_0033_cropped.cnv");
  const std::vector<std::pair<std::string, std::string>> files = {
      {"sta0860", "profile " + sta},
      {"oxsat", "profile " + ox},
      {"sta0860_bin", "profile " + sta + " --bin 1"},
      {"oxsat_bin", "profile " + ox + " --bin 1"},
      {"cast2", "process " + cast2 + " --filter prSM=0.5"},
      {"cruise_bins", "profile " + ox + " " + cast2 + " " + v19 + " --bin 1"},
      {"cruise_scans",
       "profile " + ox + " " + v19 + " " + cropped + " --latitude 10 --longitude -20"},
      // The vendor's casts: scans, bins, both legs, time bins, a binned
      // .cnv, raw .hex files, cruises.
      {"v19", "profile " + v19},
      {"v19_bin", "profile " + v19 + " --bin 1"},
      {"cropped", "process " + cropped},
      {"cropped_both", "process " + cropped + " --bin 1 --cast both"},
      {"cropped_time", "process " + cropped + " --bin 10 --bin-type seconds"},
      {"o2",
       "profile " + at("vendor/SBE19plus_01906398_2019_07_15_0033-seasoft-convert-o2-full.cnv")},
      {"binavg", "profile " + at("vendor/SBE19plus_01906398_2019_07_15_0033_cropped_binavg.cnv")},
      {"loop", "process " + at("vendor/CAST0002_mod_filt_loop_min_v.cnv")},
      {"hex19", "profile " + at("vendor/19plus_V2.hex")},
      {"hex911", "profile " + at("vendor/g01mcan06c.hex") + " --xmlcon " + at("vendor/g01.xmlcon")},
      {"vcruise_bins", "profile " + cast2 + " " + v19 + " " + cropped + " --bin 2 --cast up"},
      {"vcruise_scans", "process " + v19 + " " +
                            at("vendor/19plus_V2_CTD-processing_example_wild_edit.cnv") +
                            " --latitude 10 --longitude -20"},
  };
  const std::string tables = quote((cf / "tables").string());
  for (const auto &[name, args] : files) {
    const Outcome made = run(args + " --output " + name + ".nc");
    ASSERT_EQ(made.status, 0) << args << "\n" << made.err;
    const Outcome check =
        shell(quote((cf / "cfchecks").string()) + " -v 1.8 -s " + tables +
              "/cf-standard-name-table.xml -a " + tables + "/area-type-table.xml -r " + tables +
              "/standardized-region-list.xml " + name + ".nc");
    // Its exit status is 0 whatever it finds: its summary says.
    EXPECT_NE(check.out.find("\nERRORS detected: 0\n"), std::string::npos)
        << args << "\n"
        << check.out << check.err;
    EXPECT_NE(check.out.find("\nWARNINGS given: 0\n"), std::string::npos) << args << "\n"
                                                                          << check.out << check.err;
    const Outcome dump = shell("ncdump -h " + name + ".nc");
    for (const std::string &n : standard_names(dump.out))
      EXPECT_EQ(cf_names::standard_names().count(n), 1U) << n << " in " << args;
  }
}

#else

TEST_F(Tool, NetcdfNotBuiltIsSaid) {
  file("a.csv", "pressure,temperature,salinity\n0,10,35\n");
  const Outcome r = run("profile a.csv --output a.nc");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "seawater: --output: this seawater was built without the netcdf format (it needs "
            "libnetcdf-dev at build time)\n");
  EXPECT_FALSE(fs::exists(dir_ / "a.nc"));
}

#endif

}  // namespace
