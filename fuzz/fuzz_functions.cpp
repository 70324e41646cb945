// libFuzzer harness: every exported function fed arbitrary doubles (NaN,
// infinities, subnormals, huge values), and the kernel arbitrary tables and
// sizes within the bytes it is given.
//
// What must hold: no crash and no sanitizer report; every function gives the
// same bits when called again; the documented bounds hold for any input:
// salinity is 0 when C/42.914 is not above 0.0005, conductivity is 0 when S
// is not above 0.02, the anomaly route at P <= 0 gives its value at P = 0,
// and the kernel with less than one coefficient gives 0.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "seawater.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

bool same(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

template <typename F, typename... A>
double stable(F f, A... args) {
  const double first = f(args...);
  require(same(first, f(args...)));
  return first;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  double v[3] = {0.0, 0.0, 0.0};
  const std::size_t head = size < sizeof v ? size : sizeof v;
  std::memcpy(v, data, head);
  const double a = v[0], b = v[1], c = v[2];

  stable(density, a, b, c);
  const double sigma = stable(densitySigma, a, b, c);
  const double vol = stable(volume, a, b, c);
  const double anomaly = stable(volumeAnomaly, a, b, c);
  if (c <= 0.0) {
    require(same(sigma, densitySigma(a, b, 0.0)));
    require(same(vol, volume(a, b, 0.0)));
    require(same(anomaly, volumeAnomaly(a, b, 0.0)));
  }
  stable(sal, a, b);
  stable(dsal, a, b);
  const double s = stable(salinity, a, b, c);
  if (!(a / 42.914 > 0.0005)) require(s == 0.0);
  const double k = stable(conductivity, a, b, c);
  if (!(a > 0.02)) require(k == 0.0);
  stable(specificHeat, a, b, c);
  stable(fusionTemperature, a, b);
  stable(adiabaticTemperatureGradient, a, b, c);
  stable(depth, a, b);
  stable(soundVelocity, a, b, c);
  stable(saturationO2, a, b);

  // The kernel: the rest of the input is the table, on the heap at its exact
  // length so that any read past it is caught; the size is any int that
  // stays within those bytes (remainders and negatives included).
  if (size > sizeof v + sizeof(std::int32_t)) {
    std::int32_t raw = 0;
    std::memcpy(&raw, data + sizeof v, sizeof raw);
    const std::size_t rest = size - sizeof v - sizeof raw;
    const std::size_t n = rest / sizeof(double);
    std::vector<double> table(n);
    if (n > 0) std::memcpy(table.data(), data + sizeof v + sizeof raw, n * sizeof(double));
    const std::int64_t limit = static_cast<std::int64_t>(n) * 8 + 7;
    std::int32_t bytes = raw;
    if (raw > limit) bytes = static_cast<std::int32_t>(raw % (limit + 1));
    const double *t = n > 0 ? table.data() : nullptr;
    const double p = stable(polynome, a, t, bytes);
    const double q = stable(polynome_neg, a, t, bytes);
    if (bytes < 8) require(p == 0.0 && q == 0.0);
    if (bytes >= 8 && bytes < 16) require(same(p, table[0]) && same(q, table[0]));
  }
  return 0;
}
