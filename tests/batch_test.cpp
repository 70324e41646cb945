// The batch loops, built scalar, vectorized for baseline x86-64 and for the
// native CPU, give the same doubles as the exported functions, element by
// element (NaN for NaN), over ordinary and awkward inputs alike; the cast
// quantities, which are not exported, the same as their scalar formula.
// Like every face, they give NaN for a NaN conductivity or salinity where the
// C functions give 0.
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "batch_variant.hpp"
#include "cast_quantities.hpp"
#include "check.hpp"
#include "seawater.h"

namespace {

using seawater_bench::BatchEntry;

// Exported counterpart of a batch entry, by name.
double exported(const std::string &name, double a, double b, double c, double d) {
  using seawater_bench::kPolynomialTable;
  if ((name == "salinity" || name == "conductivity") && std::isnan(a)) return a;
  const int size = sizeof kPolynomialTable;
  if (name == "polynome") return polynome(a, kPolynomialTable, size);
  if (name == "polynome_neg") return polynome_neg(a, kPolynomialTable, size);
  if (name == "density") return density(a, b, c);
  if (name == "densitySigma") return densitySigma(a, b, c);
  if (name == "volume") return volume(a, b, c);
  if (name == "volumeAnomaly") return volumeAnomaly(a, b, c);
  if (name == "sal") return sal(a, b);
  if (name == "dsal") return dsal(a, b);
  if (name == "salinity") return salinity(a, b, c);
  if (name == "conductivity") return conductivity(a, b, c);
  if (name == "specificHeat") return specificHeat(a, b, c);
  if (name == "fusionTemperature") return fusionTemperature(a, b);
  if (name == "adiabaticTemperatureGradient") return adiabaticTemperatureGradient(a, b, c);
  if (name == "depth") return depth(a, b);
  if (name == "soundVelocity") return soundVelocity(a, b, c);
  if (name == "saturationO2") return saturationO2(a, b);
  if (name == "potentialTemperature") return seawater::potentialTemperature(a, b, c, d);
  if (name == "potentialDensity") return seawater::potentialDensity(a, b, c, d);
  ADD_FAILURE() << "no exported function " << name;
  return 0.0;
}

struct Inputs {
  std::vector<double> a, b, c, d;
};

// Values across and beyond the ocean's range, with the edges that steer the
// formulas' branches: zero and negative pressure, the salinity and ratio
// bounds, the switch at 42, brines past the high-salinity maximum, NaN and
// infinities. The length is not a multiple of any vector or block width.
Inputs make_inputs() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> special = {0.0,  -0.0,   0.02,  0.0200001, 0.021457, 0.0215, 35.0,
                                       42.0, 100.0,  150.0, -1.0,      -100.0,   nan,    inf,
                                       -inf, 1e-310, 1e300, 15.0,      10000.0,  62.34,  34.2};
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> S(0, 45), T(-2, 40), P(-100, 10000), C(0, 80);
  Inputs in;
  for (int i = 0; i < 40003; ++i) {
    in.a.push_back(i % 2 ? S(rng) : C(rng));
    in.b.push_back(T(rng));
    in.c.push_back(i % 7 == 0 ? 0.0 : P(rng));
    // The fourth argument, a reference pressure: the surface, the sample's
    // own pressure, or another.
    in.d.push_back(i % 3 == 0 ? 0.0 : i % 3 == 1 ? in.c.back() : P(rng));
  }
  for (double x : special)
    for (double y : special)
      for (double z : {0.0, -5.0, 3000.0, nan}) {
        in.a.push_back(x);
        in.b.push_back(y);
        in.c.push_back(z);
        in.d.push_back(z == 3000.0 ? 0.0 : 1000.0);
      }
  return in;
}

void expect_same_as_exported(const char *variant, const BatchEntry *entries, std::size_t count) {
  static const Inputs in = make_inputs();
  const std::size_t n = in.a.size();
  ASSERT_EQ(count, 18u);
  std::vector<double> out(n);
  for (std::size_t e = 0; e < count; ++e) {
    const std::string name = entries[e].name;
    entries[e].loop(in.a.data(), in.b.data(), in.c.data(), in.d.data(), out.data(), n);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double want = exported(name, in.a[i], in.b[i], in.c[i], in.d[i]);
      const bool same =
          (std::isnan(want) && std::isnan(out[i])) || check::bits(want) == check::bits(out[i]);
      if (!same && mismatches++ < 3)
        ADD_FAILURE() << variant << " " << name << "(" << in.a[i] << ", " << in.b[i] << ", "
                      << in.c[i] << ") = " << out[i] << ", exported gives " << want;
    }
    EXPECT_EQ(mismatches, 0u) << variant << " " << name;
  }
}

// Every loop reads and writes its n elements and nothing past them, at
// lengths around the conductivity loop's block of 256 and the vector widths:
// guard elements on both sides of the output must come out untouched, and
// the elements between them the exported values (a short block still runs
// each element's Newton steps to its own tolerance).
void expect_within_bounds(const char *variant, const BatchEntry *entries, std::size_t count) {
  static const Inputs in = make_inputs();
  constexpr double guard = -12345.5;
  for (std::size_t n : {0, 1, 2, 3, 7, 255, 256, 257, 511, 513}) {
    for (std::size_t e = 0; e < count; ++e) {
      std::vector<double> out(n + 2, guard);
      entries[e].loop(in.a.data(), in.b.data(), in.c.data(), in.d.data(), out.data() + 1, n);
      EXPECT_EQ(out.front(), guard) << variant << " " << entries[e].name << " n " << n;
      EXPECT_EQ(out.back(), guard) << variant << " " << entries[e].name << " n " << n;
      for (std::size_t i = 0; i < n; ++i) {
        if (out[i + 1] == guard) ADD_FAILURE() << entries[e].name << " left element " << i;
        const double want = exported(entries[e].name, in.a[i], in.b[i], in.c[i], in.d[i]);
        if (!(std::isnan(want) && std::isnan(out[i + 1])) &&
            check::bits(want) != check::bits(out[i + 1]))
          ADD_FAILURE() << variant << " " << entries[e].name << " n " << n << " element " << i
                        << ": " << out[i + 1] << ", exported gives " << want;
      }
    }
  }
}

TEST(Batch, ScalarMatchesExported) {
  std::size_t n = 0;
  const BatchEntry *e = seawater_batch_scalar(&n);
  expect_same_as_exported("scalar", e, n);
  expect_within_bounds("scalar", e, n);
}

TEST(Batch, ScalarThroughRunMatchesExported) {
  std::size_t n = 0;
  const BatchEntry *e = seawater_batch_run_scalar(&n);
  expect_same_as_exported("scalar through run", e, n);
  expect_within_bounds("scalar through run", e, n);
}

TEST(Batch, BaselineMatchesExported) {
  std::size_t n = 0;
  const BatchEntry *e = seawater_batch_baseline(&n);
  expect_same_as_exported("baseline", e, n);
  expect_within_bounds("baseline", e, n);
}

TEST(Batch, BaselineThroughRunMatchesExported) {
  std::size_t n = 0;
  const BatchEntry *e = seawater_batch_run_baseline(&n);
  expect_same_as_exported("baseline through run", e, n);
  expect_within_bounds("baseline through run", e, n);
}

TEST(Batch, NativeMatchesExported) {
  std::size_t n = 0;
  const BatchEntry *e = seawater_batch_native(&n);
  expect_same_as_exported("native", e, n);
  expect_within_bounds("native", e, n);
}

TEST(Batch, NativeThroughRunMatchesExported) {
  std::size_t n = 0;
  const BatchEntry *e = seawater_batch_run_native(&n);
  expect_same_as_exported("native through run", e, n);
  expect_within_bounds("native through run", e, n);
}

}  // namespace
