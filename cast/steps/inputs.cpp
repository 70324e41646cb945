#include "inputs.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <regex>

#include "numbers.hpp"
#include "text.hpp"

namespace seawater::cast {

namespace {

// The columns found, for a message: the first 20, then their count.
std::string found(const Header &header) {
  constexpr std::size_t shown = 20;
  const auto &c = header.columns;
  std::string out;
  for (std::size_t i = 0; i < c.size() && i < shown; ++i) {
    std::string name = header.label(i);
    out += (i ? ", " : "") + ("\"" + printable(name) + "\"");
    if (!c[i].unit.empty()) out += " [" + printable(c[i].unit) + "]";
  }
  if (c.size() > shown) out += ", ... (" + std::to_string(c.size()) + " columns)";
  return "; found: " + (out.empty() ? std::string("nothing") : out);
}

std::optional<Error> csv_inputs(const Header &header, const Settings &options, Inputs &inputs) {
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
  if (inputs.pressure == no_column || inputs.temperature == no_column || both ||
      (inputs.conductivity == no_column && inputs.salinity == no_column))
    return Error{0, "",
                 std::string(both ? "both conductivity and salinity given; need exactly one of "
                                    "them"
                                  : "header needs the columns pressure, temperature and one of "
                                    "conductivity or salinity") +
                     found(header)};
  inputs.scale = options.temperature_scale;
  inputs.conductivity_unit = options.conductivity_unit;
  return std::nullopt;
}

// Sea-Bird short names: the sensor digit is 0 (or none) for the primary
// sensor and 1 for the secondary one.
const std::regex &pressure_names() {
  static const std::regex r("pr(DM|dM|SM|M|DE|dE)?");
  return r;
}
const std::regex &temperature_names() {
  static const std::regex r("t(v2|49)?([01]?)(90|68)([CF])");
  return r;
}
const std::regex &conductivity_names() {
  static const std::regex r("c(ond)?([01])(S/m|mS/cm|uS/cm)");
  return r;
}
const std::regex &salinity_names() {
  static const std::regex r("sal(00|11)");
  return r;
}

std::optional<Error> unit_error(const Column &c, const char *what) {
  return Error{0, c.name, "unit \"" + printable(c.unit) + "\" is not " + what};
}

std::optional<Error> cnv_inputs(const Header &header, const Settings &options, Inputs &inputs) {
  const auto &columns = header.columns;
  const bool secondary = options.sensor == 2;
  std::smatch m;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string &name = columns[i].name;
    if (inputs.pressure == no_column && std::regex_match(name, pressure_names())) {
      inputs.pressure = i;
    } else if (inputs.temperature == no_column && std::regex_match(name, m, temperature_names())) {
      const bool second = m[2] == "1";
      if (second == secondary && (!second || !m[1].matched)) inputs.temperature = i;
    } else if (inputs.conductivity == no_column &&
               std::regex_match(name, m, conductivity_names())) {
      if ((m[2] == "1") == secondary) inputs.conductivity = i;
    } else if (inputs.salinity == no_column && std::regex_match(name, m, salinity_names())) {
      if ((m[1] == "11") == secondary) inputs.salinity = i;
    } else if (inputs.latitude == no_column && lower_trimmed(name) == "latitude") {
      inputs.latitude = i;
    }
  }
  // Salinity only stands in for a missing conductivity.
  if (inputs.conductivity != no_column) inputs.salinity = no_column;
  if (inputs.pressure == no_column || inputs.temperature == no_column ||
      (inputs.conductivity == no_column && inputs.salinity == no_column))
    return Error{0, "",
                 std::string("no pressure, temperature and conductivity or salinity of the ") +
                     (secondary ? "secondary" : "primary") + " sensor" + found(header)};

  // Units from the brackets, else from the short name.
  const Column &p = columns[inputs.pressure];
  const std::string pu = lower_trimmed(p.unit);
  if (pu.empty())
    inputs.psi = p.name.back() == 'E';
  else if (pu == "psi")
    inputs.psi = true;
  else if (pu != "db" && pu != "dbar" && pu != "decibars")
    return unit_error(p, "db or psi");

  const Column &t = columns[inputs.temperature];
  std::regex_match(t.name, m, temperature_names());
  const std::string tu = lower_trimmed(t.unit);
  inputs.fahrenheit = m[4] == "F";
  inputs.scale = m[3] == "90" ? Scale::its90 : Scale::ipts68;
  if (!tu.empty()) {
    // "ITS-90, deg C", "IPTS-68, deg C" (sometimes written "ITS-68"); what
    // the brackets leave out, the short name says.
    const bool its90 = tu.find("its-90") != std::string::npos;
    const bool ipts68 = tu.find("its-68") != std::string::npos;
    const bool f = tu.find("deg f") != std::string::npos;
    const bool c = tu.find("deg c") != std::string::npos;
    if ((its90 && ipts68) || (f && c)) return unit_error(t, "one scale and one unit");
    if (its90 || ipts68) inputs.scale = its90 ? Scale::its90 : Scale::ipts68;
    if (f || c) inputs.fahrenheit = f;
  }

  if (inputs.conductivity != no_column) {
    const Column &c = columns[inputs.conductivity];
    std::regex_match(c.name, m, conductivity_names());
    std::string cu = c.unit.empty() ? std::string(m[3]) : c.unit;
    // µS/cm, in UTF-8.
    if (cu.rfind("\xC2\xB5", 0) == 0) cu = "u" + cu.substr(2);
    if (cu == "S/m")
      inputs.conductivity_unit = ConductivityUnit::S_m;
    else if (cu == "mS/cm" || cu == "mmho/cm")
      inputs.conductivity_unit = ConductivityUnit::mS_cm;
    else if (cu == "uS/cm")
      inputs.conductivity_unit = ConductivityUnit::uS_cm;
    else
      return unit_error(c, "S/m, mS/cm or uS/cm");
  }
  return std::nullopt;
}

const char *conductivity_cf_unit(ConductivityUnit u) {
  switch (u) {
    case ConductivityUnit::S_m:
      return "S m-1";
    case ConductivityUnit::uS_cm:
      return "uS cm-1";
    case ConductivityUnit::mS_cm:
      break;
  }
  return "mS cm-1";
}

}  // namespace

std::string input_cf_unit(const Header &header, const Inputs &in, std::size_t i) {
  if (i == in.pressure) return in.psi ? "psi" : "dbar";
  if (i == in.temperature) return in.fahrenheit ? "degree_Fahrenheit" : "degree_Celsius";
  if (i == in.conductivity) return conductivity_cf_unit(in.conductivity_unit);
  if (i == in.salinity) return "1";
  if (i == in.latitude) return "degrees_north";
  return header.format == "csv" ? std::string() : cnv_cf_unit(header.columns[i]);
}

Role input_role(const Inputs &in, std::size_t i) {
  if (i == in.pressure) return Role::pressure;
  if (i == in.temperature) return Role::temperature;
  if (i == in.conductivity) return Role::conductivity;
  if (i == in.salinity) return Role::salinity;
  if (i == in.latitude) return Role::latitude;
  return Role::data;
}

namespace {

const char *scale_name(Scale s) { return s == Scale::its90 ? "ITS-90" : "IPTS-68"; }

const char *conductivity_unit_name(ConductivityUnit u) {
  switch (u) {
    case ConductivityUnit::S_m:
      return "S/m";
    case ConductivityUnit::uS_cm:
      return "uS/cm";
    case ConductivityUnit::mS_cm:
      break;
  }
  return "mS/cm";
}

}  // namespace

std::string cnv_cf_unit(const Column &column) {
  // The text after the last comma: "ITS-90, deg C", "salt water, m",
  // "Chen-Millero, m/s" and "sigma-t, Kg/m^3" qualify their unit first.
  std::string u = lower_trimmed(column.unit);
  if (const std::size_t comma = u.rfind(','); comma != std::string::npos)
    u = lower_trimmed(std::string_view(u).substr(comma + 1));
  // The micro and degree signs in UTF-8.
  if (u.rfind("\xC2\xB5", 0) == 0) u = "u" + u.substr(2);
  if (u.rfind("\xC2\xB0", 0) == 0) u = "deg " + u.substr(2);
  static const std::array<std::pair<const char *, const char *>, 33> table{{
      {"db", "dbar"},
      {"dbar", "dbar"},
      {"decibars", "dbar"},
      {"psi", "psi"},
      {"deg c", "degree_Celsius"},
      {"degc", "degree_Celsius"},
      {"deg f", "degree_Fahrenheit"},
      {"degf", "degree_Fahrenheit"},
      {"s/m", "S m-1"},
      {"ms/cm", "mS cm-1"},
      {"mmho/cm", "mS cm-1"},
      {"us/cm", "uS cm-1"},
      {"psu", "1"},
      {"pss-78", "1"},
      {"seconds", "s"},
      {"s", "s"},
      {"julian days", "day"},
      {"kg/m^3", "kg m-3"},
      {"m/s", "m s-1"},
      {"m", "m"},
      {"umol/kg", "umol kg-1"},
      {"umol/l", "umol l-1"},
      {"ml/l", "ml l-1"},
      {"mg/l", "mg l-1"},
      {"ug/l", "ug l-1"},
      {"mg/m^3", "mg m-3"},
      {"v", "V"},
      {"hz", "Hz"},
      {"1/m", "m-1"},
      {"%", "percent"},
      {"% saturation", "percent"},
      {"10^-8 * m^3/kg", "1e-8 m3 kg-1"},
      {"j/kg", "J kg-1"},
  }};
  if (u == "deg" || u == "degrees") {
    const std::string name = lower_trimmed(column.name);
    return name == "latitude" ? "degrees_north" : name == "longitude" ? "degrees_east" : "degree";
  }
  for (const auto &[text, cf] : table)
    if (u == text) return cf;
  return "";
}

std::optional<Error> find_inputs(const Header &header, const Settings &settings, Inputs &inputs) {
  inputs = Inputs{};
  return header.format == "csv" ? csv_inputs(header, settings, inputs)
                                : cnv_inputs(header, settings, inputs);
}

std::string describe_inputs(const Header &header, const Inputs &inputs) {
  const auto &c = header.columns;
  std::string out = "pressure " + c[inputs.pressure].name + (inputs.psi ? " (psi)" : " (dbar)") +
                    ", temperature " + c[inputs.temperature].name + " (" +
                    scale_name(inputs.scale) + (inputs.fahrenheit ? ", degF)" : ", degC)");
  if (inputs.has_conductivity())
    out += ", conductivity " + c[inputs.conductivity].name + " (" +
           conductivity_unit_name(inputs.conductivity_unit) + ")";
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
  if (auto e = find_inputs(ctx.header, ctx.settings, in)) {
    if (e->line == 0) e->line = ctx.header.line;
    ctx.fail(std::move(*e));
    return;
  }
  if (ctx.settings.csv_units_given && ctx.header.format != "csv")
    ctx.notes.emplace_back(
        "--conductivity-unit and --temperature-scale are for CSV: the .cnv header gives "
        "the units");
  const std::size_t x = in.has_conductivity() ? in.conductivity : in.salinity;
  std::vector<std::size_t> required{in.pressure, in.temperature, x};
  if (in.latitude != no_column) required.push_back(in.latitude);
  ctx.source->require(required);
  ctx.schema[in.pressure].role = Role::pressure;
  ctx.schema[in.temperature].role = Role::temperature;
  ctx.schema[x].role = in.has_conductivity() ? Role::conductivity : Role::salinity;
  if (in.latitude != no_column) ctx.schema[in.latitude].role = Role::latitude;
  for (const std::size_t i : required)
    ctx.schema[i].standard_name = standard_name(ctx.schema[i].role);
  for (std::size_t i = 0; i < ctx.header.columns.size(); ++i)
    ctx.schema[i].cf_unit = input_cf_unit(ctx.header, in, i);
  c_->P = ctx.schema.add_internal("P dbar");
  c_->T = ctx.schema.add_internal("T68");
  c_->X = ctx.schema.add_internal(in.has_conductivity() ? "C mS/cm" : "S");
  if (in.latitude != no_column) c_->lat = ctx.schema.add_internal("latitude");
}

void UnitsStage::push(Scan *scan, Context &ctx, Next &next) {
  const Inputs &in = c_->inputs;
  double *v = scan->v.data();
  if (in.latitude != no_column) {
    const double lat = v[in.latitude];
    if (!std::isnan(lat) && !valid_latitude(lat)) {
      std::string text;
      append_number(text, lat, 0);
      ctx.fail(Error{scan->line, "latitude", "latitude " + text + " is outside [-90, 90]"});
      ctx.pool.put(scan);
      return;
    }
    v[c_->lat] = lat;
  }
  v[c_->P] = in.pressure_dbar(v[in.pressure]);
  v[c_->T] = in.temperature_68(v[in.temperature]);
  v[c_->X] = in.has_conductivity() ? in.conductivity_mS_cm(v[in.conductivity]) : v[in.salinity];
  next(scan);
}

}  // namespace seawater::cast
