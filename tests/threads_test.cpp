// All sixteen functions from many threads at once give, bit for bit, what
// one thread gives: the library keeps no state and shares nothing writable.
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "check.hpp"
#include "seawater.h"

namespace {

constexpr std::size_t kInputs = 1000000;
constexpr unsigned kThreads = 16;

struct Inputs {
  std::vector<double> S, T, P, C;
};

const Inputs &inputs() {
  static const Inputs in = [] {
    Inputs v;
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> S(-1, 45), T(-3, 41), P(-50, 10000), C(-1, 80);
    for (std::size_t i = 0; i < kInputs; ++i) {
      v.S.push_back(S(rng));
      v.T.push_back(T(rng));
      v.P.push_back(P(rng));
      v.C.push_back(C(rng));
    }
    return v;
  }();
  return in;
}

const double kTable[] = {1.5, -0.25, 0.125, 3.0e-3, -1.0e-5};

// Every function at input i.
void evaluate_at(std::size_t i, double *o) {
  const Inputs &in = inputs();
  {
    const double S = in.S[i], T = in.T[i], P = in.P[i], C = in.C[i];
    o[0] = polynome(T, kTable, sizeof kTable);
    o[1] = polynome_neg(T, kTable, sizeof kTable);
    o[2] = density(S, T, P);
    o[3] = densitySigma(S, T, P);
    o[4] = volume(S, T, P);
    o[5] = volumeAnomaly(S, T, P);
    o[6] = sal(S / 35.0, T - 15.0);
    o[7] = dsal(S / 35.0, T - 15.0);
    o[8] = salinity(C, T, P);
    o[9] = conductivity(S, T, P);
    o[10] = specificHeat(S, T, P);
    o[11] = fusionTemperature(S, P);
    o[12] = adiabaticTemperatureGradient(S, T, P);
    o[13] = depth(P, T * 2.0);
    o[14] = soundVelocity(S, T, P);
    o[15] = saturationO2(S, T);
  }
}

TEST(Threads, SixteenThreadsAtOnceMatchOneThread) {
  inputs();
  std::vector<double> reference(kInputs * 16);
  for (std::size_t i = 0; i < kInputs; ++i) evaluate_at(i, &reference[i * 16]);

  // Each thread goes through all inputs, starting at its own offset so that
  // the threads call different functions on different data at any moment.
  std::vector<std::size_t> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kThreads; ++t)
    threads.emplace_back([t, &reference, &mismatches] {
      std::size_t bad = 0;
      double o[16];
      for (std::size_t j = 0; j < kInputs; ++j) {
        const std::size_t i = (j + t * (kInputs / kThreads)) % kInputs;
        evaluate_at(i, o);
        bad += std::memcmp(o, &reference[i * 16], sizeof o) != 0;
      }
      mismatches[t] = bad;
    });
  for (std::thread &th : threads) th.join();
  for (unsigned t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0u) << "thread " << t;
}

}  // namespace
