// Batch loops of the kernel and of every function of the catalog (the
// sixteen and the cast quantities), compiled once per variant (scalar,
// baseline x86-64, native) into a shared object of its own so that each
// variant's copies of the inline formulas stay its own.
#ifndef SEAWATER_BENCH_BATCH_VARIANT_HPP
#define SEAWATER_BENCH_BATCH_VARIANT_HPP

#include <cstddef>

namespace seawater_bench {

using Loop = void (*)(const double *a, const double *b, const double *c, const double *d,
                      double *out, std::size_t n);

struct BatchEntry {
  const char *name;
  std::size_t arity;  // 1 for the kernel: x only, over kPolynomialTable
  Loop loop;
};

// A caller's table for the kernel's loops and calls (not one of the library's).
inline constexpr double kPolynomialTable[6] = {1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125};

}  // namespace seawater_bench

extern "C" {
const seawater_bench::BatchEntry *seawater_batch_scalar(std::size_t *count);
const seawater_bench::BatchEntry *seawater_batch_baseline(std::size_t *count);
const seawater_bench::BatchEntry *seawater_batch_native(std::size_t *count);
// The same loops through seawater::batch::run, as the ufuncs call them.
const seawater_bench::BatchEntry *seawater_batch_run_scalar(std::size_t *count);
const seawater_bench::BatchEntry *seawater_batch_run_baseline(std::size_t *count);
const seawater_bench::BatchEntry *seawater_batch_run_native(std::size_t *count);
}

#endif
