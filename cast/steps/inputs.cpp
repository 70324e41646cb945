#include "inputs.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "numbers.hpp"
#include "vocabulary.hpp"
#include "text.hpp"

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
  return "; found: " + (out.empty() ? std::string("nothing") : out);
}

std::optional<Error> csv_inputs(const Header &header, const Settings &options, bool pressure_alone,
                                Inputs &inputs) {
  const auto &columns = header.columns;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string name = lower_trimmed(columns[i].name);
    std::size_t *slot = nullptr;
    if (name == "pressure") slot = &inputs.pressure;
    if (name == "temperature") slot = &inputs.temperature;
    if (name == "conductivity") slot = &inputs.conductivity;
    if (name == "salinity") slot = &inputs.salinity;
    if (name == "latitude") slot = &inputs.latitude;
    if (slot == nullptr) continue;
    if (*slot != no_column)
      return Error{0, name,
                   "the column appears twice, as columns " + std::to_string(*slot + 1) + " and " +
                       std::to_string(i + 1)};
    *slot = i;
  }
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
  inputs.units.scale = options.temperature_scale;
  inputs.units.conductivity_unit = options.conductivity_unit;
  return std::nullopt;
}

std::optional<Error> cnv_inputs(const Header &header, const Settings &options, bool pressure_alone,
                                Inputs &inputs) {
  const auto &columns = header.columns;
  const bool secondary = options.sensor == 2;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ShortName s = short_name(columns[i].name);
    const bool second = s.sensor == 1;
    std::size_t *slot = nullptr;
    switch (s.role) {
      case Role::pressure:
        slot = &inputs.pressure;
        break;
      // An instrument's own thermometer (tv2, t49) stands for the primary.
      case Role::temperature:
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
    if (slot != nullptr && *slot == no_column) *slot = i;
  }
  // Salinity only stands in for a missing conductivity.
  if (inputs.conductivity != no_column) inputs.salinity = no_column;
  if (pressure_alone && inputs.pressure == no_column)
    return Error{0, "", std::string("no pressure column (") + pressure_names() + ")" +
                            found(header)};
  if (!pressure_alone && (inputs.pressure == no_column || inputs.temperature == no_column ||
                          (inputs.conductivity == no_column && inputs.salinity == no_column)))
    return Error{0, "",
                 std::string("no pressure, temperature and conductivity or salinity of the ") +
                     (secondary ? "secondary" : "primary") + " sensor" + found(header)};

  // Units from the brackets, else from the short name.
  for (const auto &[i, role] : {std::pair{inputs.pressure, Role::pressure},
                                {inputs.temperature, Role::temperature},
                                {inputs.conductivity, Role::conductivity}}) {
    if (i == no_column) continue;
    if (auto bad = column_units(role, columns[i].name, columns[i].unit, inputs.units))
      return Error{0, columns[i].name, *bad};
  }
  return std::nullopt;
}

}  // namespace

std::string input_cf_unit(const Header &header, const Inputs &in, std::size_t i) {
  if (i == in.pressure) return in.units.psi ? "psi" : "dbar";
  if (i == in.temperature) return in.units.fahrenheit ? "degree_Fahrenheit" : "degree_Celsius";
  if (i == in.conductivity) return conductivity_cf_unit(in.units.conductivity_unit);
  if (i == in.salinity) return "1";
  if (i == in.latitude) return "degrees_north";
  return header.format == "csv" ? std::string() : cf_unit_of(header.columns[i].unit, header.columns[i].name);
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
  inputs = Inputs{};
  return header.format == "csv" ? csv_inputs(header, settings, pressure_alone, inputs)
                                : cnv_inputs(header, settings, pressure_alone, inputs);
}

std::string describe_inputs(const Header &header, const Inputs &inputs) {
  const auto &c = header.columns;
  const Units &u = inputs.units;
  std::string out = "pressure " + c[inputs.pressure].name + (u.psi ? " (psi)" : " (dbar)") +
                    ", temperature " + c[inputs.temperature].name + " (" + scale_name(u.scale) +
                    (u.fahrenheit ? ", degF)" : ", degC)");
  if (inputs.has_conductivity())
    out += ", conductivity " + c[inputs.conductivity].name + " (" +
           conductivity_unit_name(u.conductivity_unit) + ")";
  else
    out += ", salinity " + c[inputs.salinity].name;
  return out;
}

}  // namespace seawater::cast

namespace seawater::cast {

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
      return "";
  }
}

void UnitsStage::configure(Context &ctx) {
  Inputs &in = c_->inputs;
  if (auto e = find_inputs(ctx.header, ctx.settings, in, !ctx.settings.derive())) {
    if (e->line == 0) e->line = ctx.header.line;
    ctx.fail(std::move(*e));
    return;
  }
  if (ctx.settings.csv_units_given && ctx.header.format != "csv")
    ctx.notes.emplace_back(
        "--conductivity-unit and --temperature-scale are for CSV: the .cnv header gives "
        "the units");
  const std::size_t x = in.has_conductivity() ? in.conductivity : in.salinity;
  // Without a temperature and a conductivity or salinity (a run that
  // derives nothing), neither is converted.
  const bool water = in.temperature != no_column && x != no_column;
  std::vector<std::size_t> required{in.pressure};
  if (water) required.insert(required.end(), {in.temperature, x});
  if (in.latitude != no_column) required.push_back(in.latitude);
  ctx.source->require(required);
  ctx.schema[in.pressure].role = Role::pressure;
  if (water) {
    ctx.schema[in.temperature].role = Role::temperature;
    ctx.schema[x].role = in.has_conductivity() ? Role::conductivity : Role::salinity;
  }
  if (in.latitude != no_column) ctx.schema[in.latitude].role = Role::latitude;
  for (const std::size_t i : required)
    ctx.schema[i].standard_name = standard_name(ctx.schema[i].role);
  for (std::size_t i = 0; i < ctx.header.columns.size(); ++i)
    ctx.schema[i].cf_unit = input_cf_unit(ctx.header, in, i);
  c_->P = ctx.schema.add_internal("P dbar");
  if (water) {
    c_->T = ctx.schema.add_internal("T68");
    c_->X = ctx.schema.add_internal(in.has_conductivity() ? "C mS/cm" : "S");
  }
  if (in.latitude != no_column) c_->lat = ctx.schema.add_internal("latitude");
}

bool UnitsStage::process(Scan &scan, const Window & /*ahead*/, Context &ctx) {
  const Inputs &in = c_->inputs;
  double *v = scan.v.data();
  if (in.latitude != no_column) {
    const double lat = v[in.latitude];
    if (!std::isnan(lat) && !valid_latitude(lat)) {
      std::string text;
      append_number(text, lat, 0);
      ctx.fail(Error{scan.line, "latitude", "latitude " + text + " is outside [-90, 90]"});
      return false;
    }
    v[c_->lat] = lat;
  }
  v[c_->P] = in.units.pressure_dbar(v[in.pressure]);
  if (c_->T != no_column) {
    v[c_->T] = in.units.temperature_68(v[in.temperature]);
    v[c_->X] =
        in.has_conductivity() ? in.units.conductivity_mS_cm(v[in.conductivity]) : v[in.salinity];
  }
  return true;
}

}  // namespace seawater::cast
