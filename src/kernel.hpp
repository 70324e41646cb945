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
// Horner over the first N coefficients of c, unrolled: r = c[N-1], then
// r = r*x + c[k] (or r/x + c[k]) for k = N-2 down to 0, each step rounded.
template <std::size_t N, bool Neg, std::size_t... I>
inline double horner(double x, const double *c, std::index_sequence<I...> /*steps*/) {
  double r = c[N - 1];
  if constexpr (Neg) {
    ((r = r / x + c[N - 2 - I]), ...);
  } else {
    ((r = r * x + c[N - 2 - I]), ...);
  }
  return r;
}

template <std::size_t N, std::size_t... I>
inline double horner_slope(double x, const double (&c)[N], std::index_sequence<I...> /*steps*/) {
  // d/dx of sum c[k] x^k = sum k c[k] x^(k-1), Horner from the top.
  double r = static_cast<double>(N - 1) * c[N - 1];
  ((r = r * x + static_cast<double>(N - 2 - I) * c[N - 2 - I]), ...);
  return r;
}
}  // namespace detail

// c[0] + c[1] x + ... + c[N-1] x^(N-1).
template <std::size_t N>
inline double poly(double x, const double (&c)[N]) {
  static_assert(N >= 2, "one-coefficient tables are read directly");
  return detail::horner<N, false>(x, c, std::make_index_sequence<N - 1>{});
}

// c[0] + c[1]/x + ... + c[N-1]/x^(N-1), dividing at each step: forming 1/x
// once would round differently.
template <std::size_t N>
inline double poly_neg(double x, const double (&c)[N]) {
  static_assert(N >= 2, "one-coefficient tables are read directly");
  return detail::horner<N, true>(x, c, std::make_index_sequence<N - 1>{});
}

// Derivative of poly(x, c) with respect to x, from the same table.
template <std::size_t N>
inline double poly_slope(double x, const double (&c)[N]) {
  static_assert(N >= 3, "use the linear coefficient directly");
  return detail::horner_slope(x, c, std::make_index_sequence<N - 2>{});
}

namespace detail {
template <bool Neg>
inline double poly_runtime(double x, const double *table, int size) {
  if (size < 8) return 0.0;
  const int n = size / 8;
  // The library's own sizes, unrolled: the same steps as the loop below.
  switch (n) {
    case 1:
      return table[0];
    case 2:
      return horner<2, Neg>(x, table, std::make_index_sequence<1>{});
    case 3:
      return horner<3, Neg>(x, table, std::make_index_sequence<2>{});
    case 4:
      return horner<4, Neg>(x, table, std::make_index_sequence<3>{});
    case 5:
      return horner<5, Neg>(x, table, std::make_index_sequence<4>{});
    case 6:
      return horner<6, Neg>(x, table, std::make_index_sequence<5>{});
    default:
      break;
  }
  int i = n - 1;
  double r = table[i];
  while (i > 0) {
    --i;
    r = Neg ? r / x + table[i] : r * x + table[i];
  }
  return r;
}
}  // namespace detail

// Run-time forms behind the exported functions. size is in bytes, eight per
// coefficient (a remainder is ignored); a size below one coefficient is the
// empty sum and the table is not read. With one coefficient x is not read.
inline double poly_bytes(double x, const double *table, int size) {
  return detail::poly_runtime<false>(x, table, size);
}

inline double poly_neg_bytes(double x, const double *table, int size) {
  return detail::poly_runtime<true>(x, table, size);
}

}  // namespace seawater::kernel

#endif
