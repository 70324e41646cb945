// Compiled with -DSEAWATER_BATCH_VARIANT=<name> and that variant's flags.
#include "batch_variant.hpp"

#include <array>
#include <utility>

#include "batch.hpp"

#define SEAWATER_CONCAT2(a, b) a##b
#define SEAWATER_CONCAT(a, b) SEAWATER_CONCAT2(a, b)

namespace {

using seawater_bench::BatchEntry;
using seawater_bench::kPolynomialTable;

void polynome_loop(const double *__restrict x, const double *, const double *,
                   double *__restrict out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    out[i] = seawater::kernel::poly_bytes(x[i], kPolynomialTable, sizeof kPolynomialTable);
}

void polynome_neg_loop(const double *__restrict x, const double *, const double *,
                       double *__restrict out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    out[i] = seawater::kernel::poly_neg_bytes(x[i], kPolynomialTable, sizeof kPolynomialTable);
}

template <std::size_t... I>
constexpr std::array<BatchEntry, 2 + sizeof...(I)> make_entries(std::index_sequence<I...>) {
  return {{{"polynome", 1, &polynome_loop},
           {"polynome_neg", 1, &polynome_neg_loop},
           {seawater::catalog::functions[I].name, seawater::catalog::functions[I].arity,
            seawater::batch::loop_for<I, SEAWATER_BATCH_VECTOR>()}...}};
}

constexpr auto kEntries =
    make_entries(std::make_index_sequence<seawater::catalog::functions.size()>{});

}  // namespace

extern "C" __attribute__((visibility("default"))) const BatchEntry *SEAWATER_CONCAT(
    seawater_batch_, SEAWATER_BATCH_VARIANT)(std::size_t *count) {
  *count = kEntries.size();
  return kEntries.data();
}
