// Compiled with -DSEAWATER_BATCH_VARIANT=<name> and that variant's flags.
#include "batch_variant.hpp"

#include <array>
#include <utility>

#include "batch.hpp"

// Two levels are needed because ## does not expand its operands: the outer macro expands
// SEAWATER_BATCH_VARIANT first, so that scalar yields seawater_batch_scalar.
#define SEAWATER_CONCAT2(a, b) a##b
#define SEAWATER_CONCAT(a, b) SEAWATER_CONCAT2(a, b)

namespace {

using seawater_bench::BatchEntry;
using seawater_bench::kPolynomialTable;

// Takes the pointers it ignores so that its signature matches Loop and its address fits a
// BatchEntry.
template <bool Neg>
void polynome_loop(const double *x, const double * /*unused*/, const double * /*unused*/,
                   const double * /*unused*/, double *out, std::size_t n) {
  // Elements, not bytes: six doubles give 48 / 8 = 6, known at compile time.
  constexpr int N = sizeof kPolynomialTable / sizeof kPolynomialTable[0];
  seawater::batch::polynomial<Neg, N>(x, kPolynomialTable, out, n);
}

// Expands to the two kernel entries, then one entry a catalog function in catalog order; hence the
// size 2 + sizeof...(I).
template <std::size_t... I>
constexpr std::array<BatchEntry, 2 + sizeof...(I)> make_entries(std::index_sequence<I...>) {
  return {{{"polynome", 1, &polynome_loop<false>},
           {"polynome_neg", 1, &polynome_loop<true>},
           {seawater::catalog::functions[I].name, seawater::catalog::functions[I].arity,
            seawater::batch::loop_for<I, SEAWATER_BATCH_VECTOR>()}...}};
}

constexpr auto kEntries =
    make_entries(std::make_index_sequence<seawater::catalog::functions.size()>{});

// The same loops reached as the Python package's ufuncs reach them.
template <std::size_t I>
void run_loop(const double *a, const double *b, const double *c, const double *d, double *out,
              std::size_t n) {
  seawater::batch::run<I, SEAWATER_BATCH_VECTOR>(a, b, c, d, out, n);
}

// Keeps the order of make_entries, so that an index means the same function in both tables.
template <std::size_t... I>
constexpr std::array<BatchEntry, 2 + sizeof...(I)> make_run_entries(std::index_sequence<I...>) {
  return {{{"polynome", 1, &polynome_loop<false>},
           {"polynome_neg", 1, &polynome_loop<true>},
           {seawater::catalog::functions[I].name, seawater::catalog::functions[I].arity,
            &run_loop<I>}...}};
}

constexpr auto kRunEntries =
    make_run_entries(std::make_index_sequence<seawater::catalog::functions.size()>{});

}  // namespace

extern "C" __attribute__((visibility("default"))) const BatchEntry *SEAWATER_CONCAT(
    seawater_batch_, SEAWATER_BATCH_VARIANT)(std::size_t *count) {
  *count = kEntries.size();
  // The table has static storage: the caller must not free it, and it lasts as long as the shared
  // object stays loaded.
  return kEntries.data();
}

extern "C" __attribute__((visibility("default"))) const BatchEntry *SEAWATER_CONCAT(
    seawater_batch_run_, SEAWATER_BATCH_VARIANT)(std::size_t *count) {
  *count = kRunEntries.size();
  return kRunEntries.data();
}
