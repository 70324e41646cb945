// End-to-end tests of NetCDF out: the header ncdump prints (names,
// units, attributes, coordinates, history), the refusals, and what a
// failed write leaves. The values against the CSV output, the cruise
// representations and the UDUNITS check are read back with xarray in
// python/tests/test_netcdf.py.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

#ifdef SEAWATER_HAVE_NETCDF

TEST_F(Tool, NetcdfHeaderAsNcdumpPrintsIt) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  file("st01.cnv", kCast);
  const Outcome r = run("profile st01.cnv --output st01.nc");
  ASSERT_EQ(r.status, 0) << r.err;
  const Outcome dump = shell("ncdump st01.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  const char *expected[] = {
      // The pressure is the coordinate along the profile, in rows as they came.
      "\tprDM = UNLIMITED ; // (4 currently)\n",
      "\tdouble prDM(prDM) ;\n",
      "\t\tprDM:units = \"dbar\" ;\n",
      "\t\tprDM:original_units = \"db\" ;\n",
      "\t\tprDM:standard_name = \"sea_water_pressure\" ;\n",
      "\t\tprDM:axis = \"Z\" ;\n",
      "\t\tprDM:positive = \"down\" ;\n",
      // Names made valid, the originals kept.
      "\tdouble dz_dtM(prDM) ;\n",
      "\t\tdz_dtM:original_name = \"dz/dtM\" ;\n",
      "\t\tdz_dtM:units = \"m s-1\" ;\n",
      "\t\tdz_dtM:long_name = \"Descent Rate\" ;\n",
      "\tdouble sigma_00(prDM) ;\n",
      "\t\tsigma_00:original_name = \"sigma-\xC3\xA9"
      "00\" ;\n",
      "\t\tsigma_00:units = \"kg m-3\" ;\n",
      "\tdouble c0S_m(prDM) ;\n",
      "\t\tc0S_m:units = \"S m-1\" ;\n",
      "\t\tc0S_m:standard_name = \"sea_water_electrical_conductivity\" ;\n",
      "\t\tt090C:units = \"degree_Celsius\" ;\n",
      "\t\tt090C:temperature_scale = \"ITS-90\" ;\n",
      "\t\tt090C:_FillValue = 9.96920996838687e+36 ;\n",
      "\t\tt090C:coordinates = \"latitude longitude profile_name time\" ;\n",
      // The derived ones, from the derived table.
      "\t\tsalinity:units = \"1\" ;\n",
      "\t\tsigma_theta:standard_name = \"sea_water_sigma_theta\" ;\n",
      "\t\tsigma_theta:units = \"kg m-3\" ;\n",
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
       {"\tprDM = UNLIMITED ; // (4 currently)\n", "\t\tprDM:units = \"dbar\" ;\n",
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
  for (const char *line : {"\tpressure = UNLIMITED ; // (2 currently)\n",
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
}

struct CruiseCase {
  const char *what;
  const char *command;  // a shell command, @tool@ the tool, writing `output`
  const char *output;
  std::vector<const char *> present;  // in what ncdump prints of `output`
  std::vector<const char *> absent;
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
        " time = 1219926826, _ ;\n", "\t\tlatitude:units = \"degrees_north\" ;\n",
        "\t\tlongitude:units = \"degrees_east\" ;\n",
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
        "\tint rowSize(profile) ;\n", "\t\trowSize:sample_dimension = \"obs\" ;\n",
        " rowSize = 3, 2, 1 ;\n", " temperature = 10, 9, 8, 7, 6, 5 ;\n",
        " pressure = 0, 1, 2, 1, 3, 4 ;\n", " oxygen = _, _, _, 5, 4, _ ;\n",
        "\t\ttemperature:coordinates = \"pressure profile_name\" ;\n",
        "\t\tpressure:axis = \"Z\" ;\n"},
       {"latitude"}},
  };
  for (const CruiseCase &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome r = shell(c.command);
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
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
  const struct {
    const char *what, *args;
    std::vector<std::string> present;  // in this order
    std::vector<const char *> absent;
  } cases[] = {
      {"scans",
       "profile st01.cnv st02.cnv --output g.nc",
       {"\t\t:Conventions = \"CF-1.8\" ;\n", "\t\t:featureType = \"profile\" ;\n",
        "\t\t:instrument = \"Sea-Bird SBE 9\" ;\n", "\t\t:history = " + st01 + st02,
        " profile st01.cnv st02.cnv --output g.nc\" ;\n"},
       {":bin_width", ":source_file", ":instrument_file"}},
      {"bins",
       "profile st01.cnv st02.cnv --bin 1 --output g.nc",
       {"\t\t:Conventions = \"CF-1.8\" ;\n", "\t\t:featureType = \"profile\" ;\n",
        "\t\t:instrument = \"Sea-Bird SBE 9\" ;\n", "\t\t:bin_width = 1. ;\n",
        "\t\t:history = " + st01 + st02, " profile st01.cnv st02.cnv --bin 1 --output g.nc\" ;\n"},
       {":source_file", ":instrument_file"}},
      // A CSV cast has no instrument and no history of its own.
      {"two instruments and a CSV cast",
       "process st01.cnv a.csv st19.cnv st02.cnv --bin 0.5 --output g.nc",
       {"\t\t:Conventions = \"CF-1.8\" ;\n", "\t\t:featureType = \"profile\" ;\n",
        "\t\t:instrument = \"Sea-Bird SBE 9, Sea-Bird SBE19plus\" ;\n", "\t\t:bin_width = 0.5 ;\n",
        "\t\t:history = " + st01 +
            "\t\t\t\"st19.cnv: datcnv_date = Aug 28 2008 12:38:17, 5.30a\\n\",\n" +
            "\t\t\t\"st19.cnv: datcnv_in = st01.hex st01.con\\n\",\n" + st02,
        " process st01.cnv a.csv st19.cnv st02.cnv --bin 0.5 --output g.nc\" ;\n"},
       {"a.csv:", ":source_file"}},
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
  file("s.csv", "pressure,temperature,salinity,station\n0,10,35,A1\n5,9,35,7\n9,8,35,B2\n");
  const Outcome r = run("profile s.csv --output s.nc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("seawater: s.csv: column station: 2 fields are not a number: missing "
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
  EXPECT_NE(head.out.find("pressure = UNLIMITED ; // (40000 currently)"), std::string::npos)
      << head.out;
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
