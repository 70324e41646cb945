// The cast layer apart from files: the quantities along a cast, cast
// selection and bins, header coordinates and text.
#include <cmath>
#include <limits>
#include <vector>

#include "check.hpp"
#include "numbers.hpp"
#include "read/seabird.hpp"
#include "seawater.h"
#include "steps/along_cast.hpp"
#include "steps/binning.hpp"
#include "text.hpp"

namespace {

using seawater::cast::AlongCast;
using seawater::cast::AlongValues;
using seawater::cast::Point;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Gravity at 45 degrees, the latitude of the buoyancy cases.
const double kG45 = seawater::surface_gravity(45.0);

// Runs points through AlongCast and returns every point's values, in order.
std::vector<AlongValues> along(const std::vector<Point> &points) {
  AlongCast a;
  std::vector<AlongValues> out;
  AlongValues v{};
  for (const Point &p : points)
    if (a.push(p, v)) out.push_back(v);
  if (a.finish(v)) out.push_back(v);
  return out;
}

TEST(AlongCast, GeopotentialOfTheStandardOceanIsZero) {
  std::vector<Point> points;
  for (double P = 0.0; P <= 10000.0; P += 500.0)
    points.push_back({35.0, 0.0, P, volumeAnomaly(35.0, 0.0, P), 0.0});
  const auto v = along(points);
  ASSERT_EQ(v.size(), points.size());
  // delta is within 1e-12 m^3/kg of zero, over 1e8 Pa.
  for (const AlongValues &x : v) EXPECT_LT(std::fabs(x.geopotential), 1e-4);
}

TEST(AlongCast, TrapezoidIsExactOnALinearAnomaly) {
  // delta = a + b P with binary fractions: the integral a P + b P^2 / 2 (P in
  // Pa) comes out exactly, over uneven steps.
  const double a = std::ldexp(1.0, -20), b = std::ldexp(1.0, -30);
  std::vector<Point> points;
  for (double P : {0.0, 8.0, 16.0, 40.0, 1000.0})
    points.push_back({35.0, 10.0, P, a + b * (P * 1e4), 0.0});
  const auto v = along(points);
  ASSERT_EQ(v.size(), points.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double p = points[i].P * 1e4;
    EXPECT_EQ(v[i].geopotential, a * p + b * p * p / 2.0) << points[i].P;
  }
}

TEST(AlongCast, AMissingAnomalyIsIntegratedAcross) {
  const double d = 1e-6;
  const auto v = along({{35, 10, 10, kNaN, 0},
                        {35, 10, 20, d, 0},
                        {35, 10, 30, kNaN, 0},
                        {35, 10, kNaN, d, 0},
                        {35, 10, 40, 3 * d, 0}});
  ASSERT_EQ(v.size(), 5u);
  EXPECT_TRUE(std::isnan(v[0].geopotential));
  EXPECT_EQ(v[1].geopotential, 0.0);  // the first sample with an anomaly and a pressure
  EXPECT_TRUE(std::isnan(v[2].geopotential));
  EXPECT_TRUE(std::isnan(v[3].geopotential));
  EXPECT_EQ(v[4].geopotential, (d + 3 * d) / 2 * (20 * 1e4));  // from 20 to 40 dbar
}

TEST(AlongCast, BuoyancyFrequency) {
  // A column of one water mass, theta 3 degC and S 35 at every depth: the
  // in-situ temperatures are theta brought down to each pressure.
  std::vector<Point> same;
  for (double P = 0.0; P <= 4000.0; P += 50.0) {
    const double T = seawater::potentialTemperature(35.0, 3.0, 0.0, P);
    same.push_back({35.0, T, P, 0.0, kG45});
  }
  const auto v = along(same);
  ASSERT_EQ(v.size(), same.size());
  EXPECT_TRUE(std::isnan(v.front().n2));
  EXPECT_TRUE(std::isnan(v.back().n2));
  // Thermocline values are 1e-5 s^-2 and the abyss's 1e-7.
  for (std::size_t i = 1; i + 1 < v.size(); ++i) EXPECT_LT(std::fabs(v[i].n2), 1e-10) << i;

  // Warm over cold is stable, cold over warm is not, whichever comes first.
  const Point warm{35, 20, 100, 0, kG45}, mid{35, 15, 150, 0, kG45}, cold{35, 10, 200, 0, kG45};
  const Point warm_deep{35, 20, 200, 0, kG45}, cold_up{35, 10, 100, 0, kG45};
  EXPECT_GT(along({warm, mid, cold})[1].n2, 0.0);
  EXPECT_EQ(along({cold, mid, warm})[1].n2, along({warm, mid, cold})[1].n2);  // an upcast
  EXPECT_LT(along({cold_up, mid, warm_deep})[1].n2, 0.0);

  // The value: g^2 (rho_below - rho_above) / dp, both brought to 150 dbar.
  const double g = 9.780318 * (1 + 5.2788e-3 * 0.5 + 2.36e-5 * 0.25);
  const double above = density(35, seawater::potentialTemperature(35, 20, 100, 150), 150);
  const double below = density(35, seawater::potentialTemperature(35, 10, 200, 150), 150);
  EXPECT_CLOSE(along({warm, mid, cold})[1].n2, g * g * (below - above) / (100 * 1e4), 1e-12);

  // Not formed: equal pressures, a missing neighbour.
  const Point again{35, 12, 100, 0, kG45}, missing{kNaN, 10, 200, 0, kG45};
  EXPECT_TRUE(std::isnan(along({warm, mid, again})[1].n2));
  EXPECT_TRUE(std::isnan(along({warm, mid, missing})[1].n2));
  EXPECT_EQ(along({warm}).size(), 1u);
}

using seawater::cast::Binner;
using seawater::cast::Part;

struct Scan {
  double P, v;
};

// A cast down to 2.6 dbar and up again, with loops of the instrument on
// both legs (values 100, 200, 300).
const std::vector<Scan> kDownAndUp = {{0.2, 1},   {0.6, 2}, {0.4, 100}, {1.2, 3}, {1.4, 4},
                                      {1.1, 200}, {1.6, 5}, {2.0, 6},   {2.6, 7}, {2.4, 8},
                                      {2.5, 300}, {1.8, 9}, {1.0, 10},  {0.3, 11}};

struct Expected {
  double centre;
  long samples;
  double mean;
};

void expect_bins(Part part, long min_samples, const std::vector<Expected> &want, long loops) {
  Binner b(1.0, part, 1);
  for (const Scan &s : kDownAndUp) b.add(s.P, &s.v);
  const auto bins = b.finish(min_samples);
  ASSERT_EQ(bins.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(bins[i].centre, want[i].centre) << i;
    EXPECT_EQ(bins[i].samples, want[i].samples) << i;
    EXPECT_EQ(bins[i].mean[0], want[i].mean) << i;
  }
  EXPECT_EQ(b.loops(), loops);
}

TEST(Binner, DowncastUpcastAndAllByHand) {
  // Down: before 2.6, less the loops at 0.4 and 1.1.
  expect_bins(Part::down, 1, {{0, 1, 1.0}, {1, 3, 3.0}, {2, 2, 5.5}}, 2);
  // Up: from 2.6, less the loop at 2.5.
  expect_bins(Part::up, 1, {{0, 1, 11.0}, {1, 1, 10.0}, {2, 2, 8.5}, {3, 1, 7.0}}, 1);
  // All: 2.5 dbar is in the bin at 3 (2.5 <= P < 3.5).
  expect_bins(Part::all, 1,
              {{0, 3, (1 + 100 + 11) / 3.0},
               {1, 5, (2 + 3 + 4 + 200 + 10) / 5.0},
               {2, 4, 7.0},
               {3, 2, 153.5}},
              0);
  expect_bins(Part::down, 2, {{1, 3, 3.0}, {2, 2, 5.5}}, 2);
}

TEST(Binner, EachColumnAveragesItsOwnSamples) {
  Binner b(2.0, Part::all, 2);
  const double rows[][2] = {{1.0, kNaN}, {3.0, 10.0}, {kNaN, kNaN}, {5.0, kNaN}};
  const double P[] = {-0.9, 0.5, 0.99, 3.0};  // bin 0 holds -1 <= P < 1
  for (int i = 0; i < 4; ++i) b.add(P[i], rows[i]);
  const auto bins = b.finish(1);
  ASSERT_EQ(bins.size(), 2u);
  EXPECT_EQ(bins[0].centre, 0.0);
  EXPECT_EQ(bins[0].samples, 3);
  EXPECT_EQ(bins[0].mean[0], 2.0);
  EXPECT_EQ(bins[0].mean[1], 10.0);
  EXPECT_EQ(bins[1].centre, 4.0);  // 3 <= P < 5
  EXPECT_EQ(bins[1].mean[0], 5.0);
  EXPECT_TRUE(std::isnan(bins[1].mean[1]));

  // Near the surface: -W/2 <= P < W/2 is the bin at 0.
  Binner s(1.0, Part::all, 1);
  const double one = 1.0;
  for (double p : {-0.5, -0.3, 0.49, -0.51, 0.5}) s.add(p, &one);
  const auto sb = s.finish(1);
  ASSERT_EQ(sb.size(), 3u);
  EXPECT_EQ(sb[0].centre, -1.0);
  EXPECT_EQ(sb[0].samples, 1);
  EXPECT_EQ(sb[1].centre, 0.0);
  EXPECT_EQ(sb[1].samples, 3);
  EXPECT_EQ(sb[2].centre, 1.0);
}

TEST(CastFilter, KeepsThePartLessItsLoops) {
  const long deepest = 8;  // 2.6 dbar
  auto kept = [&](Part part) {
    seawater::cast::CastFilter f(part, deepest);
    std::vector<double> v;
    for (std::size_t i = 0; i < kDownAndUp.size(); ++i)
      if (f.keep(static_cast<long>(i), kDownAndUp[i].P)) v.push_back(kDownAndUp[i].v);
    return std::make_pair(v, f.loops());
  };
  EXPECT_EQ(kept(Part::down), std::make_pair(std::vector<double>{1, 2, 3, 4, 5, 6}, 2L));
  EXPECT_EQ(kept(Part::up), std::make_pair(std::vector<double>{7, 8, 9, 10, 11}, 1L));
  EXPECT_EQ(kept(Part::all).first.size(), kDownAndUp.size());
}

TEST(CastSelection, TiesAndLoopsOnBothLegs) {
  // A tie at the deepest pressure so far is kept; the loop at 1.5 and 1.8
  // is the downcast's, and the one at 2.5 the upcast's.
  const double P[] = {1, 2, 2, 1.5, 1.8, 3, 2, 2.5, 1};
  const long deepest = 5;
  for (Part part : {Part::down, Part::up}) {
    seawater::cast::CastFilter f(part, deepest);
    Binner b(1.0, part, 1);
    std::vector<double> kept;
    for (long i = 0; i < 9; ++i) {
      if (f.keep(i, P[i])) kept.push_back(P[i]);
      b.add(P[i], &P[i]);
    }
    const auto bins = b.finish(1);
    if (part == Part::down) {
      EXPECT_EQ(kept, (std::vector<double>{1, 2, 2}));
      EXPECT_EQ(f.loops(), 2);
      EXPECT_EQ(b.loops(), 2);
      ASSERT_EQ(bins.size(), 2u);
      EXPECT_EQ(bins[1].samples, 2);
    } else {
      EXPECT_EQ(kept, (std::vector<double>{3, 2, 1}));
      EXPECT_EQ(f.loops(), 1);
      EXPECT_EQ(b.loops(), 1);
      ASSERT_EQ(bins.size(), 3u);
      EXPECT_EQ(bins[2].mean[0], 3.0);
    }
  }
}

TEST(Coordinates, HeaderForms) {
  using seawater::cast::parse_coordinate;
  struct Case {
    const char *text;
    char pos, neg;
    double limit, want;
  } cases[] = {
      {"25 27.85 S", 'N', 'S', 90, -(25 + 27.85 / 60)},
      {" 48 23.00 N ", 'N', 'S', 90, 48 + 23.0 / 60},
      {"044 15.34 E", 'E', 'W', 180, 44 + 15.34 / 60},
      {"-33.5", 'N', 'S', 90, -33.5},
      {"12.25S", 'N', 'S', 90, -12.25},
      {"91 00.00 N", 'N', 'S', 90, kNaN},
      {"25 61.00 S", 'N', 'S', 90, kNaN},
      {"-25 10.00 S", 'N', 'S', 90, kNaN},
      {"none", 'N', 'S', 90, kNaN},
      {"", 'N', 'S', 90, kNaN},
      {"1 2 3 N", 'N', 'S', 90, kNaN},
  };
  for (const Case &c : cases) {
    const auto v = parse_coordinate(c.text, c.pos, c.neg, c.limit);
    if (std::isnan(c.want)) {
      EXPECT_FALSE(v.has_value()) << c.text;
    } else {
      ASSERT_TRUE(v.has_value()) << c.text;
      EXPECT_EQ(*v, c.want) << c.text;
    }
  }
}

TEST(Text, Utf8KeepsValidTextAndReadsOtherBytesAsLatin1) {
  using seawater::cast::to_utf8;
  EXPECT_EQ(to_utf8("sigma-\xe9"
                    "00"),
            "sigma-\xc3\xa9"
            "00");
  EXPECT_EQ(to_utf8("sigma-\xc3\xa9"
                    "00"),
            "sigma-\xc3\xa9"
            "00");
  EXPECT_EQ(to_utf8("\xb5S/cm"), "\xc2\xb5S/cm");
  // A cut or overlong sequence is not UTF-8; a 4-byte one is.
  EXPECT_EQ(to_utf8("\xe2\x82"), "\xc3\xa2\xc2\x82");
  EXPECT_EQ(to_utf8("\xc0\xaf"), "\xc3\x80\xc2\xaf");
  EXPECT_EQ(to_utf8("\xf0\x9f\x8c\x8a"), "\xf0\x9f\x8c\x8a");
}

TEST(Text, PrintableEscapesOnlyWhatMustBe) {
  using seawater::cast::printable;
  EXPECT_EQ(printable("a b~c"), "a b~c");
  EXPECT_EQ(printable("\x01\x1f\x7f\"\\\xff"), "\\x01\\x1f\\x7f\\x22\\x5c\\xff");
  EXPECT_EQ(printable(std::string(45, 'x')), std::string(40, 'x') + "...");
}

}  // namespace

// A .cnv number: its exact binary value rounded to the column's decimals,
// an exact tie away from zero (printf would round it to even), as the
// vendor's files print raw frequencies, which are multiples of 1/256.
TEST(Numbers, FixedDecimalsRoundTiesAwayFromZero) {
  struct Case {
    double v;
    int decimals;
    const char *text;
  } cases[] = {
      {0.125, 2, "0.13"},                // tie: printf gives 0.12
      {-0.125, 2, "-0.13"},              // and -0.12
      {2.5, 0, "3"},                     // printf: 2
      {0.375, 2, "0.38"},                // a tie whose even neighbour is away too
      {2638.0625, 3, "2638.063"},        // 2638 + 16/256: printf gives 2638.062
      {2638.33984375, 3, "2638.340"},    // 2638 + 87/256: no tie
      {0.12499999999999999, 2, "0.12"},  // just below a tie, as printed
      {0.1, 0, "0"},
      {-0.0, 3, "-0.000"},
      {1e-300, 4, "0.0000"},
  };
  for (const Case &c : cases) {
    char buf[400];
    const char *end = seawater::cast::format_fixed(buf, buf + sizeof buf, c.v, c.decimals);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(end - buf)), c.text)
        << c.v << " to " << c.decimals;
  }
  EXPECT_EQ(seawater::cast::round_to_decimals(0.125, 2), 0.13);
  EXPECT_EQ(seawater::cast::round_to_decimals(2638.0625, 3), 2638.063);
  EXPECT_TRUE(std::isnan(seawater::cast::round_to_decimals(std::nan(""), 3)));
}
