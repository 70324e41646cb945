// Cost of each of the sixteen functions: one call through the shared
// object's exported symbol (as a program linked with -lseawater makes it),
// and per element of a batch loop over the same inline formula, built
// scalar, vectorized for baseline x86-64, and for the native CPU. The cast
// quantities (potential temperature and density), which are not exported,
// have the batch loops only.
//
// Every benchmark runs over the same million varied inputs across the
// ocean's range, so that branches and caches see real data.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "batch_variant.hpp"
#include "seawater.h"

namespace {

constexpr std::size_t kCount = std::size_t{1} << 20;

struct Inputs {
  std::vector<double> S, T, P, C, x, dT, latitude, Pr, out;
};

// Ranges: S 0..42, T -2..40 degC, P 0..10000 dbar, C 0..70 mS/cm, x (the
// square root of a conductivity ratio) 0.1..1.4, dT = T - 15, latitude
// -90..90 deg; the reference pressure Pr is the surface.
const Inputs &inputs() {
  static const Inputs in = [] {
    Inputs v;
    std::mt19937_64 rng(42);
    auto fill = [&](std::vector<double> &a, double lo, double hi) {
      std::uniform_real_distribution<double> d(lo, hi);
      a.resize(kCount);
      for (double &e : a) e = d(rng);
    };
    fill(v.S, 0.0, 42.0);
    fill(v.T, -2.0, 40.0);
    fill(v.P, 0.0, 10000.0);
    fill(v.C, 0.0, 70.0);
    fill(v.x, 0.1, 1.4);
    fill(v.dT, -17.0, 25.0);
    fill(v.latitude, -90.0, 90.0);
    v.Pr.assign(kCount, 0.0);
    v.out.resize(kCount);
    return v;
  }();
  return in;
}

// The arguments of each function, in order, as arrays of `inputs()`.
struct Args {
  const double *a, *b, *c, *d;
};

Args args_of(const std::string &name) {
  const Inputs &in = inputs();
  if (name == "polynome" || name == "polynome_neg") return {in.T.data(), nullptr, nullptr, nullptr};
  if (name == "sal" || name == "dsal") return {in.x.data(), in.dT.data(), nullptr, nullptr};
  if (name == "salinity") return {in.C.data(), in.T.data(), in.P.data(), nullptr};
  if (name == "fusionTemperature") return {in.S.data(), in.P.data(), nullptr, nullptr};
  if (name == "depth") return {in.P.data(), in.latitude.data(), nullptr, nullptr};
  if (name == "saturationO2") return {in.S.data(), in.T.data(), nullptr, nullptr};
  if (name == "potentialTemperature" || name == "potentialDensity")
    return {in.S.data(), in.T.data(), in.P.data(), in.Pr.data()};
  return {in.S.data(), in.T.data(), in.P.data(), nullptr};
}

void per_element(benchmark::State &state) {
  state.counters["ns_per_element"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(kCount) * 1e-9,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Direct calls: each compiles to a call through the PLT to the symbol.
template <double (*F)(double, double, double)>
void call3(benchmark::State &state, const char *name) {
  const Args a = args_of(name);
  double *out = const_cast<Inputs &>(inputs()).out.data();
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; ++i) out[i] = F(a.a[i], a.b[i], a.c[i]);
    benchmark::ClobberMemory();
  }
  per_element(state);
}

template <double (*F)(double, double)>
void call2(benchmark::State &state, const char *name) {
  const Args a = args_of(name);
  double *out = const_cast<Inputs &>(inputs()).out.data();
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; ++i) out[i] = F(a.a[i], a.b[i]);
    benchmark::ClobberMemory();
  }
  per_element(state);
}

template <double (*F)(double, const double *, int)>
void call_kernel(benchmark::State &state, const char *name) {
  const Args a = args_of(name);
  double *out = const_cast<Inputs &>(inputs()).out.data();
  const double *table = seawater_bench::kPolynomialTable;
  const int size = sizeof seawater_bench::kPolynomialTable;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kCount; ++i) out[i] = F(a.a[i], table, size);
    benchmark::ClobberMemory();
  }
  per_element(state);
}

void batch(benchmark::State &state, seawater_bench::Loop loop, const char *name) {
  const Args a = args_of(name);
  double *out = const_cast<Inputs &>(inputs()).out.data();
  for (auto _ : state) {
    loop(a.a, a.b, a.c, a.d, out, kCount);
    benchmark::ClobberMemory();
  }
  per_element(state);
}

void register_all() {
  benchmark::RegisterBenchmark("call/polynome", call_kernel<::polynome>, "polynome");
  benchmark::RegisterBenchmark("call/polynome_neg", call_kernel<::polynome_neg>, "polynome_neg");
  benchmark::RegisterBenchmark("call/density", call3<::density>, "density");
  benchmark::RegisterBenchmark("call/densitySigma", call3<::densitySigma>, "densitySigma");
  benchmark::RegisterBenchmark("call/volume", call3<::volume>, "volume");
  benchmark::RegisterBenchmark("call/volumeAnomaly", call3<::volumeAnomaly>, "volumeAnomaly");
  benchmark::RegisterBenchmark("call/sal", call2<::sal>, "sal");
  benchmark::RegisterBenchmark("call/dsal", call2<::dsal>, "dsal");
  benchmark::RegisterBenchmark("call/salinity", call3<::salinity>, "salinity");
  benchmark::RegisterBenchmark("call/conductivity", call3<::conductivity>, "conductivity");
  benchmark::RegisterBenchmark("call/specificHeat", call3<::specificHeat>, "specificHeat");
  benchmark::RegisterBenchmark("call/fusionTemperature", call2<::fusionTemperature>,
                               "fusionTemperature");
  benchmark::RegisterBenchmark("call/adiabaticTemperatureGradient",
                               call3<::adiabaticTemperatureGradient>,
                               "adiabaticTemperatureGradient");
  benchmark::RegisterBenchmark("call/depth", call2<::depth>, "depth");
  benchmark::RegisterBenchmark("call/soundVelocity", call3<::soundVelocity>, "soundVelocity");
  benchmark::RegisterBenchmark("call/saturationO2", call2<::saturationO2>, "saturationO2");

  struct Variant {
    const char *name;
    const seawater_bench::BatchEntry *(*entries)(std::size_t *);
  };
  for (const Variant v :
       {Variant{"scalar", seawater_batch_scalar}, Variant{"baseline", seawater_batch_baseline},
        Variant{"native", seawater_batch_native}}) {
    std::size_t n = 0;
    const seawater_bench::BatchEntry *e = v.entries(&n);
    for (std::size_t i = 0; i < n; ++i)
      benchmark::RegisterBenchmark((std::string(v.name) + "/" + e[i].name).c_str(), batch,
                                   e[i].loop, e[i].name);
  }
}

}  // namespace

int main(int argc, char **argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
