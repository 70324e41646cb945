// End-to-end tests of bins and cast selection: a synthetic cast down and up
// again, with loops of the instrument, whose bin means are worked out here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cast_quantities.hpp"
#include "seawater.h"
#include "tool_runner.hpp"

namespace {

using namespace tool_runner;

// Down to 2.6 dbar and up again; loops at 0.4 and 1.1 on the way down
// (temperature 100 and 200) and at 2.5 on the way up (300). Salinity is
// given, so the derived means are easy to check; a text column rides along.
const char *kCast =
    "time,pressure,temperature,salinity\n"
    "t0,0.2,1,35\n"
    "t1,0.6,2,35\n"
    "t2,0.4,100,35\n"
    "t3,1.2,3,34\n"
    "t4,1.4,4,34.5\n"
    "t5,1.1,200,35\n"
    "t6,1.6,5,35\n"
    "t7,2.0,6,36\n"
    "t8,2.6,7,35\n"
    "t9,2.4,8,35\n"
    "t10,2.5,300,35\n"
    "t11,1.8,9,35\n"
    "t12,1.0,10,35\n"
    "t13,0.3,11,35\n";

TEST_F(Tool, BinsOfTheDowncastByHand) {
  file("cast.csv", kCast);
  const Outcome r = run("profile cast.csv --bin 1 --latitude 30");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "seawater: cast.csv: left out of the bins, not numbers: time\n"
            "seawater: cast.csv: 2 samples dropped as loops of the instrument on the downcast\n");
  const auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 4u);
  const auto &h = rows[0];
  EXPECT_EQ(h[0], "bin_pressure");
  EXPECT_EQ(h[1], "pressure");
  EXPECT_EQ(h.back(), "nbin");
  struct Want {
    const char *centre;
    double pressure, temperature, salinity;
    const char *count;
  } want[] = {
      {"0", 0.2, 1.0, 35.0, "1"},
      {"1", (0.6 + 1.2 + 1.4) / 3, (2.0 + 3.0 + 4.0) / 3, (35.0 + 34.0 + 34.5) / 3, "3"},
      {"2", (1.6 + 2.0) / 2, (5.0 + 6.0) / 2, (35.0 + 36.0) / 2, "2"},
  };
  const double lat = 30.0;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto &f = rows[i + 1];
    EXPECT_EQ(f[0], want[i].centre);
    EXPECT_EQ(number(f[column(h, "pressure")]), want[i].pressure) << i;
    EXPECT_EQ(number(f[column(h, "temperature")]), want[i].temperature) << i;
    EXPECT_EQ(number(f[column(h, "salinity")]), want[i].salinity) << i;
    EXPECT_EQ(f.back(), want[i].count);
  }
  // A per-sample quantity is the mean of the samples' values, not the value
  // at the means: density of bin 1.
  const double rho1 = (density(35.0, 2.0, 0.6) + density(34.0, 3.0, 1.2)) + density(34.5, 4.0, 1.4);
  EXPECT_EQ(number(rows[2][column(h, "density")]), rho1 / 3);
  EXPECT_NE(number(rows[2][column(h, "density")]),
            density(want[1].salinity, want[1].temperature, want[1].pressure));
  // N^2 and the geopotential anomaly on the binned profile, at the centres.
  const double n2 = seawater::buoyancyFrequencySquared(35.0, 1.0, 0.0, want[2].salinity,
                                                       want[2].temperature, 2.0, 1.0, lat);
  EXPECT_EQ(number(rows[2][column(h, "n2")]), n2);
  EXPECT_EQ(rows[1][column(h, "n2")], "nan");
  EXPECT_EQ(rows[3][column(h, "n2")], "nan");
  const double d0 = number(rows[1][column(h, "specific_volume_anomaly")]);
  const double d1 = number(rows[2][column(h, "specific_volume_anomaly")]);
  EXPECT_EQ(number(rows[2][column(h, "geopotential_anomaly")]),
            seawater::geopotential_step(d0, 0.0, d1, 1.0));
}

TEST_F(Tool, UpcastAllAndTooFewSamples) {
  file("cast.csv", kCast);
  struct Case {
    const char *args;
    std::vector<std::string> centres, counts;
    std::vector<double> temperatures;
    const char *loops;
  } cases[] = {
      {"--cast up",
       {"0", "1", "2", "3"},
       {"1", "1", "2", "1"},
       {11, 10, 8.5, 7},
       "1 sample dropped as loops of the instrument on the upcast\n"},
      {"--cast all",
       {"0", "1", "2", "3"},
       {"3", "5", "4", "2"},
       {(1 + 100 + 11) / 3.0, (2 + 3 + 4 + 200 + 10) / 5.0, 7, 153.5},
       ""},
      {"--min-samples 2",
       {"1", "2"},
       {"3", "2"},
       {3, 5.5},
       "2 samples dropped as loops of the instrument on the downcast\n"},
  };
  for (const Case &c : cases) {
    const Outcome r = run(std::string("profile cast.csv --bin 1 ") + c.args);
    ASSERT_EQ(r.status, 0) << c.args << ": " << r.err;
    EXPECT_EQ(r.err, std::string("seawater: cast.csv: no latitude column and no --latitude: depth "
                                 "and n2 left out\n"
                                 "seawater: cast.csv: left out of the bins, not numbers: time\n") +
                         (*c.loops ? "seawater: cast.csv: " + std::string(c.loops) : ""))
        << c.args;
    const auto rows = parse_csv(r.out);
    ASSERT_EQ(rows.size(), c.centres.size() + 1) << c.args;
    for (std::size_t i = 0; i < c.centres.size(); ++i) {
      EXPECT_EQ(rows[i + 1][0], c.centres[i]) << c.args;
      EXPECT_EQ(rows[i + 1].back(), c.counts[i]) << c.args;
      EXPECT_EQ(number(rows[i + 1][column(rows[0], "temperature")]), c.temperatures[i]) << c.args;
    }
  }
}

TEST_F(Tool, BinsDeriveFirstThenAverage) {
  // Two scans in one bin: the bin's salinity is the mean of the scans'
  // salinities, not the salinity of their mean conductivity.
  const Outcome r =
      run("profile --bin 2 --cast all", "pressure,temperature,conductivity\n10,20,30\n10.5,2,50\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 2u);
  const double s = number(rows[1][column(rows[0], "salinity")]);
  EXPECT_EQ(s, (salinity(30, 20, 10) + salinity(50, 2, 10.5)) / 2);
  EXPECT_GT(std::fabs(s - salinity(40, 11, 10.25)), 1.0);
}

TEST_F(Tool, BinsWithMissingValues) {
  // A missing temperature counts for the other columns of its bin; a bin
  // where a column has no sample gets nan there; no pressure, no bin.
  const Outcome r = run("profile --bin 1 --cast all --latitude 0",
                        "pressure,temperature,salinity\n"
                        "0.1,nan,35\n"
                        "-0.2,4,35\n"
                        "1.0,nan,34\n"
                        "nan,3,33\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "seawater: <stdin>: 3 rows have a missing value (nan): nan in the derived columns "
            "that need it\n"
            "seawater: <stdin>: 1 sample without a pressure left out of the bins\n");
  const auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 3u);
  const auto &h = rows[0];
  EXPECT_EQ(number(rows[1][column(h, "pressure")]), (0.1 + -0.2) / 2);
  EXPECT_EQ(number(rows[1][column(h, "temperature")]), 4.0);
  EXPECT_EQ(number(rows[1][column(h, "density")]), density(35, 4, -0.2));
  EXPECT_EQ(number(rows[1][column(h, "depth")]), (depth(0.1, 0) + depth(-0.2, 0)) / 2);
  EXPECT_EQ(rows[1].back(), "2");
  EXPECT_EQ(rows[2][column(h, "temperature")], "nan");
  EXPECT_EQ(rows[2][column(h, "density")], "nan");
  EXPECT_EQ(number(rows[2][column(h, "salinity")]), 34.0);
}

TEST_F(Tool, PartOfACastWithoutBins) {
  // The rows themselves, in their order, from standard input (read twice
  // through a copy) and from a file.
  file("cast.csv", kCast);
  for (const bool piped : {true, false}) {
    auto source = [&](const char *args) {
      return piped ? run_piped(args, kCast) : run(std::string(args) + " cast.csv");
    };
    const Outcome down = source("profile --cast down");
    ASSERT_EQ(down.status, 0) << down.err;
    std::vector<std::string> times;
    for (const auto &row : parse_csv(down.out)) times.push_back(row[0]);
    EXPECT_EQ(times, (std::vector<std::string>{"time", "t0", "t1", "t3", "t4", "t6", "t7"}));
    const Outcome up = source("profile --cast up");
    ASSERT_EQ(up.status, 0) << up.err;
    times.clear();
    for (const auto &row : parse_csv(up.out)) times.push_back(row[0]);
    EXPECT_EQ(times, (std::vector<std::string>{"time", "t8", "t9", "t11", "t12", "t13"}));
    EXPECT_NE(up.err.find("1 sample dropped as loops of the instrument on the upcast"),
              std::string::npos);
  }
}

}  // namespace
