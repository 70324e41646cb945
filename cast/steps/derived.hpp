// The derived columns as data: each one row (its name, units, CF name, the
// inputs it needs by role, its formula from src/, when it is worked out,
// the vendor's name for it), the one table that the command, its help and
// the Python package all read. A Plan picks the rows that apply to a cast;
// the derive stage works out the ones of each scan (and, after the bins,
// of each bin), the along stage those along the cast.
//
// A new column is a row in derived.cpp and its formula; a program may add
// rows of its own (add_derived_column) before any run. The rows of each
// scan take one Sample, and are worked out a block of scans at a time: a
// row's formula over the block sample by sample, or, for a formula given as
// vectorized<F>(), its own loop over the block, which vectorizes.
#ifndef SEAWATER_CAST_STEPS_DERIVED_HPP
#define SEAWATER_CAST_STEPS_DERIVED_HPP

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "along_cast.hpp"
#include "batch.hpp"
#include "inputs.hpp"
#include "pipeline.hpp"
#include "step.hpp"

namespace seawater::cast {

// One sample in the formulas' units, with what more than one column needs.
struct Sample {
  double S;        // practical salinity
  double T;        // degC, IPTS-68
  double P;        // sea pressure, dbar
  double gravity;  // at the sea surface at the latitude, m/s^2; NaN when it is unknown
  double Pr;       // reference pressure of the potential quantities, dbar
  double theta;    // potential temperature at Pr, degC IPTS-68
};

// Up to `capacity` samples, field by field, so that a loop over them
// vectorizes; sample k is (*this)[k].
struct SampleBlock {
  static constexpr std::size_t capacity = 64;
  std::size_t size = 0;
  double S[capacity], T[capacity], P[capacity], gravity[capacity], Pr[capacity], theta[capacity];
  Sample operator[](std::size_t k) const { return {S[k], T[k], P[k], gravity[k], Pr[k], theta[k]}; }
};

// Samples from the formulas' inputs (NaN where missing): P in dbar, T in
// degC IPTS-68, and conductivity in mS/cm or salinity; the salinity is
// computed from the conductivity when the file has one. The gravity is
// worked out again only when the latitude changes.
class Samples {
 public:
  Samples(bool conductivity, double reference_pressure)
      : conductivity_(conductivity), reference_pressure_(reference_pressure) {}
  // The samples of a block whose P and T are in place: X[k] the conductivity
  // or salinity of sample k, latitude[k] its latitude. The salinity and the
  // potential temperature through the catalogue's vector loops, built for
  // AVX2 where `avx2` (the machine has it), else for baseline x86-64.
  void operator()(SampleBlock &b, const double *X, const double *latitude,
                  bool avx2 = batch::avx2());
  // From a salinity and a gravity already worked out (a bin's means).
  Sample of(double S, double T68, double P, double gravity) const;

 private:
  bool conductivity_;
  double reference_pressure_;
  double latitude_ = 0.0, gravity_ = 0.0;
  bool cached_ = false;
};

// A derived column's formula of one sample, and over a block of samples:
// that formula sample by sample, or the loop of its own that vectorized<F>()
// gives it. A row's plain lambda (or null, along the cast) is a Formula.
class Formula {
 public:
  using One = double (*)(const Sample &);
  using Block = void (*)(const SampleBlock &, double *);

  constexpr Formula() = default;
  template <class F, std::enable_if_t<std::is_convertible_v<F, One>, int> = 0>
  // NOLINTNEXTLINE(google-explicit-constructor): a row's lambda, as a pointer would take it
  constexpr Formula(F f) : one_(f) {}  // cppcheck-suppress noExplicitConstructor
  constexpr Formula(One one, Block baseline, Block avx2)
      : one_(one), baseline_(baseline), avx2_(avx2) {}

  explicit constexpr operator bool() const { return one_ != nullptr; }
  double operator()(const Sample &s) const { return one_(s); }
  // out[k] for each sample k of the block; its own loop built for AVX2
  // where `avx2`, else for baseline x86-64.
  void operator()(const SampleBlock &b, double *out, bool avx2 = batch::avx2()) const {
    if (Block loop = avx2 ? avx2_ : baseline_) {
      loop(b, out);
      return;
    }
    for (std::size_t k = 0; k < b.size; ++k) out[k] = one_(b[k]);
  }

 private:
  One one_ = nullptr;
  Block baseline_ = nullptr, avx2_ = nullptr;
};

namespace block_loop {
template <double (*F)(const Sample &)>
[[gnu::noinline]] void baseline(const SampleBlock &b, double *__restrict out) {
  const std::size_t n = b.size;
  for (std::size_t k = 0; k < n; ++k) out[k] = F(b[k]);
}
template <double (*F)(const Sample &)>
[[gnu::noinline]] SEAWATER_AVX2 void avx2(const SampleBlock &b, double *__restrict out) {
  const std::size_t n = b.size;
  for (std::size_t k = 0; k < n; ++k) out[k] = F(b[k]);
}
}  // namespace block_loop

// The formula F with a loop of its own over a block, in which F inlines
// (and vectorizes where it can: built with -fno-trapping-math, as
// derived.cpp is, its branches if-convert): the same doubles as F sample by
// sample.
template <double (*F)(const Sample &)>
constexpr Formula vectorized() {
#if SEAWATER_HAVE_AVX2_BUILD
  return Formula(F, &block_loop::baseline<F>, &block_loop::avx2<F>);
#else
  return Formula(F, &block_loop::baseline<F>, &block_loop::baseline<F>);
#endif
}

// What a column needs of a cast beyond its pressure, temperature and
// salinity (or conductivity), by role: as bits.
enum Need : unsigned {
  kNeedsConductivity = 1u << 0,  // the input is a conductivity (the salinity it gives)
  kNeedsLatitude = 1u << 1,      // a latitude: an option, a column or the header's
};

// When a column is worked out: from each scan's inputs (and averaged into
// the bins), from each row's after the bins (each bin's means), or along
// the rows written, from the rows around each.
enum class When { per_scan, after_bins, along_cast };

// How the vendor's Derive names a quantity in a .cnv: its short name for
// the primary and the secondary sensor, the rest of its name line, and the
// decimals it prints; all null where the vendor has no column of it.
// `latitude`: its name line says the latitude it was worked out for.
struct VendorName {
  const char *primary;
  const char *secondary;
  const char *text;
  int decimals;
  bool latitude = false;
};

// The rows around the one a value along the cast is for: at(0) the row,
// at(-k) the k-th before it, at(k) the k-th after; null outside the cast
// or beyond the column's window.
class Around {
 public:
  Around(const Point *rows, long behind, long ahead)
      : rows_(rows), behind_(behind), ahead_(ahead) {}
  const Point *at(long k) const { return k < -behind_ || k > ahead_ ? nullptr : rows_ + k; }

 private:
  const Point *rows_;  // the row itself
  long behind_, ahead_;
};

// A quantity along the cast: the derived column it takes at each row
// (Point::delta), as many rows each side of its own as it needs, and its
// value at each row in their order from the rows around (made anew for
// each pass, with whatever it carries from row to row).
struct AlongFormula {
  const char *input;  // a derived column's name, or null
  long window;
  std::function<double(const Around &)> (*start)();
};

struct DerivedColumn {
  const char *name;
  const char *referenced_name;  // with a reference pressure other than 0, this and the pressure
  const char *unit;
  const char *cf_unit;  // the unit in UDUNITS spelling, for NetCDF and xarray
  const char *long_name;
  const char *standard_name;  // CF; empty when there is none
  const char *definition;
  unsigned needs;  // Need bits
  When when;
  bool temperature;    // reported on the input's temperature scale
  Formula formula;     // per scan or after the bins
  AlongFormula along;  // along the cast
  VendorName cnv;
};

// The rows: the library's table, then those a program added.
const std::vector<const DerivedColumn *> &derived_columns();
// A program's own row (a test's): added before any run, a row like the
// others from then on.
void add_derived_column(const DerivedColumn &column);

// The help of the derived columns: each with its unit, definition and what
// it needs.
std::string describe_columns();

struct Active {
  const DerivedColumn *column;
  std::string name;
  std::string standard_name;
};

// The latitude of a cast: --latitude (or its equivalent), else a latitude
// column (value NaN: per row), else the header's; an option and a column
// together are an error.
struct Latitude {
  double value;
  bool known;
  bool from_header;
  std::optional<Error> error;
};
Latitude choose_latitude(const Inputs &inputs, std::optional<double> option,
                         const std::optional<HeaderValue> &header, Face face = Face::command);

class Plan {
 public:
  // The rows whose needs the cast meets; of them only those `only` names
  // where it is given.
  Plan(const Inputs &inputs, bool latitude_known, double reference_pressure,
       const std::vector<std::string> *only = nullptr);

  const std::vector<Active> &columns() const { return columns_; }
  double reference_pressure() const { return reference_pressure_; }
  // The index in columns() of the column of this (table) name; no_column
  // when it is not active.
  std::size_t find(std::string_view name) const;

  // The columns worked out `when`, of one sample, into out[0,
  // columns().size()); the others are left as they are.
  void derive(When when, const Sample &s, double *out) const;
  // The columns of each scan, of a block of samples: sample k's into
  // rows[k][0, columns().size()), the others left as they are.
  void derive(const SampleBlock &b, double *const *rows, bool avx2 = batch::avx2()) const;

 private:
  Inputs inputs_;
  double reference_pressure_;
  std::vector<Active> columns_;
  std::vector<std::size_t> per_scan_, after_bins_;  // of columns_, by when they are worked out
};

// The derived columns in the schema, for the stages after Derive.
struct DerivedColumns {
  std::optional<Plan> plan;
  std::size_t first = no_column;    // the plan's columns, in its order from here
  std::size_t S = no_column;        // internal: practical salinity
  std::size_t gravity = no_column;  // internal: surface gravity, m/s^2
  double latitude = 0.0;            // for every row, when the file has no latitude column
  // Set by a stage after Derive once it keeps none of the scans still to
  // come (the bins past the downcast): their columns are left NaN, their
  // missing inputs still counted.
  bool settled = false;
  std::size_t column(std::size_t plan_index) const {
    return plan_index == no_column ? no_column : first + plan_index;
  }
};

// --latitude, --reference-pressure, --derive.
struct DeriveSettings {
  std::optional<double> latitude;   // degrees, for every scan
  double reference_pressure = 0.0;  // dbar, of the potential quantities
  bool asked = false;               // --derive
  // --derive=NAME,...: only these of our columns (the vendor's names go to
  // the vendor's unit); none: all those the cast allows.
  std::optional<std::vector<std::string>> names;
};

// Whether a run derives: profile does, process when asked.
bool derive_of(const Settings &settings);

// The derived columns, added to every scan (and averaged into the bins),
// and those of the rows after the bins.
const StepDeclaration &derive_step();

}  // namespace seawater::cast

#endif
