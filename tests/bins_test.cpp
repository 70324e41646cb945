// Bin Average apart from files: the bin edges, which scans each leg takes,
// the order of the rows, the means and the interpolation, worked out by hand
// on small casts.
#include "steps/bins.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "catalogue.hpp"
#include "options.hpp"
#include "steps/scan_steps.hpp"

namespace {

using seawater::cast::bin_number;
using seawater::cast::BinAverage;
using seawater::cast::BinType;
using seawater::cast::Part;
using seawater::cast::SurfaceBin;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(BinNumber, EdgesAreOpenAboveAndClosedBelow) {
  // Bin k of size w holds (k - 1/2) w < x <= (k + 1/2) w; x <= w/2 is in none.
  struct Case {
    double x, w, k;
  } cases[] = {
      {1.0, 2.0, 0},
      {std::nextafter(1.0, 2.0), 2.0, 1},
      {3.0, 2.0, 1},
      {std::nextafter(3.0, 4.0), 2.0, 2},
      {22.513, 2.0, 11},
      {0.0, 1.0, 0},
      {-3.0, 1.0, 0},
      {2.5, 1.0, 2},
      {2.6, 1.0, 3},
      // 1.5 * 0.1 is 0.15000000000000002 as a double: x / w rounds above
      // 1.5, but the edge itself is in bin 1.
      {1.5 * 0.1, 0.1, 1},
      {std::nextafter(1.5 * 0.1, 1.0), 0.1, 2},
      {14.5 * 0.1, 0.1, 14},
      // 4.5 * 0.1 is 0.45 as a double, and x / w rounds the next double
      // above it down to 4.5: in bin 5 all the same.
      {4.5 * 0.1, 0.1, 4},
      {std::nextafter(4.5 * 0.1, 1.0), 0.1, 5},
  };
  for (const Case &c : cases) EXPECT_EQ(bin_number(c.x, c.w), c.k) << c.x << " in bins of " << c.w;
}

// A cast down to 3.1 dbar and up again; scan i has pressure P[i] and value
// i + 1. In 1-dbar bins: bin 1 (0.5, 1.5], bin 2 (1.5, 2.5], bin 3 (2.5, 3.5];
// imax is scan 4 (3.1 dbar), so K = 3, and the upcast's 2.7 is in bin K.
const std::vector<double> kP = {0.8, 1.4, 2.2, 2.9, 3.1, 2.7, 2.0, 1.2, 0.6};
const long kDeepest = 4;

struct Got {
  double centre, at;
  long count;
  double P, v;
  bool all_flagged;
};

std::vector<Got> run(BinAverage &b, const std::vector<double> &P, long deepest,
                     const std::vector<bool> &flags = {}) {
  b.set_deepest(deepest);
  for (std::size_t i = 0; i < P.size(); ++i) {
    const double row[2] = {P[i], static_cast<double>(i + 1)};
    b.add(static_cast<long>(i), row, !flags.empty() && flags[i]);
  }
  std::vector<Got> out;
  b.rows([&](const BinAverage::Row &r) {
    out.push_back({r.centre, r.at, r.count, r.v[0], r.v[1], r.all_flagged});
  });
  return out;
}

BinAverage::Rule rule(Part part, double width = 1.0) {
  BinAverage::Rule r;
  r.part = part;
  r.width = width;
  return r;
}

TEST(BinAverage, LegsByHand) {
  struct Want {
    double centre;
    long count;
    double v;  // the mean of the scans' values
  };
  struct Case {
    Part part;
    std::vector<Want> rows;
    long other_leg, deepest_bin, outside;
  } cases[] = {
      // Down bins rising, then up bins falling; bin K once, with the
      // upcast's scan at 2.7 (value 6) among its downcast ones.
      {Part::both, {{1, 2, 1.5}, {2, 1, 3}, {3, 3, 5}, {2, 1, 7}, {1, 2, 8.5}}, 0, 0, 0},
      // The downcast runs one scan past imax: 2.7 is the downcast's.
      {Part::down, {{1, 2, 1.5}, {2, 1, 3}, {3, 3, 5}}, 3, 0, 0},
      // The upcast is the scans after imax, less bin K: 2.7 is nobody's.
      {Part::up, {{2, 1, 7}, {1, 2, 8.5}}, 5, 1, 0},
  };
  for (const Case &c : cases) {
    BinAverage b(rule(c.part), 2, 0);
    const auto rows = run(b, kP, kDeepest);
    ASSERT_EQ(rows.size(), c.rows.size()) << static_cast<int>(c.part);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].centre, c.rows[i].centre) << i;
      EXPECT_EQ(rows[i].at, c.rows[i].centre) << i;
      EXPECT_EQ(rows[i].count, c.rows[i].count) << i;
      EXPECT_DOUBLE_EQ(rows[i].v, c.rows[i].v) << i;
    }
    EXPECT_EQ(b.counts().other_leg, c.other_leg);
    EXPECT_EQ(b.counts().deepest_bin, c.deepest_bin);
    EXPECT_EQ(b.counts().outside, c.outside);
    EXPECT_EQ(b.deepest_bin(), 3.0);
  }
}

TEST(BinAverage, TheUpcastLeavesOutBinKEvenWhenItIsBin1) {
  // Down to 1.4 dbar (bin 1 of 1 dbar): the upcast has no bin but K.
  BinAverage b(rule(Part::up), 2, 0);
  const auto rows = run(b, {0.9, 1.4, 1.2, 0.7, 0.3}, 1);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(b.counts().deepest_bin, 2);
  EXPECT_EQ(b.counts().outside, 1);
}

TEST(BinAverage, BothLegsWriteBin1OnceWhenItIsTheDeepest) {
  BinAverage b(rule(Part::both), 2, 0);
  const auto rows = run(b, {0.9, 1.4, 1.2, 0.7}, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].count, 4);
}

TEST(BinAverage, DownOnlyTakesOneScanPastTheDeepest) {
  // The scan after imax is the downcast's wherever it falls, and only it.
  const std::vector<double> P = {1.0, 2.0, 3.0, 1.1, 0.9, 2.0};
  BinAverage b(rule(Part::down), 2, 0);
  const auto rows = run(b, P, 2);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].count, 2);  // 1.0 and 1.1 (scan 3, after imax)
  EXPECT_DOUBLE_EQ(rows[0].v, (1 + 4) / 2.0);
  EXPECT_EQ(b.counts().other_leg, 2);
}

TEST(BinAverage, TheDeepestBinSumsBothLegsInScanOrder) {
  // 1e16 + 1 + 1 in order is 1e16 (each 1 is half an ulp, and the tie goes
  // to even); summed by leg, 1e16 + (1 + 1) would be 1e16 + 2.
  BinAverage b(rule(Part::both), 2, 0);
  b.set_deepest(0);
  const double rows[3][2] = {{3.0, 1e16}, {2.9, 1.0}, {2.8, 1.0}};
  for (long i = 0; i < 3; ++i) b.add(i, rows[i], false);
  std::vector<double> means;
  b.rows([&](const BinAverage::Row &r) { means.push_back(r.v[1]); });
  ASSERT_EQ(means.size(), 1u);
  EXPECT_EQ(means[0], 1e16 / 3.0);
}

TEST(BinAverage, InterpolatedToTheCentresFromTheNeighbourRow) {
  // The rows of LegsByHand, both legs; mean pressures 1.1, 2.2, 2.9, 2.0 and
  // 0.9. The first row takes the next as neighbour, every other the one
  // before it: X = Xn + (Xr - Xn) (Pc - Pn) / (Pr - Pn): 3 - 1.5 (-1.2) /
  // (-1.1) = 15/11 from the next row, then 1.5 + 1.5 (0.9 / 1.1) = 30/11,
  // 3 + 2 (0.8 / 0.7) = 37/7, 5 + 2 (-0.9 / -0.9) = 7, 7 + 1.5 (-1 / -1.1) =
  // 92/11.
  BinAverage::Rule r = rule(Part::both);
  r.interpolate = true;
  BinAverage b(r, 2, 0);
  const auto rows = run(b, kP, kDeepest);
  ASSERT_EQ(rows.size(), 5u);
  const double fractions[] = {15.0 / 11, 30.0 / 11, 37.0 / 7, 7.0, 92.0 / 11};
  const long counts[] = {2, 1, 3, 1, 2};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(rows[i].v, fractions[i], 1e-14) << i;
    EXPECT_NEAR(rows[i].P, rows[i].centre, 1e-15) << i;
    EXPECT_EQ(rows[i].count, counts[i]);
  }
}

TEST(BinAverage, SurfaceBinsAndTheUpcastSurfaceRowAtZero) {
  // Bins of 2 (bin 1 is (1, 3]); the surface bin asked as (-1, 5] is
  // (0, 1] once capped. The value column is linear in pressure, 10 + 2 P,
  // so an interpolated row shows where it was interpolated to.
  const std::vector<double> P = {0.0, 0.5, 1.0, 2.0, 3.5, 1.5, 0.8, -0.1};
  for (const bool interpolate : {false, true}) {
    BinAverage::Rule r = rule(Part::both, 2.0);
    r.surface = SurfaceBin{-1.0, 5.0, 0.5};
    r.interpolate = interpolate;
    BinAverage b(r, 2, 0);
    b.set_deepest(4);
    for (std::size_t i = 0; i < P.size(); ++i) {
      const double row[2] = {P[i], 10 + 2 * P[i]};
      b.add(static_cast<long>(i), row, false);
    }
    std::vector<Got> rows;
    b.rows([&](const BinAverage::Row &x) {
      rows.push_back({x.centre, x.at, x.count, x.v[0], x.v[1], x.all_flagged});
    });
    ASSERT_EQ(rows.size(), 5u);
    // 0.0 and -0.1 are above the surface bin.
    EXPECT_EQ(b.counts().outside, 2);
    const double centres[] = {0.5, 2, 4, 2, 0.5};
    const double at[] = {0.5, 2, 4, 2, 0.0};
    const long counts[] = {2, 1, 1, 1, 1};
    const double means[] = {0.75, 2.0, 3.5, 1.5, 0.8};
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(rows[i].centre, centres[i]) << i;
      EXPECT_EQ(rows[i].at, at[i]) << i;
      EXPECT_EQ(rows[i].count, counts[i]) << i;
      if (interpolate)
        EXPECT_NEAR(rows[i].v, 10 + 2 * at[i], 1e-13) << i;
      else
        EXPECT_DOUBLE_EQ(rows[i].v, 10 + 2 * means[i]) << i;
    }
  }
}

TEST(BinAverage, TooFewOrTooManyScansDropABinBeforeInterpolation) {
  BinAverage::Rule r = rule(Part::both);
  r.interpolate = true;
  r.min_samples = 2;
  BinAverage b(r, 2, 0);
  const auto rows = run(b, kP, kDeepest);
  // Bin 2 of each leg (one scan each) is gone: bin K's neighbour is the
  // downcast's bin 1, the upcast's bin 1's is bin K.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_NEAR(rows[1].v, 1.5 + 3.5 * 1.9 / 1.8, 1e-13);
  EXPECT_NEAR(rows[2].v, 5 + 3.5 * 1.9 / 2.0, 1e-13);
  EXPECT_EQ(b.counts().dropped_bins, 2);
  EXPECT_EQ(b.counts().dropped_scans, 2);

  BinAverage::Rule m = rule(Part::both);
  m.max_samples = 2;
  BinAverage c(m, 2, 0);
  const auto few = run(c, kP, kDeepest);
  ASSERT_EQ(few.size(), 4u);  // bin K, of 3 scans, is gone
  EXPECT_EQ(c.counts().dropped_bins, 1);
  EXPECT_EQ(c.counts().dropped_scans, 3);
}

TEST(BinAverage, TimeAndScanBlocksFromTheFirstScanAfterTheSkipped) {
  // Blocks of 4 after 3 skipped scans: scans 3-6, 7-10, 11-12 (a partial
  // last block, written). Scan 8 is not usable (never added): its block
  // counts 3.
  for (const BinType type : {BinType::scans, BinType::seconds}) {
    BinAverage::Rule r;
    r.type = type;
    r.block = 4;
    r.skip = 3;
    BinAverage b(r, 2, 0);
    for (long i = 3; i < 13; ++i) {
      if (i == 8) continue;
      const double row[2] = {static_cast<double>(i), static_cast<double>(i * i)};
      b.add(i, row, false);
    }
    std::vector<Got> rows;
    b.rows([&](const BinAverage::Row &x) {
      EXPECT_FALSE(x.interpolated);
      EXPECT_TRUE(std::isnan(x.centre));
      rows.push_back({x.centre, x.at, x.count, x.v[0], x.v[1], x.all_flagged});
    });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].count, 4);
    EXPECT_EQ(rows[0].P, 4.5);
    EXPECT_EQ(rows[1].count, 3);
    EXPECT_EQ(rows[1].P, (7 + 9 + 10) / 3.0);
    EXPECT_EQ(rows[1].v, (49 + 81 + 100) / 3.0);
    EXPECT_EQ(rows[2].count, 2);
    EXPECT_EQ(rows[2].P, 11.5);
  }
}

TEST(BinAverage, ABinOfFlaggedScansOnlyIsFlagged) {
  // Flagged scans taken (include_flagged): bin 1 of the downcast holds only
  // flagged ones, bin 2 none, bin 3 one of three.
  const std::vector<bool> flags = {true, true, false, true, false, false, false, false, false};
  BinAverage b(rule(Part::down), 2, 0);
  const auto rows = run(b, kP, kDeepest, flags);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].all_flagged);
  EXPECT_FALSE(rows[1].all_flagged);
  EXPECT_FALSE(rows[2].all_flagged);
}

TEST(BinAverage, OneRowIsNotInterpolated) {
  BinAverage::Rule r = rule(Part::down);
  r.interpolate = true;
  BinAverage b(r, 2, 0);
  const auto rows = run(b, {1.2, 1.4}, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_DOUBLE_EQ(rows[0].P, 1.3);
  EXPECT_DOUBLE_EQ(rows[0].v, 1.5);
}

TEST(BinOptions, SwitchesFromPythonTakeTrueAndFalse) {
  // Python gives a switch as str(True) or str(False); the command as "".
  using seawater::cast::BinSettings;
  using seawater::cast::FlagSettings;
  using seawater::cast::set_option;
  using seawater::cast::Settings;
  struct Case {
    const char *text;
    bool value;
  } cases[] = {{"", true},       {"True", true},   {"true", true}, {"1", true},  {"yes", true},
               {"False", false}, {"false", false}, {"0", false},   {"no", false}};
  for (const Case &c : cases) {
    Settings s;
    s.get<BinSettings>().interpolate = !c.value;
    s.get<FlagSettings>().include_flagged = !c.value;
    EXPECT_FALSE(set_option(s, "interpolate", c.text)) << c.text;
    EXPECT_FALSE(set_option(s, "include_flagged", c.text)) << c.text;
    EXPECT_EQ(s.get<BinSettings>().interpolate, c.value) << c.text;
    EXPECT_EQ(s.get<FlagSettings>().include_flagged, c.value) << c.text;
  }
  Settings s;
  const auto bad = set_option(s, "interpolate", "maybe");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->message, "\"maybe\" is not true or false");
  // A surface bin of three numbers, in order.
  EXPECT_FALSE(set_option(s, "surface-bin", "-1, 2.5 ,0.25"));
  const auto &surface = s.get<BinSettings>().surface;
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->min, -1.0);
  EXPECT_EQ(surface->max, 2.5);
  EXPECT_EQ(surface->value, 0.25);
  EXPECT_TRUE(set_option(s, "surface-bin", "0,1,nan"));
  EXPECT_TRUE(set_option(s, "surface-bin", "0,1,0.5,2"));
}

}  // namespace
