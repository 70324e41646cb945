// Polynomial kernel: Horner's scheme over coefficient tables, zeroth power
// first. The library's formulas call the templates below with tables whose
// length is known at compile time, so every evaluation unrolls into
// straight-line multiply-adds; the exported polynome/polynome_neg run the
// same recurrence over a caller's table of run-time size.
#ifndef SEAWATER_KERNEL_HPP
#define SEAWATER_KERNEL_HPP

#include <cstddef>
#include <utility>

namespace seawater::kernel {

namespace detail {
template <std::size_t N, std::size_t... I>
inline double horner(double x, const double (&c)[N], std::index_sequence<I...>) {
  double r = c[N - 1];
  ((r = r * x + c[N - 2 - I]), ...);
  return r;
}

template <std::size_t N, std::size_t... I>
inline double horner_neg(double x, const double (&c)[N], std::index_sequence<I...>) {
  double r = c[N - 1];
  ((r = r / x + c[N - 2 - I]), ...);
  return r;
}

template <std::size_t N, std::size_t... I>
inline double horner_slope(double x, const double (&c)[N], std::index_sequence<I...>) {
  // d/dx of sum c[k] x^k = sum k c[k] x^(k-1), Horner from the top.
  double r = static_cast<double>(N - 1) * c[N - 1];
  ((r = r * x + static_cast<double>(N - 2 - I) * c[N - 2 - I]), ...);
  return r;
}
}  // namespace detail

// c[0] + c[1] x + ... + c[N-1] x^(N-1). With N == 1, x is not read.
template <std::size_t N>
inline double poly(double x, const double (&c)[N]) {
  static_assert(N >= 2, "one-coefficient tables are read directly");
  return detail::horner(x, c, std::make_index_sequence<N - 1>{});
}

// c[0] + c[1]/x + ... + c[N-1]/x^(N-1), dividing at each step: forming 1/x
// once would round differently.
template <std::size_t N>
inline double poly_neg(double x, const double (&c)[N]) {
  static_assert(N >= 2, "one-coefficient tables are read directly");
  return detail::horner_neg(x, c, std::make_index_sequence<N - 1>{});
}

// Derivative of poly(x, c) with respect to x, from the same table.
template <std::size_t N>
inline double poly_slope(double x, const double (&c)[N]) {
  static_assert(N >= 3, "use the linear coefficient directly");
  return detail::horner_slope(x, c, std::make_index_sequence<N - 2>{});
}

// Run-time forms behind the exported functions. size is in bytes, eight per
// coefficient; a size below one coefficient is the empty sum and the table is
// not read.
inline double poly_bytes(double x, const double *table, int size) {
  if (size < 8) return 0.0;
  int i = size / 8 - 1;
  double r = table[i];
  while (i > 0) {
    --i;
    r = r * x + table[i];
  }
  return r;
}

inline double poly_neg_bytes(double x, const double *table, int size) {
  if (size < 8) return 0.0;
  int i = size / 8 - 1;
  double r = table[i];
  while (i > 0) {
    --i;
    r = r / x + table[i];
  }
  return r;
}

}  // namespace seawater::kernel

#endif
