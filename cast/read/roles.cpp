/*
 * Decides which column of a table serves as pressure, temperature, conductivity, salinity,
 * latitude and depth. find_inputs() sends a header with short names one way and one with plain
 * words another; both fill the same Inputs with column indices and units, or return an error
 * listing the columns found. With that Inputs, input_role() and input_cf_unit() answer for a
 * column by its index, so they need find_inputs() to have succeeded first. named_role() needs only
 * the header and judges by the name alone.
 */
#include "roles.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "csv.hpp"
#include "numbers.hpp"
#include "text.hpp"
#include "vocabulary.hpp"

namespace seawater::cast {

namespace {

// The columns found, for a message: the first 20, as the file writes
// them, then their count.
std::string found(const Header &header) {
  constexpr std::size_t shown = 20;
  const auto &c = header.columns;
  std::string out;
  for (std::size_t i = 0; i < c.size() && i < shown; ++i) {
    out += (i ? ", " : "") + ("\"" + printable(c[i].name) + "\"");
    if (!c[i].unit.empty()) out += " [" + printable(c[i].unit) + "]";
  }
  if (c.size() > shown) out += ", ... (" + std::to_string(c.size()) + " columns)";
  // Begins with a separator because callers append it to their own message.
  return "; found: " + (out.empty() ? std::string("nothing") : out);
}

// Columns named by plain words.
std::optional<Error> plain_inputs(const Header &header, const Settings &options,
                                  bool pressure_alone, Inputs &inputs) {
  const auto &columns = header.columns;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string name = lower_trimmed(columns[i].name);
    // The first depth column is taken and later ones are ignored; unlike the names below, a repeat
    // is no error.
    if (name == "depth" && inputs.depth == no_column) inputs.depth = i;
    // Points at the field of inputs that this column would fill; null means the name is not an
    // input and the column is passed over.
    std::size_t *slot = nullptr;
    if (name == "pressure") slot = &inputs.pressure;
    if (name == "temperature") slot = &inputs.temperature;
    if (name == "conductivity") slot = &inputs.conductivity;
    if (name == "salinity") slot = &inputs.salinity;
    if (name == "latitude") slot = &inputs.latitude;
    if (slot == nullptr) continue;
    // Two columns of one name leave no way to choose, so it is an error. Positions are given from
    // 1: temperature at indices 0 and 2 is reported as columns 1 and 3.
    if (*slot != no_column)
      return Error{0, name,
                   "the column appears twice, as columns " + std::to_string(*slot + 1) + " and " +
                       std::to_string(i + 1)};
    *slot = i;
  }
  // Conductivity and salinity together are refused here, while the short-name reading simply
  // prefers conductivity. With pressure_alone neither matters.
  const bool both = inputs.conductivity != no_column && inputs.salinity != no_column;
  if (pressure_alone) {
    if (inputs.pressure == no_column)
      return Error{0, "", "header needs a pressure column" + found(header)};
  } else if (inputs.pressure == no_column || inputs.temperature == no_column || both ||
             (inputs.conductivity == no_column && inputs.salinity == no_column))
    return Error{0, "",
                 std::string(both ? "both conductivity and salinity given; need exactly one of "
                                    "them"
                                  : "header needs the columns pressure, temperature and one of "
                                    "conductivity or salinity") +
                     found(header)};
  // Plain words say nothing of scale or unit, so the settings supply both.
  inputs.units.scale = options.get<CsvReadSettings>().temperature_scale;
  inputs.units.conductivity_unit = options.get<CsvReadSettings>().conductivity_unit;
  return std::nullopt;
}

// Columns named by the Sea-Bird short names.
std::optional<Error> short_name_inputs(const Header &header, const Settings &options,
                                       bool pressure_alone, Inputs &inputs) {
  const auto &columns = header.columns;
  // The setting counts sensors from 1 and the short names from 0, so setting 2 goes with s.sensor
  // == 1.
  const bool secondary = options.get<ReadSettings>().sensor == 2;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ShortName s = short_name(columns[i].name);
    if (s.depth && inputs.depth == no_column) inputs.depth = i;
    const bool second = s.sensor == 1;
    std::size_t *slot = nullptr;
    switch (s.role) {
      case Role::pressure:
        slot = &inputs.pressure;
        break;
      // An instrument's own thermometer (tv2, t49) stands for the primary.
      case Role::temperature:
        // A prefixed name is accepted when the primary is wanted and never as the secondary. Since
        // the first match wins below, such a column is used even ahead of a plain primary one if
        // it comes earlier in the file.
        if (second == secondary && (!second || !s.prefixed)) slot = &inputs.temperature;
        break;
      case Role::conductivity:
        if (second == secondary) slot = &inputs.conductivity;
        break;
      case Role::salinity:
        if (second == secondary) slot = &inputs.salinity;
        break;
      case Role::latitude:
        slot = &inputs.latitude;
        break;
      default:
        break;
    }
    // The first column for a role wins, and later ones are passed over without an error.
    if (slot != nullptr && *slot == no_column) *slot = i;
  }
  // Salinity only stands in for a missing conductivity.
  if (inputs.conductivity != no_column) inputs.salinity = no_column;
  if (pressure_alone && inputs.pressure == no_column)
    return Error{0, "",
                 std::string("no pressure column (") + pressure_names() + ")" + found(header)};
  // Salinity was cleared above only where conductivity exists, so having neither is the one way
  // the pair can fail.
  if (!pressure_alone && (inputs.pressure == no_column || inputs.temperature == no_column ||
                          (inputs.conductivity == no_column && inputs.salinity == no_column)))
    return Error{0, "",
                 std::string("no pressure, temperature and conductivity or salinity of the ") +
                     (secondary ? "secondary" : "primary") + " sensor" + found(header)};

  // Units from the brackets, else from the short name.
  for (const auto &[i, role] : {std::pair{inputs.pressure, Role::pressure},
                                {inputs.temperature, Role::temperature},
                                {inputs.conductivity, Role::conductivity}}) {
    // Conductivity is absent when salinity stands in, and temperature may be too under
    // pressure_alone; there is then no column to take a unit from.
    if (i == no_column) continue;
    if (auto bad = column_units(role, columns[i].name, columns[i].unit, inputs.units))
      return Error{0, columns[i].name, *bad};
  }
  return std::nullopt;
}

}  // namespace

// For a chosen input the unit comes from the settled in.units, not from the header's text again.
// Other columns get one only under short names, and an empty string otherwise.
std::string input_cf_unit(const Header &header, const Inputs &in, std::size_t i) {
  if (i == in.pressure) return in.units.psi ? "psi" : "dbar";
  if (i == in.temperature) return in.units.fahrenheit ? "degree_Fahrenheit" : "degree_Celsius";
  if (i == in.conductivity) return conductivity_cf_unit(in.units.conductivity_unit);
  if (i == in.salinity) return "1";
  if (i == in.latitude) return "degrees_north";
  return header.traits.short_names ? cf_unit_of(header.columns[i].unit, header.columns[i].name)
                                   : std::string();
}

// Judges by name, whether or not the column was chosen. With the primary sensor in use, a
// secondary temperature is Role::temperature here but Role::data from input_role().
Role named_role(const Header &header, std::size_t i) {
  const std::string &name = header.columns[i].name;
  // Compared exactly and before the two naming styles part, so the flag column is recognised under
  // either.
  if (name == flag_name) return Role::flag;
  if (header.traits.short_names) return short_name(name).role;
  const std::string plain = lower_trimmed(name);
  for (const auto &[word, role] : {std::pair{"pressure", Role::pressure},
                                   {"temperature", Role::temperature},
                                   {"conductivity", Role::conductivity},
                                   {"salinity", Role::salinity},
                                   {"latitude", Role::latitude}})
    if (plain == word) return role;
  return Role::data;
}

Role input_role(const Inputs &in, std::size_t i) {
  if (i == in.pressure) return Role::pressure;
  if (i == in.temperature) return Role::temperature;
  if (i == in.conductivity) return Role::conductivity;
  if (i == in.salinity) return Role::salinity;
  if (i == in.latitude) return Role::latitude;
  return Role::data;
}

std::optional<Error> find_inputs(const Header &header, const Settings &settings, Inputs &inputs,
                                 bool pressure_alone) {
  // Resets every index and unit first, because both readers take a slot that is already filled as
  // a column found earlier in this header.
  inputs = Inputs{};
  return header.traits.short_names ? short_name_inputs(header, settings, pressure_alone, inputs)
                                   : plain_inputs(header, settings, pressure_alone, inputs);
}

const char *standard_name(Role role) {
  switch (role) {
    case Role::pressure:
      return "sea_water_pressure";
    case Role::temperature:
      return "sea_water_temperature";
    case Role::conductivity:
      return "sea_water_electrical_conductivity";
    case Role::salinity:
      return "sea_water_practical_salinity";
    case Role::latitude:
      return "latitude";
    default:
      // Roles without a standard name, such as data and flag, give an empty string and not null.
      return "";
  }
}

}  // namespace seawater::cast
