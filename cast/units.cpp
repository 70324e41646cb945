/*
 * Turns the unit spellings of users and files into enum values and flags, and from those builds
 * the conversion to the units the formulas take: dbar, degrees Celsius on IPTS-68 and mS/cm. Fixed
 * tables and small parsers do the reading; find_conversion picks among them by quantity and either
 * fills a Conversion, which is then applied value by value, or returns the text of a refusal. The
 * same tables supply the names listed in those refusals, so what is accepted and what is suggested
 * stay together. Separately, a column's unit text is mapped to its CF spelling, with UDUNITS asked
 * only when the table has no match.
 */
#include "units.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "text.hpp"
#include "udunits.hpp"

namespace seawater::cast {

namespace {

// The enums go into Spelling as plain ints, so that one table type and one lookup serve both;
// whoever looks a spelling up casts the int back to the enum of the table it searched.
constexpr int value(Scale s) { return static_cast<int>(s); }
constexpr int value(ConductivityUnit u) { return static_cast<int>(u); }

// The spellings of a pressure unit: the vendor's, UDUNITS' and CF's.
struct PressureUnit {
  // Must be in lower case: read_pressure_unit lowers the text before comparing, so a name with a
  // capital would never match.
  const char *name;
  bool psi;
};
// The psi entry has to stay last and the only one of its kind, because pressure_unit_names puts
// its "or" before it.
constexpr PressureUnit pressure_units[] = {
    {"dbar", false}, {"db", false}, {"decibar", false}, {"decibars", false}, {"psi", true}};

// Removes the first of `words` found in `text`; false when none is.
bool take(std::string &text, std::initializer_list<const char *> words) {
  // The order of the words decides, not their place in the text, and one occurrence at most is
  // removed. A repeated word therefore stays behind in the text, where read_temperature_unit sees
  // it as something not understood.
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

// The last field says whether the spelling is offered in messages; the others are accepted
// silently. A refusal thus reads "ipts68 or its90", though "IPTS-68" and "ITS-90" are taken too.
const std::vector<Spelling> &scale_spellings() {
  static const std::vector<Spelling> all{{"ipts68", value(Scale::ipts68), true},
                                         {"its90", value(Scale::its90), true},
                                         {"IPTS-68", value(Scale::ipts68), false},
                                         {"ITS-90", value(Scale::its90), false}};
  return all;
}

const std::vector<Spelling> &conductivity_spellings() {
  static const std::vector<Spelling> all{{"mS/cm", value(ConductivityUnit::mS_cm), true},
                                         {"S/m", value(ConductivityUnit::S_m), true},
                                         {"uS/cm", value(ConductivityUnit::uS_cm), true},
                                         // The CF and UDUNITS spellings, and the micro sign.
                                         {"mS cm-1", value(ConductivityUnit::mS_cm), false},
                                         {"S m-1", value(ConductivityUnit::S_m), false},
                                         {"uS cm-1", value(ConductivityUnit::uS_cm), false},
                                         {"\xC2\xB5S/cm", value(ConductivityUnit::uS_cm), false},
                                         {"mmho/cm", value(ConductivityUnit::mS_cm), false}};
  return all;
}

// The match is exact, case included, and nothing is trimmed here: "S/m" is found, "s/m" is not.
// Callers trim first where blanks are to be forgiven.
std::optional<int> spelt_value(const std::vector<Spelling> &spellings, std::string_view text) {
  const auto found = std::find_if(spellings.begin(), spellings.end(),
                                  [&](const Spelling &s) { return text == s.text; });
  if (found == spellings.end()) return std::nullopt;
  return found->value;
}

std::string spelling_list(const std::vector<Spelling> &spellings) {
  std::vector<std::string_view> shown;
  for (const Spelling &s : spellings)
    if (s.shown) shown.emplace_back(s.text);
  return or_list(shown);
}

// The switch has no default, so a compiler that warns of unhandled enumerators can point out a new
// unit. Until it gets a case, it would be named mS/cm by the return below.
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

// The CF form, with exponents in place of the slash. Each of these is also in
// conductivity_spellings, so a unit written this way can be read back.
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

std::optional<ConductivityUnit> read_conductivity_unit(std::string_view text) {
  const auto v = spelt_value(conductivity_spellings(), text);
  if (!v) return std::nullopt;
  return static_cast<ConductivityUnit>(*v);
}

// True for psi, false for decibars, and nullopt for a text that is neither; an empty text is also
// nullopt, so find_conversion deals with that before calling.
std::optional<bool> read_pressure_unit(std::string_view text) {
  const std::string u = lower_trimmed(text);
  const auto *p = std::find_if(std::begin(pressure_units), std::end(pressure_units),
                               [&](const PressureUnit &x) { return u == x.name; });
  if (p == std::end(pressure_units)) return std::nullopt;
  return p->psi;
}

// Gives "dbar, db, decibar, decibars or psi".
std::string pressure_unit_names() {
  std::string names;
  for (const PressureUnit &p : pressure_units)
    names += std::string(names.empty() ? "" : p.psi ? " or " : ", ") + p.name;
  return names;
}

// Works by elimination: each known word is cut out of the text, and the text is understood only if
// nothing remains. "ITS-90, deg C" loses "its-90", then "degc", and is empty; "deg K" leaves
// "degk". An empty text counts as understood with neither scale nor unit set, which callers must
// check for themselves.
TemperatureUnit read_temperature_unit(std::string_view text) {
  // Lower case, without the spaces, commas and underscores that separate
  // the words: "ITS-90, deg C" is "its-90degc", "degree_Celsius"
  // "degreecelsius".
  std::string t;
  for (const char c : lower(text))
    if (c != ' ' && c != ',' && c != '_' && c != '\t') t += c;
  TemperatureUnit u;
  // Both scales are looked for, and below both units, even when the first is found: each call also
  // removes its word, and finding both is how a contradiction shows.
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
  // Left unset when no degree unit was named, which is different from false, meaning Celsius.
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

// Compares with quantity_name itself, so the two cannot drift apart, but a new quantity must be
// added to this array as well as to that switch. Case counts.
std::optional<Quantity> quantity_named(std::string_view name) {
  constexpr Quantity all[] = {Quantity::pressure, Quantity::temperature, Quantity::conductivity,
                              Quantity::salinity, Quantity::latitude};
  const auto *q = std::find_if(std::begin(all), std::end(all),
                               [&](Quantity x) { return name == quantity_name(x); });
  if (q == std::end(all)) return std::nullopt;
  return *q;
}

// Must agree with operator() below: true exactly for the units the formulas already take, where
// there is nothing to convert. Celsius on ITS-90 is not among them, as its scale still has to
// change.
bool Conversion::identity() const {
  switch (quantity) {
    case Quantity::pressure:
      return !units.psi;
    case Quantity::temperature:
      return !units.fahrenheit && units.scale == Scale::ipts68;
    case Quantity::conductivity:
      return units.conductivity_unit == ConductivityUnit::mS_cm;
    case Quantity::salinity:
    case Quantity::latitude:
      break;
  }
  return true;
}

double Conversion::operator()(double value) const {
  switch (quantity) {
    case Quantity::pressure:
      return units.pressure_dbar(value);
    case Quantity::temperature:
      return units.temperature_68(value);
    case Quantity::conductivity:
      return units.conductivity_mS_cm(value);
    case Quantity::salinity:
    case Quantity::latitude:
      break;
  }
  return value;
}

// Returns nullopt on success and the refusal's text otherwise. The conversion is reset first and
// filled as the reading goes, so after a refusal it may be half set and is not to be used. Blank
// units are accepted for every quantity and leave the formulas' own in place.
std::optional<std::string> find_conversion(Quantity q, std::string_view units,
                                           std::string_view scale, Conversion &conversion) {
  conversion = Conversion{};
  conversion.quantity = q;
  Units &in = conversion.units;
  const std::string shown = "units \"" + printable(units) + "\" are not ";
  const std::string u = lower_trimmed(units);
  if (q != Quantity::temperature && !is_blank(scale))
    return std::string("a temperature scale is for a temperature, not a ") + quantity_name(q);
  switch (q) {
    case Quantity::pressure: {
      if (u.empty()) return std::nullopt;
      const auto psi = read_pressure_unit(units);
      if (!psi) return shown + pressure_unit_names();
      in.psi = *psi;
      return std::nullopt;
    }
    case Quantity::temperature: {
      // The second half of the test below catches a text of separators alone, such as ",", which
      // is understood but names nothing.
      const TemperatureUnit t = read_temperature_unit(units);
      // A scale alone says degC; no unit at all is the formulas' own.
      if (!u.empty() && (!t.understood || (!t.fahrenheit && !t.scale)))
        return shown + "degC or degF (with ITS-90 or IPTS-68; IPTS-68 when no scale is given)";
      in.fahrenheit = t.fahrenheit.value_or(false);
      in.scale = t.scale.value_or(Scale::ipts68);
      if (!is_blank(scale)) {
        const auto given = spelt_value(scale_spellings(), trim(scale));
        if (!given)
          return "temperature scale \"" + printable(scale) + "\" is not " +
                 spelling_list(scale_spellings());
        const auto s = static_cast<Scale>(*given);
        // A scale may be given in both places if they agree. With "deg F" and "ITS-90" the units
        // name no scale, so the separate one replaces the IPTS-68 assumed above; "ITS-90, deg C"
        // with "ipts68" is refused.
        if (t.scale && *t.scale != s)
          return "units \"" + printable(units) + "\" say " + scale_name(*t.scale) +
                 " and the temperature scale " + scale_name(s) + ": give one";
        in.scale = s;
      }
      return std::nullopt;
    }
    case Quantity::conductivity: {
      if (u.empty()) return std::nullopt;
      // Only trimmed, not lowered, since the conductivity spellings are matched with their case:
      // "ms/cm" is refused.
      const auto unit = read_conductivity_unit(trim(units));
      if (!unit) return shown + spelling_list(conductivity_spellings());
      in.conductivity_unit = *unit;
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

// An empty result means that no CF unit is known for the text. The column's name matters only for
// plain degrees.
std::string cf_unit_of(std::string_view unit, std::string_view column_name) {
  // The text after the last comma: "ITS-90, deg C", "salt water, m",
  // "Chen-Millero, m/s" and "sigma-t, Kg/m^3" qualify their unit first.
  std::string u = lower_trimmed(unit);
  if (const std::size_t comma = u.rfind(','); comma != std::string::npos)
    u = lower_trimmed(std::string_view(u).substr(comma + 1));
  // The micro and degree signs in UTF-8.
  if (u.rfind("\xC2\xB5", 0) == 0) u = "u" + u.substr(2);
  if (u.rfind("\xC2\xB0", 0) == 0) u = "deg " + u.substr(2);
  // Keys are in lower case, as u is: "Kg/m^3" is found as "kg/m^3". The array's size must equal
  // its rows; with fewer rows the rest would be null pointers, which the comparison below would
  // read.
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
  // The unit alone cannot tell a position from an angle, so the column's name decides: "deg" in a
  // column named "Latitude" gives degrees_north, in one named "heading" plain degree.
  if (u == "deg" || u == "degrees") {
    const std::string name = lower_trimmed(column_name);
    return name == "latitude" ? "degrees_north" : name == "longitude" ? "degrees_east" : "degree";
  }
  for (const auto &[text, cf] : table)
    if (u == text) return cf;
  // Anything else UDUNITS reads, as the file spells it ("ft/s", "m/s^2").
  std::string_view given = trim(unit);
  // Cut again from the original text rather than taken from u, because case carries meaning in
  // UDUNITS symbols and u has lost it.
  if (const std::size_t comma = given.rfind(','); comma != std::string_view::npos)
    given = trim(given.substr(comma + 1));
  return udunits_parses(given) ? std::string(given) : std::string();
}

}  // namespace seawater::cast
