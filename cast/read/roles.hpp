// The roles of a file's columns, matched in one place: which of them feed
// the formulas (pressure, temperature, conductivity or salinity, latitude)
// and which is a depth, by the naming the reader's traits say its files
// use, and the units each is in.
#ifndef SEAWATER_CAST_READ_ROLES_HPP
#define SEAWATER_CAST_READ_ROLES_HPP

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "options.hpp"
#include "schema.hpp"
#include "source.hpp"
#include "units.hpp"

namespace seawater::cast {

struct Inputs {
  std::size_t pressure = no_column, temperature = no_column, conductivity = no_column,
              salinity = no_column, latitude = no_column;
  std::size_t depth = no_column;  // metres: depSM or depFM, a plain name's depth
  Units units;                    // of the pressure, the temperature and the conductivity

  bool has_conductivity() const { return conductivity != no_column; }
};

// Finds the inputs among the header's columns: by the Sea-Bird short names,
// with the units in brackets (.cnv, .hex), or by the plain names pressure,
// temperature, conductivity or salinity, latitude and depth in any case
// (CSV). What a file cannot say for itself (the sensor pair, a plain-named
// file's conductivity unit and temperature scale) comes from the settings.
//
// With `pressure_alone` (a run that derives nothing: its bins and legs go
// by pressure alone), only the pressure must be there; the others are found
// if they are.
std::optional<Error> find_inputs(const Header &header, const Settings &settings, Inputs &inputs,
                                 bool pressure_alone = false);

// What input column i is by its name alone, as the reader's traits name
// columns (the Sea-Bird short names, or plain words): a pressure, a
// temperature, ..., the scan count, a time; the flag by its name in any
// file; data for any other.
Role named_role(const Header &header, std::size_t i);

// The CF standard name of an input column's role; empty for none.
const char *standard_name(Role role);

// The role of input column i among the formulas' inputs; data for others.
Role input_role(const Inputs &inputs, std::size_t i);
// The UDUNITS spelling of the unit of input column i: for the formulas'
// inputs what they were found to be (a .cnv unit may be left to the short
// name, a CSV unit is an option), for other .cnv columns cnv_cf_unit, for
// other CSV columns unknown (empty).
std::string input_cf_unit(const Header &header, const Inputs &inputs, std::size_t i);

}  // namespace seawater::cast

#endif
