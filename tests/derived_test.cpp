// The derived columns of each scan, worked out a block of scans at a time
// (the salinity and the potential temperature through the catalogue's
// vector loops, each row through its loop over the block), built for
// baseline x86-64 and for AVX2: the same doubles as each row's formula of
// one sample, over waters across and beyond the ocean's and the formulas'
// edges, missing values (NaN) and infinities among them.
#include "steps/derived.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "catalog.hpp"
#include "formulas.hpp"

namespace {

using namespace seawater::cast;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The same double: NaN for NaN (whatever its payload: every face writes it
// as nan), else bit for bit (-0 is not 0).
bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  std::uint64_t x = 0, y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

struct Water {
  double P, T, X, latitude;
};

// Every combination of pressures, temperatures and conductivities (or
// salinities) at the edges that steer the formulas' branches: zero and
// negative pressure, the full ocean depth, freezing and hot water, no
// conductivity and the salinity scale's thresholds, brines; the latitude
// changing every few samples, NaN among them, so that a block holds more
// than one.
std::vector<Water> waters(bool conductivity) {
  const std::vector<double> P = {0.0, -0.0, 5.0, 1000.0, 10000.0, -5.0, nan, inf, 1e-310};
  const std::vector<double> T = {-2.0, 0.0, 15.0, 25.0, 40.0, nan, -inf};
  const std::vector<double> C = {0.0,  -0.0, 0.0005, 0.1,  4.29140, 42.914,
                                 54.1, 70.0, 120.0,  -1.0, nan,     inf};
  const std::vector<double> S = {0.0, -0.0, 0.02, 0.0215, 2.0, 35.0, 42.0, 45.0, -1.0, nan, inf};
  const std::vector<double> latitude = {30.0, 30.0, -45.0, 90.0, nan, 0.0, -90.0};
  std::vector<Water> out;
  for (const double p : P)
    for (const double t : T)
      for (const double x : conductivity ? C : S)
        out.push_back({p, t, x, latitude[(out.size() / 5) % latitude.size()]});
  return out;
}

TEST(DerivedColumns, ABlockGivesTheDoublesOfEachSampleAlone) {
  for (const bool conductivity : {true, false}) {
    Inputs in;
    in.pressure = 0;
    in.temperature = 1;
    (conductivity ? in.conductivity : in.salinity) = 2;
    in.latitude = 3;
    in.units.scale = Scale::its90;  // the temperature columns converted back
    for (const double Pr : {0.0, 1500.0}) {
      const Plan plan(in, true, Pr);
      ASSERT_GE(plan.columns().size(), 10u);
      const std::vector<Water> w = waters(conductivity);
      for (const bool avx2 : {false, seawater::batch::avx2()}) {
        Samples samples(conductivity, Pr);
        // Blocks of every size the stage makes, the last of the cast shorter.
        const std::size_t sizes[] = {SampleBlock::capacity, 1, 17, SampleBlock::capacity - 1};
        std::size_t start = 0;
        for (std::size_t s = 0; start < w.size(); ++s) {
          SampleBlock b;
          b.size = std::min(sizes[s % std::size(sizes)], w.size() - start);
          double X[SampleBlock::capacity], latitude[SampleBlock::capacity];
          std::vector<std::vector<double>> out(b.size,
                                               std::vector<double>(plan.columns().size(), 0.5));
          double *rows[SampleBlock::capacity];
          for (std::size_t k = 0; k < b.size; ++k) {
            const Water &x = w[start + k];
            b.P[k] = x.P, b.T[k] = x.T, X[k] = x.X, latitude[k] = x.latitude;
            rows[k] = out[k].data();
          }
          samples(b, X, latitude, avx2);
          plan.derive(b, rows, avx2);
          for (std::size_t k = 0; k < b.size; ++k) {
            const Water &x = w[start + k];
            const double S =
                conductivity ? seawater::catalog::salinity_of_sample(x.X, x.T, x.P) : x.X;
            const Sample one{S,   x.T,
                             x.P, seawater::surface_gravity(x.latitude),
                             Pr,  seawater::potentialTemperature(S, x.T, x.P, Pr)};
            const std::string at = "P " + std::to_string(x.P) + ", T " + std::to_string(x.T) +
                                   ", X " + std::to_string(x.X) + ", latitude " +
                                   std::to_string(x.latitude) + ", Pr " + std::to_string(Pr) +
                                   (avx2 ? ", AVX2" : ", baseline");
            EXPECT_TRUE(same(b.S[k], one.S)) << "salinity at " << at;
            EXPECT_TRUE(same(b.gravity[k], one.gravity)) << "gravity at " << at;
            EXPECT_TRUE(same(b.theta[k], one.theta)) << "theta at " << at;
            for (std::size_t i = 0; i < plan.columns().size(); ++i) {
              const DerivedColumn &c = *plan.columns()[i].column;
              if (c.when != When::per_scan) {
                EXPECT_EQ(out[k][i], 0.5) << c.name << " is not the block's";
                continue;
              }
              double v = c.formula(one);
              if (c.temperature) v = in.units.temperature_out(v);
              EXPECT_TRUE(same(out[k][i], v))
                  << c.name << " at " << at << ": " << out[k][i] << " against " << v;
            }
          }
          start += b.size;
        }
      }
    }
  }
}

}  // namespace
