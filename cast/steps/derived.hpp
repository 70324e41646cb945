// The table of derived columns, the one list that the command-line tool and
// the Python package both read: name, unit, long name, CF standard name, how
// each is computed. A Plan picks the columns that apply to a cast and
// computes the per-sample ones.
#ifndef SEAWATER_CAST_STEPS_DERIVED_HPP
#define SEAWATER_CAST_STEPS_DERIVED_HPP

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Samples from the formulas' inputs (NaN where missing): P in dbar, T in
// degC IPTS-68, and conductivity in mS/cm or salinity; the salinity is
// computed from the conductivity when the file has one. The gravity is
// worked out again only when the latitude changes.
class Samples {
 public:
  Samples(bool conductivity, double reference_pressure)
      : conductivity_(conductivity), reference_pressure_(reference_pressure) {}
  Sample operator()(double P, double T68, double conductivity_or_salinity, double latitude);

 private:
  bool conductivity_;
  double reference_pressure_;
  double latitude_ = 0.0, gravity_ = 0.0;
  bool cached_ = false;
};

enum class When { conductivity_input, always, latitude_known };

// How the vendor's Derive names a quantity in a .cnv: its short name for
// the primary and the secondary sensor, the rest of its name line, and the
// decimals it prints; all null where the vendor has no column of it.
struct VendorName {
  const char *primary;
  const char *secondary;
  const char *text;
  int decimals;
};

struct DerivedColumn {
  const char *name;
  const char *referenced_name;  // with a reference pressure other than 0, this and the pressure
  const char *unit;
  const char *cf_unit;  // the unit in UDUNITS spelling, for NetCDF and xarray
  const char *long_name;
  const char *standard_name;  // CF; empty when there is none
  const char *definition;
  When when;
  bool temperature;                   // reported on the input's temperature scale
  double (*compute)(const Sample &);  // per sample; null for those along the cast
  VendorName cnv;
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
                         const std::optional<HeaderValue> &header, Face face = Face::command);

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

// The derived columns in the schema, for the stages after Derive.
struct DerivedColumns {
  std::unique_ptr<Plan> plan;
  std::size_t first = no_column;    // the plan's columns, in its order from here
  std::size_t S = no_column;        // internal: practical salinity
  std::size_t gravity = no_column;  // internal: surface gravity, m/s^2
  std::size_t column(std::size_t plan_index) const {
    return plan_index == no_column ? no_column : first + plan_index;
  }
};

// --latitude, --reference-pressure, --derive.
struct DeriveSettings {
  std::optional<double> latitude;   // degrees, for every scan
  double reference_pressure = 0.0;  // dbar, of the potential quantities
  bool asked = false;               // --derive
};

// Whether a run derives: profile does, process when asked.
bool derive_of(const Settings &settings);

// The derived columns, added to every scan (and averaged into the bins).
const StepDeclaration &derive_step();

}  // namespace seawater::cast

#endif
