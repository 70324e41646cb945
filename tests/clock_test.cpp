// The run's clock: one instant, SOURCE_DATE_EPOCH's when it is set, for the
// vendor's module dates (in the local time zone, as the vendor writes them)
// and for the NetCDF history (in UTC); a SOURCE_DATE_EPOCH that is not a
// plain number of seconds is refused before anything is written.
#include <gtest/gtest.h>

#include <string>

#include "tool_runner.hpp"

namespace {

using namespace tool_runner;

const char *kCast =
    "* Sea-Bird SBE 9 Data File:\n# nquan = 2\n# nvalues = 2\n# units = specified\n"
    "# name 0 = prDM: Pressure, Digiquartz [db]\n# name 1 = t090C: Temperature [ITS-90, deg C]\n"
    "# interval = seconds: 0.25\n# bad_flag = -9.990e-29\n# file_type = ascii\n*END*\n"
    "      1.000    20.0000\n      2.000    19.0000\n";

TEST_F(Tool, TheClockIsSourceDateEpochInTheLocalZone) {
  file("in.cnv", kCast);
  // The module line's date of a run of Filter under this environment.
  const auto filter_date = [&](Tool &, const std::string &environment) -> std::string {
    const Outcome r = shell(environment + " @tool@ process in.cnv --filter t090C=0.5");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::size_t at = r.out.find("# filter_date = ");
    if (at == std::string::npos) return "";
    return r.out.substr(at + 16, r.out.find(',', at) - at - 16);
  };
  // 0 s is midnight UTC, 09:00 in Japan (JST-9: nine hours east of UTC);
  // the last second the dates' four digits of the year hold.
  EXPECT_EQ(filter_date(*this, "SOURCE_DATE_EPOCH=0 TZ=UTC0"), "Jan 01 1970 00:00:00");
  EXPECT_EQ(filter_date(*this, "SOURCE_DATE_EPOCH=0 TZ=JST-9"), "Jan 01 1970 09:00:00");
  EXPECT_EQ(filter_date(*this, "SOURCE_DATE_EPOCH=000086400 TZ=UTC0"), "Jan 02 1970 00:00:00");
  EXPECT_EQ(filter_date(*this, "SOURCE_DATE_EPOCH=0000000000000086400 TZ=UTC0"),
            "Jan 02 1970 00:00:00");
  EXPECT_EQ(filter_date(*this, "SOURCE_DATE_EPOCH=253402300799 TZ=UTC0"), "Dec 31 9999 23:59:59");
}

TEST_F(Tool, ASourceDateEpochThatIsNotSecondsIsRefused) {
  file("in.cnv", kCast);
  for (const char *bad : {"garbage", "99999999999999999", "99999999999999999999", "253402300800",
                          "-5", "1.5", "86400 ", "+86400", ""}) {
    SCOPED_TRACE(bad);
    const Outcome r = shell(std::string("SOURCE_DATE_EPOCH='") + bad +
                            "' @tool@ process in.cnv --filter t090C=0.5 --output out.cnv");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("seawater: SOURCE_DATE_EPOCH: \"") + bad +
                         "\" is not a number of seconds since 1970-01-01 00:00:00 UTC (0 to "
                         "253402300799)\n");
    EXPECT_FALSE(fs::exists(dir_ / "out.cnv"));
  }
}

#ifdef SEAWATER_HAVE_NETCDF
// The NetCDF history's time stamp is the same instant, in UTC.
TEST_F(Tool, TheNetcdfHistoryIsTheSameClock) {
  file("in.cnv", kCast);
  const Outcome r = shell(
      "SOURCE_DATE_EPOCH=86400 TZ=JST-9 @tool@ process in.cnv --filter t090C=0.5 "
      "--output out.nc && ncdump -h out.nc");
  if (r.status == 127) GTEST_SKIP() << "ncdump (Debian's netcdf-bin) is not installed";
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"1970-01-02T00:00:00Z "), std::string::npos) << r.out;
}
#endif

}  // namespace
