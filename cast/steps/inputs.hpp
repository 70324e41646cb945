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
#include "units.hpp"

namespace seawater::cast {

struct Inputs {
  std::size_t pressure = no_column, temperature = no_column, conductivity = no_column,
              salinity = no_column, latitude = no_column;
  Units units;  // of the pressure, the temperature and the conductivity

  bool has_conductivity() const { return conductivity != no_column; }
};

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
  bool process(Scan &scan, const Window &ahead, Context &ctx) override;

 private:
  std::shared_ptr<InputColumns> c_;
};

}  // namespace seawater::cast

#endif
