// The table of derived columns, the one list that the command-line tool and
// the Python package both read: name, unit, long name, CF standard name, how
// each is computed. A Plan picks the columns that apply to a cast and
// computes the per-sample ones.
#ifndef SEAWATER_CAST_DERIVED_HPP
#define SEAWATER_CAST_DERIVED_HPP

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "inputs.hpp"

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

// Samples from a file's values (NaN where missing) in the file's units: the
// salinity is computed from the conductivity when the file has one. The
// gravity is worked out again only when the latitude changes.
class Samples {
 public:
  Samples(const Inputs &inputs, double reference_pressure)
      : inputs_(inputs), reference_pressure_(reference_pressure) {}
  Sample operator()(double P, double T, double conductivity_or_salinity, double latitude);

 private:
  Inputs inputs_;
  double reference_pressure_;
  double latitude_ = 0.0, gravity_ = 0.0;
  bool cached_ = false;
};

enum class When { conductivity_input, always, latitude_known };

struct DerivedColumn {
  const char *name;
  const char *referenced_name;  // with a reference pressure other than 0, this and the pressure
  const char *unit;
  const char *long_name;
  const char *standard_name;  // CF; empty when there is none
  const char *definition;
  When when;
  bool temperature;                   // reported on the input's temperature scale
  double (*compute)(const Sample &);  // per sample; null for those along the cast
};

extern const std::array<DerivedColumn, 15> derived_columns;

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
                         const std::optional<HeaderValue> &header);

// Output column names, none twice (in any case): a name already taken gets
// the first free suffix _2, _3, ...
class UniqueNames {
 public:
  std::string add(const std::string &name);

 private:
  std::set<std::string> used_;
};

class Plan {
 public:
  Plan(const Inputs &inputs, bool latitude_known, double reference_pressure);

  const std::vector<Active> &columns() const { return columns_; }
  double reference_pressure() const { return reference_pressure_; }
  // Indices in columns() of the specific volume anomaly, and of the
  // quantities along the cast (no_column when absent).
  std::size_t delta() const { return delta_; }
  std::size_t geopotential() const { return geopotential_; }
  std::size_t n2() const { return n2_; }

  // The per-sample columns of one sample into out[0, columns().size()); the
  // ones along the cast are left as they are.
  void derive(const Sample &s, double *out) const;

 private:
  Inputs inputs_;
  double reference_pressure_;
  std::vector<Active> columns_;
  std::size_t delta_ = no_column, geopotential_ = no_column, n2_ = no_column;
};

}  // namespace seawater::cast

#endif
