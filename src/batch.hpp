// Loops applying a formula over arrays, written so that GCC vectorizes them.
// They are always inlined, so that a caller built for a wider vector unit
// (a target_clones clone, say) gets them built for it too
// (with -fno-trapping-math to if-convert the formulas' branches; the results
// are the same doubles as element by element). The benchmarks, the Python
// package's inner loops and the cast's derived columns use these.
#ifndef SEAWATER_BATCH_HPP
#define SEAWATER_BATCH_HPP

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalog.hpp"
#include "formulas.hpp"

// A loop built twice, for baseline x86-64 and for AVX2: two functions of the
// caller's, the second marked SEAWATER_AVX2, the one to call chosen by
// batch::avx2(). The loops below inline into each. Contraction stays off,
// so both give the same doubles. (GCC 12's target_clones on templates is not
// to be trusted; other compilers and machines build the baseline alone.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SEAWATER_AVX2 __attribute__((target("avx2")))
#define SEAWATER_HAVE_AVX2_BUILD 1
#else
#define SEAWATER_AVX2
#define SEAWATER_HAVE_AVX2_BUILD 0
#endif

namespace seawater::batch {

// Whether the machine runs the AVX2 builds.
inline bool avx2() {
#if SEAWATER_HAVE_AVX2_BUILD
  static const bool supported = __builtin_cpu_supports("avx2");
  return supported;
#else
  return false;
#endif
}

// The arguments in the catalog's order (those beyond the function's arity
// are not read), and the results.
using Loop = void (*)(const double *a, const double *b, const double *c, const double *d,
                      double *out, std::size_t n);

// out[i] = F(a[i], b[i][, c[i][, d[i]]]) for a function of the catalog.
template <double (*F)(const double *), std::size_t Arity>
[[gnu::always_inline]] inline void apply(const double *__restrict a, const double *__restrict b,
                                         const double *__restrict c, const double *__restrict d,
                                         double *__restrict out, std::size_t n) {
  static_assert(Arity >= 2 && Arity <= 4);
  for (std::size_t i = 0; i < n; ++i) {
    if constexpr (Arity == 2) {
      const double args[2] = {a[i], b[i]};
      out[i] = F(args);
    } else if constexpr (Arity == 3) {
      const double args[3] = {a[i], b[i], c[i]};
      out[i] = F(args);
    } else {
      const double args[4] = {a[i], b[i], c[i], d[i]};
      out[i] = F(args);
    }
  }
}

// The kernel over many x with one table of N coefficients, N known at compile
// time: the Horner steps unroll and the loop vectorizes.
template <bool Neg, int N>
[[gnu::always_inline]] inline void polynomial(const double *__restrict x,
                                              const double *__restrict table,
                                              double *__restrict out, std::size_t n) {
  double c[N];  // a local copy: its coefficients stay in registers
  for (int k = 0; k < N; ++k) c[k] = table[k];
  for (std::size_t i = 0; i < n; ++i)
    out[i] = Neg ? kernel::poly_neg_bytes(x[i], c, N * 8) : kernel::poly_bytes(x[i], c, N * 8);
}

// Conductivity, a block of elements at a time: every element runs the scalar
// function's Newton steps and is frozen at the step where it meets the
// tolerance; the block goes on while any element has not. Each pass over the
// block is a plain loop with selects, which GCC vectorizes. The same doubles
// as the catalog's conductivity, element by element.
[[gnu::always_inline]] inline void conductivity(const double *__restrict S,
                                                const double *__restrict T,
                                                const double *__restrict P,
                                                const double * /*unused*/, double *__restrict out,
                                                std::size_t n) {
  using namespace pss78;
  constexpr std::size_t B = 256;
  double f[B], x[B], Sx[B];
  std::int64_t active[B];  // as wide as a double, so the passes vectorize
  for (std::size_t start = 0; start < n; start += B) {
    const std::size_t m = n - start < B ? n - start : B;
    const double *s = S + start;
    const double *t = T + start;
    const double *p = P + start;
    double *o = out + start;
    // cppcheck-suppress knownConditionTrueFalse ; m > 0 (a false report)
    for (std::size_t k = 0; k < m; ++k) {
      f[k] = temperature_factor(t[k] - 15.0);
      x[k] = newton_start(s[k]);
      Sx[k] = sal_at(x[k], f[k]);
      active[k] = conductivity_defined(s[k]);
    }
    for (int i = 0; i < newton_steps; ++i) {
      std::int64_t remaining = 0;
      // cppcheck-suppress knownConditionTrueFalse ; m > 0 (a false report)
      for (std::size_t k = 0; k < m; ++k) {
        const double xn = newton_step(s[k], Sx[k], x[k], f[k]);
        const double sn = sal_at(xn, f[k]);
        x[k] = active[k] ? xn : x[k];
        Sx[k] = active[k] ? sn : Sx[k];
        active[k] = active[k] & static_cast<std::int64_t>(!newton_converged(sn, s[k]));
        remaining += active[k];
      }
      if (remaining == 0) break;
    }
    // cppcheck-suppress knownConditionTrueFalse ; m > 0 (a false report)
    for (std::size_t k = 0; k < m; ++k) {
      const double c = conductivity_from_root(x[k], t[k], p[k]);
      // NaN for a missing salinity, as catalog::conductivity_of_sample.
      o[k] = conductivity_defined(s[k]) ? c : catalog::missing_or(s[k], 0.0);
    }
  }
}

// The loop for catalog entry I: element by element, or for conductivity in
// vector builds, its block form. Called directly it inlines into its caller
// (a target_clones clone, say), which a call through a pointer need not.
template <std::size_t I, bool Vector>
[[gnu::always_inline]] inline void run(const double *a, const double *b, const double *c,
                                       const double *d, double *out, std::size_t n) {
  constexpr const catalog::Function &f = catalog::functions[I];
  if constexpr (Vector && std::string_view(f.name) == "conductivity") {
    conductivity(a, b, c, d, out, n);
  } else {
    apply<f.call, f.arity>(a, b, c, d, out, n);
  }
}

template <std::size_t I, bool Vector>
constexpr Loop loop_for() {
  constexpr const catalog::Function &f = catalog::functions[I];
  if constexpr (Vector && std::string_view(f.name) == "conductivity") {
    return &conductivity;
  } else {
    return &apply<f.call, f.arity>;
  }
}

}  // namespace seawater::batch

#endif
