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

// Two small casts into one file, binned (orthogonal, on the union of the
// bin centres) and not (a contiguous ragged array), as ncdump prints them.
TEST_F(Tool, NetcdfCruiseInBothRepresentations) {
  if (!has_program("ncdump")) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  file("a.csv", "pressure,temperature,salinity\n0,10,35\n1,9,35\n2,8,35\n");
  file("b.csv", "pressure,temperature,salinity,oxygen\n1,7,34,5\n3,6,34,4\n");
  ASSERT_EQ(run("profile a.csv b.csv --bin 1 --cast all --latitude 10 --output bins.nc").status, 0);
  Outcome dump = shell("ncdump bins.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  // Bins 1, 2 of a (0 dbar is above bin 1, which holds 0.5 < P <= 1.5) and
  // 1, 3 of b: three centres; a has no oxygen.
  for (const char *line :
       {"\tprofile = 2 ;\n", "\tbin_pressure = 3 ;\n",
        "\tdouble temperature(profile, bin_pressure) ;\n",
        "\tchar profile_name(profile, name_strlen) ;\n", " bin_pressure = 1, 2, 3 ;\n",
        " temperature =\n  9, 8, _,\n  7, _, 6 ;\n", " oxygen =\n  _, _, _,\n  5, _, 4 ;\n",
        " nbin =\n  1, 1, 0,\n  1, 0, 1 ;\n", " latitude = 10, 10 ;\n",
        "\t\tlatitude:standard_name = \"latitude\" ;\n", "  \"a.csv\",\n  \"b.csv\" ;\n",
        "\t\ttemperature:coordinates = \"latitude profile_name\" ;\n", "\t\t:bin_width = 1. ;\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;

  // Each profile's own position and start time from its header (25 27.85 S,
  // 044 15.34 E; Aug 28 2008 12:33:46 UTC is 1219926826 s), missing for
  // a cast whose header has none.
  file("st01.cnv", kCast);
  std::string bare;
  std::istringstream lines(kCast);
  for (std::string line; std::getline(lines, line);)
    if (line.find("NMEA") == std::string::npos && line.find("start_time") == std::string::npos)
      bare += line + "\n";
  file("st02.cnv", bare);
  ASSERT_EQ(run("profile st01.cnv st02.cnv --bin 1 --output where.nc").status, 0);
  dump = shell("ncdump where.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  for (const char *line :
       {" latitude = -25.4641666666667, _ ;\n", " longitude = 44.2556666666667, _ ;\n",
        " time = 1219926826, _ ;\n", "\t\tlatitude:units = \"degrees_north\" ;\n",
        "\t\tlongitude:units = \"degrees_east\" ;\n",
        "\t\ttime:units = \"seconds since 1970-01-01\" ;\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;

  // Standard input as one of the casts, named once.
  const Outcome piped = shell("@tool@ profile st01.cnv - --bin 1 --output piped.nc < st02.cnv");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(fs::exists(dir_ / "piped.nc"));
  const Outcome twice = run("profile st01.cnv - - --bin 1 --output twice.nc");
  EXPECT_EQ(twice.status, 2);
  EXPECT_EQ(twice.err, "seawater: standard input can be read once: name it (-) once\n");

  // A latitude without a longitude: each profile's latitude, and no
  // longitude at all.
  std::string north;
  std::istringstream all(kCast);
  for (std::string line; std::getline(all, line);)
    if (line.find("NMEA Longitude") == std::string::npos) north += line + "\n";
  file("st03.cnv", north);
  ASSERT_EQ(run("profile st03.cnv st02.cnv --bin 1 --output lat.nc").status, 0);
  dump = shell("ncdump lat.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find(" latitude = -25.4641666666667, _ ;\n"), std::string::npos) << dump.out;
  EXPECT_EQ(dump.out.find("longitude"), std::string::npos) << dump.out;

  // Casts without a row: a file of no observations, each profile empty.
  file("e1.csv", "pressure,temperature,salinity\n");
  file("e2.csv", "pressure,temperature,salinity\n");
  ASSERT_EQ(run("profile e1.csv e2.csv --output empty.nc").status, 0);
  dump = shell("ncdump empty.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find(" rowSize = 0, 0 ;\n"), std::string::npos) << dump.out;

  // A cast of one row, last.
  file("c.csv", "pressure,temperature,salinity\n4,5,34\n");
  ASSERT_EQ(run("profile a.csv b.csv c.csv --output scans.nc").status, 0);
  dump = shell("ncdump scans.nc");
  ASSERT_EQ(dump.status, 0) << dump.err;
  for (const char *line :
       {"\tobs = UNLIMITED ; // (6 currently)\n", "\tdouble temperature(obs) ;\n",
        "\tint rowSize(profile) ;\n", "\t\trowSize:sample_dimension = \"obs\" ;\n",
        " rowSize = 3, 2, 1 ;\n", " temperature = 10, 9, 8, 7, 6, 5 ;\n",
        " pressure = 0, 1, 2, 1, 3, 4 ;\n", " oxygen = _, _, _, 5, 4, _ ;\n",
        "\t\ttemperature:coordinates = \"pressure profile_name\" ;\n",
        "\t\tpressure:axis = \"Z\" ;\n"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nin\n" << dump.out;
  EXPECT_EQ(dump.out.find("latitude"), std::string::npos);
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
