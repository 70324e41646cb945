#include "inputs.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <regex>

#include "numbers.hpp"
#include "text.hpp"
#include "udunits.hpp"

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

// The spellings of a pressure unit: the vendor's, UDUNITS' and CF's.
struct PressureUnit {
  const char *name;
  bool psi;
};
constexpr PressureUnit pressure_units[] = {
    {"dbar", false}, {"db", false}, {"decibar", false}, {"decibars", false}, {"psi", true}};

// Whether a pressure's unit text is psi (rather than dbar); none when it is
// neither.
std::optional<bool> read_pressure_unit(std::string_view text) {
  const std::string u = lower_trimmed(text);
  const auto *p = std::find_if(std::begin(pressure_units), std::end(pressure_units),
                               [&](const PressureUnit &x) { return u == x.name; });
  if (p == std::end(pressure_units)) return std::nullopt;
  return p->psi;
}

// A conductivity's unit, spelt as --conductivity-unit takes it (the
// vendor's, CF's and UDUNITS' spellings, the micro sign).
const Option &conductivity_option() {
  static const Option &o = *find_option("conductivity-unit");
  return o;
}

std::optional<Error> unit_error(const Column &c, const char *what) {
  return Error{0, c.name, "unit \"" + printable(c.unit) + "\" is not " + what};
}

std::optional<Error> cnv_inputs(const Header &header, const Settings &options, bool pressure_alone,
                                Inputs &inputs) {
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
  if (pressure_alone && inputs.pressure == no_column)
    return Error{0, "", "no pressure column (prDM, prdM, prSM, prM, prDE or prdE)" + found(header)};
  if (!pressure_alone && (inputs.pressure == no_column || inputs.temperature == no_column ||
                          (inputs.conductivity == no_column && inputs.salinity == no_column)))
    return Error{0, "",
                 std::string("no pressure, temperature and conductivity or salinity of the ") +
                     (secondary ? "secondary" : "primary") + " sensor" + found(header)};

  // Units from the brackets, else from the short name.
  const Column &p = columns[inputs.pressure];
  if (is_blank(p.unit)) {
    inputs.psi = p.name.back() == 'E';
  } else if (const auto psi = read_pressure_unit(p.unit)) {
    inputs.psi = *psi;
  } else {
    return unit_error(p, "db or psi");
  }

  if (inputs.temperature != no_column) {
    const Column &t = columns[inputs.temperature];
    std::regex_match(t.name, m, temperature_names());
    inputs.fahrenheit = m[4] == "F";
    inputs.scale = m[3] == "90" ? Scale::its90 : Scale::ipts68;
    // "ITS-90, deg C", "IPTS-68, deg C" (sometimes written "ITS-68"); what
    // the brackets leave out, the short name says.
    const TemperatureUnit tu = read_temperature_unit(t.unit);
    if (tu.conflicting) return unit_error(t, "one scale and one unit");
    if (tu.scale) inputs.scale = *tu.scale;
    if (tu.fahrenheit) inputs.fahrenheit = *tu.fahrenheit;
  }

  if (inputs.conductivity != no_column) {
    const Column &c = columns[inputs.conductivity];
    std::regex_match(c.name, m, conductivity_names());
    const std::string cu = c.unit.empty() ? std::string(m[3]) : c.unit;
    const auto unit = choice_value(conductivity_option(), cu);
    if (!unit) return unit_error(c, "S/m, mS/cm or uS/cm");
    inputs.conductivity_unit = static_cast<ConductivityUnit>(*unit);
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

// Removes the first of `words` found in `text`; false when none is.
bool take(std::string &text, std::initializer_list<const char *> words) {
  for (const char *w : words) {
    const std::size_t at = text.find(w);
    if (at != std::string::npos) {
      text.erase(at, std::string_view(w).size());
      return true;
    }
  }
  return false;
}

}  // namespace

const char *scale_name(Scale s) { return s == Scale::its90 ? "ITS-90" : "IPTS-68"; }

TemperatureUnit read_temperature_unit(std::string_view text) {
  // Lower case, without the spaces, commas and underscores that separate
  // the words: "ITS-90, deg C" is "its-90degc", "degree_Celsius"
  // "degreecelsius".
  std::string t;
  for (const char c : lower(text))
    if (c != ' ' && c != ',' && c != '_' && c != '\t') t += c;
  TemperatureUnit u;
  const bool its90 = take(t, {"its-90", "its90"});
  const bool ipts68 = take(t, {"ipts-68", "ipts68", "its-68", "its68"});
  // Longest first, so that "degreescelsius" is not read as "celsius" with
  // "degrees" left over.
  // (\u00B0 is the degree sign.)
  const bool c = take(
      t, {"degreescelsius", "degreecelsius", "celsius", "degreesc", "degreec", "degc", "\u00B0c"});
  const bool f = take(t, {"degreesfahrenheit", "degreefahrenheit", "fahrenheit", "degreesf",
                          "degreef", "degf", "\u00B0f"});
  u.conflicting = (its90 && ipts68) || (c && f);
  if (its90 || ipts68) u.scale = its90 ? Scale::its90 : Scale::ipts68;
  if (c || f) u.fahrenheit = f;
  u.understood = t.empty() && !u.conflicting;
  return u;
}

const char *quantity_name(Quantity q) {
  switch (q) {
    case Quantity::pressure:
      return "pressure";
    case Quantity::temperature:
      return "temperature";
    case Quantity::conductivity:
      return "conductivity";
    case Quantity::salinity:
      return "salinity";
    case Quantity::latitude:
      break;
  }
  return "latitude";
}

std::optional<Quantity> quantity_named(std::string_view name) {
  constexpr Quantity all[] = {Quantity::pressure, Quantity::temperature, Quantity::conductivity,
                              Quantity::salinity, Quantity::latitude};
  const auto *q = std::find_if(std::begin(all), std::end(all),
                               [&](Quantity x) { return name == quantity_name(x); });
  if (q == std::end(all)) return std::nullopt;
  return *q;
}

bool Conversion::identity() const {
  switch (quantity) {
    case Quantity::pressure:
      return !inputs.psi;
    case Quantity::temperature:
      return !inputs.fahrenheit && inputs.scale == Scale::ipts68;
    case Quantity::conductivity:
      return inputs.conductivity_unit == ConductivityUnit::mS_cm;
    case Quantity::salinity:
    case Quantity::latitude:
      break;
  }
  return true;
}

double Conversion::operator()(double value) const {
  switch (quantity) {
    case Quantity::pressure:
      return inputs.pressure_dbar(value);
    case Quantity::temperature:
      return inputs.temperature_68(value);
    case Quantity::conductivity:
      return inputs.conductivity_mS_cm(value);
    case Quantity::salinity:
    case Quantity::latitude:
      break;
  }
  return value;
}

std::optional<std::string> find_conversion(Quantity q, std::string_view units,
                                           std::string_view scale, Conversion &conversion) {
  conversion = Conversion{};
  conversion.quantity = q;
  Inputs &in = conversion.inputs;
  const std::string shown = "units \"" + printable(units) + "\" are not ";
  const std::string u = lower_trimmed(units);
  if (q != Quantity::temperature && !is_blank(scale))
    return std::string("a temperature scale is for a temperature, not a ") + quantity_name(q);
  switch (q) {
    case Quantity::pressure: {
      if (u.empty()) return std::nullopt;
      const auto psi = read_pressure_unit(units);
      if (!psi) {
        std::string names;
        for (const PressureUnit &p : pressure_units)
          names += std::string(names.empty() ? "" : p.psi ? " or " : ", ") + p.name;
        return shown + names;
      }
      in.psi = *psi;
      return std::nullopt;
    }
    case Quantity::temperature: {
      const TemperatureUnit t = read_temperature_unit(units);
      // A scale alone says degC; no unit at all is the formulas' own.
      if (!u.empty() && (!t.understood || (!t.fahrenheit && !t.scale)))
        return shown + "degC or degF (with ITS-90 or IPTS-68; IPTS-68 when no scale is given)";
      in.fahrenheit = t.fahrenheit.value_or(false);
      in.scale = t.scale.value_or(Scale::ipts68);
      if (!is_blank(scale)) {
        const Option &o = *find_option("temperature-scale");
        const auto given = choice_value(o, trim(scale));
        if (!given)
          return "temperature scale \"" + printable(scale) + "\" is not " + choice_list(o);
        const auto s = static_cast<Scale>(*given);
        if (t.scale && *t.scale != s)
          return "units \"" + printable(units) + "\" say " + scale_name(*t.scale) +
                 " and the temperature scale " + scale_name(s) + ": give one";
        in.scale = s;
      }
      return std::nullopt;
    }
    case Quantity::conductivity: {
      if (u.empty()) return std::nullopt;
      const auto unit = choice_value(conductivity_option(), trim(units));
      if (!unit) return shown + choice_list(conductivity_option());
      in.conductivity_unit = static_cast<ConductivityUnit>(*unit);
      return std::nullopt;
    }
    case Quantity::salinity:
      // Practical salinity has no unit: 1, or the vendor's PSU.
      if (u.empty() || u == "1" || u == "psu" || u == "pss-78") return std::nullopt;
      return shown + "those of practical salinity: 1, PSU or PSS-78";
    case Quantity::latitude:
      if (u.empty() || u == "deg" || u == "degree" || u == "degrees" || u == "degrees_north" ||
          u == "degree_north" || u == "degree_n" || u == "degrees_n")
        return std::nullopt;
      return shown + "degrees north: deg, degrees or degrees_north";
  }
  return std::nullopt;
}

std::string cnv_cf_unit(const Column &column) {
  // The text after the last comma: "ITS-90, deg C", "salt water, m",
  // "Chen-Millero, m/s" and "sigma-t, Kg/m^3" qualify their unit first.
  std::string u = lower_trimmed(column.unit);
  if (const std::size_t comma = u.rfind(','); comma != std::string::npos)
    u = lower_trimmed(std::string_view(u).substr(comma + 1));
  // The micro and degree signs in UTF-8.
  if (u.rfind("\xC2\xB5", 0) == 0) u = "u" + u.substr(2);
  if (u.rfind("\xC2\xB0", 0) == 0) u = "deg " + u.substr(2);
  static const std::array<std::pair<const char *, const char *>, 34> table{{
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
      // Parts per thousand (of salinity), which UDUNITS reads as parts
      // per trillion (as it reads "db", above, as decibarns).
      {"ppt", "1e-3"},
  }};
  if (u == "deg" || u == "degrees") {
    const std::string name = lower_trimmed(column.name);
    return name == "latitude" ? "degrees_north" : name == "longitude" ? "degrees_east" : "degree";
  }
  for (const auto &[text, cf] : table)
    if (u == text) return cf;
  // Anything else UDUNITS reads, as the file spells it ("ft/s", "m/s^2").
  std::string_view given = trim(column.unit);
  if (const std::size_t comma = given.rfind(','); comma != std::string_view::npos)
    given = trim(given.substr(comma + 1));
  return udunits_parses(given) ? std::string(given) : std::string();
}

std::optional<Error> find_inputs(const Header &header, const Settings &settings, Inputs &inputs,
                                 bool pressure_alone) {
  inputs = Inputs{};
  return header.format == "csv" ? csv_inputs(header, settings, pressure_alone, inputs)
                                : cnv_inputs(header, settings, pressure_alone, inputs);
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
  if (c_->T != no_column) {
    v[c_->T] = in.temperature_68(v[in.temperature]);
    v[c_->X] = in.has_conductivity() ? in.conductivity_mS_cm(v[in.conductivity]) : v[in.salinity];
  }
  next(scan);
}

}  // namespace seawater::cast
