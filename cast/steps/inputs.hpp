// Which of a file's columns feed the formulas, and how their units convert
// to what the formulas take: sea pressure in dbar, temperature in degC on
// the IPTS-68 scale, conductivity in mS/cm.
#ifndef SEAWATER_CAST_STEPS_INPUTS_HPP
#define SEAWATER_CAST_STEPS_INPUTS_HPP

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options.hpp"
#include "pipeline.hpp"
#include "read/source.hpp"

namespace seawater::cast {

// T68 = 1.00024 T90, the convention of every CTD vendor.
constexpr double its90_to_ipts68 = 1.00024;
// Decibars in a pound per square inch.
constexpr double dbar_per_psi = 0.6894757;

struct Inputs {
  std::size_t pressure = no_column, temperature = no_column, conductivity = no_column,
              salinity = no_column, latitude = no_column;
  bool psi = false;         // pressure in psi rather than dbar
  bool fahrenheit = false;  // temperature in degF rather than degC
  Scale scale = Scale::ipts68;
  ConductivityUnit conductivity_unit = ConductivityUnit::mS_cm;

  bool has_conductivity() const { return conductivity != no_column; }

  double pressure_dbar(double P) const { return psi ? P * dbar_per_psi : P; }
  // Temperature on IPTS-68, degC.
  double temperature_68(double T) const {
    const double celsius = fahrenheit ? (T - 32.0) / 1.8 : T;
    return scale == Scale::its90 ? celsius * its90_to_ipts68 : celsius;
  }
  // A temperature the formulas gave (IPTS-68) on the input's scale.
  double temperature_out(double T68) const {
    return scale == Scale::its90 ? T68 / its90_to_ipts68 : T68;
  }
  double conductivity_mS_cm(double C) const {
    switch (conductivity_unit) {
      case ConductivityUnit::S_m:
        return C * 10.0;
      case ConductivityUnit::uS_cm:
        return C / 1000.0;
      case ConductivityUnit::mS_cm:
        break;
    }
    return C;
  }
};

// The inputs of the formulas whose units a file or a face may give.
enum class Quantity { pressure, temperature, conductivity, salinity, latitude };

// "pressure", ...; and back (none for a name that is not one).
const char *quantity_name(Quantity q);
std::optional<Quantity> quantity_named(std::string_view name);

// "ITS-90" or "IPTS-68".
const char *scale_name(Scale s);

// What a temperature's unit text says: the scale and whether in degF, as
// far as it says them, and whether every word of it was understood (the
// .cnv reader takes what the short name says for the rest).
struct TemperatureUnit {
  std::optional<Scale> scale;
  std::optional<bool> fahrenheit;
  bool understood = false;   // nothing left over
  bool conflicting = false;  // two scales, or degC and degF
};
TemperatureUnit read_temperature_unit(std::string_view text);

// How a face brings values of a quantity, in the unit a units text (a .cnv
// file's brackets, or a units attribute in the vendor's, CF's or UDUNITS'
// spelling) and for a temperature a scale (a --temperature-scale value)
// name, to the formulas' units, by the same arithmetic as the command.
struct Conversion {
  Quantity quantity = Quantity::pressure;
  Inputs inputs;  // the unit fields

  // True when the values are in the formulas' units already.
  bool identity() const;
  double operator()(double value) const;
};

// The conversion of `units` (empty: the formulas' own) and `scale` (empty:
// none given); why not, naming the units understood, when either is not.
std::optional<std::string> find_conversion(Quantity q, std::string_view units,
                                           std::string_view scale, Conversion &conversion);

// Finds the inputs among the header's columns: for CSV by the names
// pressure, temperature, conductivity or salinity, and latitude (any case);
// for .cnv by the Sea-Bird short names, with the units in brackets. What a
// file cannot say for itself (the sensor pair, a CSV file's conductivity
// unit and temperature scale) comes from the settings.
//
// With `pressure_alone` (a run that derives nothing: its bins and legs go
// by pressure alone), only the pressure must be there; the others are found
// if they are.
std::optional<Error> find_inputs(const Header &header, const Settings &settings, Inputs &inputs,
                                 bool pressure_alone = false);

// The CF standard name of an input column's role; empty for none.
const char *standard_name(Role role);

// The role of input column i among the formulas' inputs; data for others.
Role input_role(const Inputs &inputs, std::size_t i);
// The UDUNITS spelling of the unit of input column i: for the formulas'
// inputs what they were found to be (a .cnv unit may be left to the short
// name, a CSV unit is an option), for other .cnv columns cnv_cf_unit, for
// other CSV columns unknown (empty).
std::string input_cf_unit(const Header &header, const Inputs &inputs, std::size_t i);

// The UDUNITS spelling of a .cnv column's unit, from the text in its
// brackets ("ITS-90, deg C" is degree_Celsius, "PSU" is 1); empty for a
// unit this table does not know, or none.
std::string cnv_cf_unit(const Column &column);

// "pressure, temperature and conductivity" as a line of help.
std::string describe_inputs(const Header &header, const Inputs &inputs);

// The inputs of the formulas as the stages after this one find them:
// internal columns in the formulas' units.
struct InputColumns {
  Inputs inputs;
  std::size_t P = no_column;    // sea pressure, dbar
  std::size_t T = no_column;    // degC, IPTS-68 (none when nothing is derived and no column)
  std::size_t X = no_column;    // conductivity in mS/cm, or practical salinity (the same)
  std::size_t lat = no_column;  // degrees, when the file has a latitude column
};

// Finds the inputs, requires their fields to be numbers, and puts them in
// the formulas' units; a latitude outside [-90, 90] stops the run.
class UnitsStage final : public Stage {
 public:
  explicit UnitsStage(std::shared_ptr<InputColumns> columns) : c_(std::move(columns)) {}
  void configure(Context &ctx) override;
  void push(Scan *scan, Context &ctx, Next &next) override;

 private:
  std::shared_ptr<InputColumns> c_;
};

}  // namespace seawater::cast

#endif
