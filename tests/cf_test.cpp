// What a NetCDF file of a cast says, apart from the library that writes it:
// names, units, times, the history's command line, the header's
// instrument and processing lines.
#include "write/cf.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "cf_names.hpp"
#include "read/roles.hpp"
#include "read/source.hpp"
#include "steps/derived.hpp"

namespace {

namespace cast = seawater::cast;

// A run of characters outside letters, digits and underscore becomes one underscore, so the colon
// and two spaces after flag give one. A name that starts with a digit or an underscore gets var_
// in front: _a becomes var__a, with two underscores.
TEST(CfName, ValidNetcdfAndCfNames) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"t090C", "t090C"},
      {"dz/dtM", "dz_dtM"},
      {"c0S/m", "c0S_m"},
      {"sigma-\xC3\xA9"
       "00",
       "sigma_00"},  // é, one run
      {"sbeox0Mm/Kg", "sbeox0Mm_Kg"},
      {"a  b", "a_b"},
      {"0x", "var_0x"},
      {"_a", "var__a"},
      {"", "var"},
      {"flag:  0.000e+00", "flag_0_000e_00"},
  };
  for (const auto &c : cases) EXPECT_EQ(cast::cf_name(c.in), c.out) << c.in;
}

// Every standard name of the derived table, of the inputs' roles and of
// the profile's coordinates is one of the table's.
TEST(CfStandardNames, EveryNameGivenIsInTheTable) {
  const std::set<std::string> &table = cf_names::standard_names();
  for (const seawater::cast::DerivedColumn *c : seawater::cast::derived_columns())
    if (*c->standard_name != '\0') {
      EXPECT_EQ(table.count(c->standard_name), 1U) << c->name;
    }
  using seawater::cast::Role;
  for (const Role role :
       {Role::data, Role::pressure, Role::temperature, Role::conductivity, Role::salinity,
        Role::latitude, Role::flag, Role::derived, Role::bin_centre, Role::count}) {
    const std::string name = seawater::cast::standard_name(role);
    if (!name.empty()) {
      EXPECT_EQ(table.count(name), 1U) << name;
    }
  }
  for (const char *scalar : {"latitude", "longitude", "time", "profile_name"})
    for (const cast::Attribute &a : cast::profile_attributes(scalar, true))
      if (a.name == "standard_name") {
        EXPECT_EQ(table.count(a.text), 1U) << a.text;
      }
}

// The list is the table's: its version, and each name an entry of it.
TEST(CfStandardNames, TheListIsTheTables) {
  const std::filesystem::path xml = std::filesystem::path(SEAWATER_VENDOR_DIR) / ".." / ".." /
                                    "tools" / "cf" / "tables" / "cf-standard-name-table.xml";
  if (!std::filesystem::exists(xml))
    GTEST_SKIP() << "the CF standard-name table " << xml << " is absent";
  std::ifstream in(xml);
  std::stringstream text;
  text << in.rdbuf();
  const std::string table = text.str();
  EXPECT_NE(table.find("<version_number>" + std::to_string(cf_names::kTableVersion) +
                       "</version_number>"),
            std::string::npos);
  for (const std::string &name : cf_names::standard_names())
    EXPECT_NE(table.find("<entry id=\"" + name + "\">"), std::string::npos) << name;
}

TEST(CfUnit, CnvUnitTextInUdunitsSpelling) {
  const struct {
    const char *name, *unit, *cf;
  } cases[] = {
      {"t090C", "ITS-90, deg C", "degree_Celsius"},
      {"t068C", "IPTS-68, deg C", "degree_Celsius"},
      {"t090F", "ITS-90, deg F", "degree_Fahrenheit"},
      {"t090C",
       "ITS-90, \xC2\xB0"
       "C",
       "degree_Celsius"},  // the degree sign in UTF-8
      {"t090F",
       "\xC2\xB0"
       "F",
       "degree_Fahrenheit"},
      {"prDM", "db", "dbar"},
      {"prDE", "psi", "psi"},
      {"c0S/m", "S/m", "S m-1"},
      {"c0mS/cm", "mS/cm", "mS cm-1"},
      {"c0uS/cm", "\xC2\xB5S/cm", "uS cm-1"},
      {"sal00", "PSU", "1"},
      {"sigma-t00", "sigma-t, Kg/m^3 ", "kg m-3"},
      {"depSM", "salt water, m", "m"},
      {"svCM", "Chen-Millero, m/s", "m s-1"},
      {"sbeox0Mm/Kg", "umol/kg", "umol kg-1"},
      {"sbeox0ML/L", "ml/l", "ml l-1"},
      {"tsa", "10^-8 * m^3/kg", "1e-8 m3 kg-1"},
      {"latitude", "deg", "degrees_north"},
      {"longitude", "deg", "degrees_east"},
      {"timeS", "seconds", "s"},
      {"bat", "1/m", "m-1"},
      {"flag", "", ""},
      // Parts per thousand, not UDUNITS's parts per trillion.
      {"sal", "ppt", "1e-3"},
      // The vendor's "Kg" is kg (to UDUNITS, kelvin grams).
      {"density00", "Kg/m^3", "kg m-3"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(cast::cf_unit_of(c.unit, c.name), c.cf) << c.unit;
  }
}

// Units beyond the vendor's spellings, as UDUNITS reads them: written as
// the file spells them (the text after a qualifier's comma); those it
// does not read left out.
TEST(CfUnit, OtherUnitsAsUdunitsReadsThem) {
  const struct {
    const char *name, *unit, *udunits;
  } cases[] = {
      {"dz/dtF", "ft/s", "ft/s"},
      {"accM", "m/s^2", "m/s^2"},
      {"accF", "ft/s^2", "ft/s^2"},
      {"depSF", "salt water, ft", "ft"},
      {"x", "furlongs/fortnight", "furlongs/fortnight"},
      {"wl0", "W/m^2", "W/m^2"},
      {"sbox0dV/dT", "dov/dt", ""},
      {"turbWETntu0", "NTU", ""},
      {"par", "uE/m^2/sec", ""},
  };
  for (const auto &c : cases) {
#ifdef SEAWATER_HAVE_UDUNITS
    EXPECT_EQ(cast::cf_unit_of(c.unit, c.name), c.udunits) << c.unit;
#else
    EXPECT_EQ(cast::cf_unit_of(c.unit, c.name), "") << c.unit;
#endif
  }
}

TEST(CfTime, IsoSecondsSinceTheEpoch) {
  // 2008-01-01 is day 13879 (1199145600 s); 28 August is 240 days later.
  EXPECT_EQ(cast::iso_seconds("2008-08-28T12:33:46"),
            std::optional<double>((13879.0 + 240.0) * 86400.0 + 12 * 3600 + 33 * 60 + 46));
  EXPECT_EQ(cast::iso_seconds("1970-01-01T00:00:00"), std::optional<double>(0.0));
  // 2000 is a leap year (400), 1900 was not (100); so is 2400, not 2100
  // or 2500 (the day count as Python's proleptic Gregorian datetime).
  EXPECT_EQ(cast::iso_seconds("2000-02-29T00:00:00"), std::optional<double>(951782400.0));
  EXPECT_EQ(cast::iso_seconds("2400-02-29T00:00:00"), std::optional<double>(13574563200.0));
  EXPECT_EQ(cast::iso_seconds("1969-12-31T23:59:59"), std::optional<double>(-1.0));
  // March and February 2019 (not leap), about the turn of the year's count.
  EXPECT_EQ(cast::iso_seconds("2019-03-01T00:00:00"), std::optional<double>(1551398400.0));
  EXPECT_EQ(cast::iso_seconds("2019-02-28T23:59:59"), std::optional<double>(1551398399.0));
  for (const char *bad :
       {"1900-02-29T00:00:00", "2100-02-29T00:00:00", "2500-02-29T00:00:00", "2009-02-29T00:00:00",
        "2008-13-01T00:00:00", "2008-04-31T00:00:00", "2008-01-32T00:00:00", "2008-08-28T24:00:00",
        "2008-08-28 12:33:46", "Aug 28 2008 12:33:46", "2008-08-28T12:33:4", "2008-08-2xT12:33:46",
        "2008-08-28T12:33:4x", ""})
    EXPECT_FALSE(cast::iso_seconds(bad).has_value()) << bad;
}

// A coordinate variable's values run strictly one way, none missing.
TEST(CfCoordinate, StrictlyMonotonic) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::vector<double> values;
    bool one_way;
  } cases[] = {
      {{}, true},           {{5.0}, true},         {{nan}, false},         {{1, 2, 3}, true},
      {{3, 2, 1}, true},    {{1, 1, 2}, false},    {{1, 2, 1}, false},     {{1, nan, 3}, false},
      {{2, 1, nan}, false}, {{1, 2, 3, 2}, false}, {{-1, -2, -2.5}, true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(cast::strictly_monotonic(c.values.data(), c.values.size()), c.one_way)
        << ::testing::PrintToString(c.values);
  // Every other value of rows of two: 1, 2, 3 with 9, 0, 9 between.
  const double rows[] = {1, 9, 2, 0, 3, 9};
  EXPECT_TRUE(cast::strictly_monotonic(rows, 3, 2));
  EXPECT_FALSE(cast::strictly_monotonic(rows + 1, 3, 2));
  // 1, 3, 2: each step from the row before, not from the first.
  const double turning[] = {1, 0, 3, 0, 2, 0};
  EXPECT_FALSE(cast::strictly_monotonic(turning, 3, 2));
}

// A start time is the cast's, in UTC, only from the clocks the vendor
// names as the instrument's, the GPS's or the acquisition computer's in
// UTC; the date of the processing, in local time, and an unnamed clock
// are not.
TEST(CfTime, OnlyTheCastsOwnClock) {
  for (const char *cast_time :
       {"Instrument's time stamp, header", "Instrument's time stamp, first data scan",
        "NMEA time, header", " nmea time, first data scan", "System UTC, header"})
    EXPECT_TRUE(cast::cast_clock(cast_time)) << cast_time;
  for (const char *other : {"", "DatCnv date, localtime", "Current time", "System upload time",
                            "Instrument", "time stamp"})
    EXPECT_FALSE(cast::cast_clock(other)) << other;
}

// The quoted command line, read back by the shell, gives the arguments.
TEST(CfHistory, CommandLineReadsBackAsTheArguments) {
  // The arguments cover each kind of quoting: plain words, a space, an apostrophe, a newline,
  // valid UTF-8, a lone Latin-1 byte, and text the shell would otherwise expand or drop.
  const std::vector<std::string> args = {"seawater",    "profile",     "a b.cnv", "it's", "x\ny",
                                         "caf\xC3\xA9", "lat\xE9",     "$HOME",   "",     "--bin",
                                         "1",           "back\\slash", "*.cnv"};
  const std::string line = cast::command_line(args);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // rfind from position 0 tests for a prefix, here the first seven arguments.
  EXPECT_EQ(
      line.rfind("seawater profile 'a b.cnv' 'it'\\''s' $'x\\x0ay' 'caf\xC3\xA9' $'lat\\xe9'", 0),
      0U)
      << line;
  // The process id keeps test programs running at the same time off each other's script.
  const std::string script = "/tmp/cf_test_" + std::to_string(::getpid()) + ".sh";
  std::FILE *f = std::fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The script's printf repeats its format for every argument and ends each with a NUL, which no
  // argument can contain, so even the empty one is told apart.
  std::fprintf(f, "printf '%%s\\0' %s\n", line.c_str());
  std::fclose(f);
  // The $'...' quoting is bash's, and the plain sh behind popen need not know it.
  std::FILE *p = ::popen(("bash " + script).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  for (int c; (c = std::fgetc(p)) != EOF;) out += static_cast<char>(c);
  ::pclose(p);
  std::remove(script.c_str());
  std::string expected;
  for (const std::string &a : args) expected += a + '\0';
  EXPECT_EQ(out, expected);
}

TEST(CfInfo, InstrumentFileAndTheModulesLines) {
  cast::Header h;
  h.lines = {"* Sea-Bird SBE19plus  Data File:",
             "* FileName = C:\\data\\cast.hex",
             "# nquan = 3",
             "# start_time = Jul 02 2019 15:46:41",
             "# bad_flag = -9.990e-29",
             "# datcnv_date = Mar 27 2023 11:21:22, 7.27.0.20",
             "# datcnv_in = cast.hex cast.xmlcon",
             "# datcnv_note without a value",
             "# Derive_date = Aug 28 2008 12:38:23, 5.30a",
             "# derive_time_window_docdt = seconds: 2   ",
             "# file_type = ascii"};
  const cast::CastInfo info = cast::cast_info(h, "dir/sub/cast.cnv", 0);
  EXPECT_EQ(info.name, "cast.cnv");
  EXPECT_EQ(info.instrument, "Sea-Bird SBE19plus");
  EXPECT_EQ(info.instrument_file, "C:\\data\\cast.hex");
  const std::vector<std::string> history = {
      "datcnv_date = Mar 27 2023 11:21:22, 7.27.0.20", "datcnv_in = cast.hex cast.xmlcon",
      "Derive_date = Aug 28 2008 12:38:23, 5.30a", "derive_time_window_docdt = seconds: 2"};
  EXPECT_EQ(info.history, history);
  EXPECT_EQ(cast::cast_info(h, "-", 0).name, "");
}

}  // namespace
