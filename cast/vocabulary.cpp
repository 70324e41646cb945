/*
 * Turns a column's short name and bracketed unit text into a role, a sensor and units, and builds
 * the lines of a .cnv header. short_name matches the whole name against tables and small matchers;
 * column_units starts from its result and lets the brackets override it. For output,
 * cnv_header_lines fixes the order of the lines and takes most of them from the one-line builders,
 * while spans and interval reach it already built. Everything works on its arguments alone, apart
 * from one list of names that is built once and kept.
 */
#include "vocabulary.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "clock.hpp"
#include "seawater.h"
#include "text.hpp"

namespace seawater::cast {

namespace {

// Removes the prefix only on a match. After false the view is as it was, so a caller can try the
// next alternative on it.
bool take(std::string_view &s, std::string_view prefix) {
  if (!starts_with(s, prefix)) return false;
  s.remove_prefix(prefix.size());
  return true;
}

// The rest of a temperature name after its prefix and sensor digit: 90 or
// 68, then C or F.
bool scale_and_unit(std::string_view rest, Units &u) {
  // The size test comes first so that rest[2] is in range and trailing characters refuse the name.
  // Both fields are written only after all tests pass, so a failed attempt leaves u untouched.
  if (rest.size() != 3 || (rest[2] != 'C' && rest[2] != 'F')) return false;
  if (rest.substr(0, 2) != "90" && rest.substr(0, 2) != "68") return false;
  u.scale = rest[0] == '9' ? Scale::its90 : Scale::ipts68;
  u.fahrenheit = rest[2] == 'F';
  return true;
}

// t(v2|49)?([01]?)(90|68)([CF]): the prefix and the digit taken where they
// can be, as a regular expression's first match takes them.
bool temperature(std::string_view name, ShortName &out) {
  if (!take(name, "t")) return false;
  // Up to four attempts, each on a fresh copy of the view. "t4990C" loses 49, finds that 9 is no
  // sensor digit, and reads "90C" with sensor -1; "t090C" has no prefix, takes digit 0 and reads
  // "90C".
  for (const bool prefix : {true, false}) {
    std::string_view rest = name;
    if (prefix && !take(rest, "v2") && !take(rest, "49")) continue;
    for (const bool digit : {true, false}) {
      std::string_view r = rest;
      int sensor = -1;
      if (digit) {
        if (r.empty() || (r[0] != '0' && r[0] != '1')) continue;
        sensor = r[0] - '0';
        r.remove_prefix(1);
      }
      if (!scale_and_unit(r, out.units)) continue;
      out.role = Role::temperature;
      out.sensor = sensor;
      out.prefixed = prefix;
      return true;
    }
  }
  return false;
}

// c(ond)?([01])(S/m|mS/cm|uS/cm).
bool conductivity(std::string_view name, ShortName &out) {
  if (!take(name, "c")) return false;
  for (const bool ond : {true, false}) {
    std::string_view r = name;
    if (ond && !take(r, "ond")) continue;
    if (r.empty() || (r[0] != '0' && r[0] != '1')) continue;
    const int sensor = r[0] - '0';
    r.remove_prefix(1);
    const ConductivityUnit units[] = {ConductivityUnit::S_m, ConductivityUnit::mS_cm,
                                      ConductivityUnit::uS_cm};
    // The rest is compared whole with conductivity_unit_name, so the names accepted here change
    // with the spellings that function returns.
    const auto *u = std::find_if(std::begin(units), std::end(units), [&](ConductivityUnit x) {
      return r == conductivity_unit_name(x);
    });
    if (u != std::end(units)) {
      out.role = Role::conductivity;
      out.sensor = sensor;
      out.units.conductivity_unit = *u;
      return true;
    }
  }
  return false;
}

// The pressures' short names (the E ones in psi), then the old bare "pr",
// which messages do not list.
constexpr const char *pressures[] = {"prDM", "prdM", "prSM", "prM", "prDE", "prdE", "pr"};

constexpr const char *times[] = {"timeS", "timeM", "timeH", "timeJ", "timeJV2",
                                 "timeK", "timeN", "timeQ", "timeY"};

}  // namespace

// The first four families return at once. A name that matches nothing keeps Role::data, sensor -1
// and the default units.
ShortName short_name(std::string_view name) {
  ShortName s;
  if (std::any_of(std::begin(pressures), std::end(pressures),
                  [&](const char *p) { return name == p; })) {
    s.role = Role::pressure;
    // In the table only prDE and prdE end in E, so the last letter settles the unit.
    s.units.psi = name.back() == 'E';
    return s;
  }
  if (temperature(name, s) || conductivity(name, s)) return s;
  if (name == "sal00" || name == "sal11") {
    s.role = Role::salinity;
    s.sensor = name == "sal11" ? 1 : 0;
    return s;
  }
  if (lower_trimmed(name) == "latitude") s.role = Role::latitude;
  if (name == "scan") s.role = Role::scan_count;
  if (std::any_of(std::begin(times), std::end(times), [&](const char *t) { return name == t; }))
    s.role = Role::time;
  // A depth is a mark beside the role, which stays Role::data.
  s.depth = name == "depSM" || name == "depFM";
  return s;
}

// Built on the first call, so the reference stays valid afterwards. The list drops the final entry
// of pressures, so a new name must go before "pr".
const std::string &pressure_names() {
  static const std::string names = [] {
    // All but the last, "pr".
    return or_list({std::begin(pressures), std::end(pressures) - 1});
  }();
  return names;
}

// Writes only the fields of units that belong to the role, so one Units can be filled from several
// columns in turn. The returned text is the reason for a refusal, and nullopt means accepted.
std::optional<std::string> column_units(Role role, std::string_view name, std::string_view unit,
                                        Units &units) {
  const ShortName s = short_name(name);
  const auto refused = [&](const char *what) {
    return "unit \"" + printable(unit) + "\" is not " + what;
  };
  switch (role) {
    case Role::pressure: {
      if (is_blank(unit)) {
        units.psi = name.back() == 'E';
        return std::nullopt;
      }
      const auto psi = read_pressure_unit(unit);
      if (!psi) return refused("db or psi");
      units.psi = *psi;
      return std::nullopt;
    }
    case Role::temperature: {
      // The name's scale and unit go in first and the brackets overwrite what they state: for
      // t090F with brackets that give only a scale, fahrenheit stays true. These two fields are
      // therefore already changed when a conflict is refused below.
      units.fahrenheit = s.units.fahrenheit;
      units.scale = s.units.scale;
      // "ITS-90, deg C", "IPTS-68, deg C" (sometimes written "ITS-68");
      // what the brackets leave out, the short name says.
      const TemperatureUnit tu = read_temperature_unit(unit);
      if (tu.conflicting) return refused("one scale and one unit");
      if (tu.scale) units.scale = *tu.scale;
      if (tu.fahrenheit) units.fahrenheit = *tu.fahrenheit;
      return std::nullopt;
    }
    case Role::conductivity: {
      // An empty text takes the unit of the short name, which is mS/cm when the name implies none.
      const auto u =
          unit.empty() ? std::optional(s.units.conductivity_unit) : read_conductivity_unit(unit);
      if (!u) return refused("S/m, mS/cm or uS/cm");
      units.conductivity_unit = *u;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

std::string bad_flag_text(double value) {
  // The longest finite result has 11 characters, as in "-1.798e+308", so the buffer never cuts the
  // text.
  char flag[64];
  std::snprintf(flag, sizeof flag, "%.3e", value);
  return flag;
}

std::string padded(std::string line, int width) {
  // The test is needed because resize would cut a line that is longer than width.
  if (static_cast<int>(line.size()) < width) line.resize(static_cast<std::size_t>(width), ' ');
  return line;
}

CnvLine cnv_line(std::string_view t) {
  // Case and spacing must match exactly. The blank that ends "# name " and "# span " keeps longer
  // words such as "# names" out.
  if (starts_with(t, "# nquan")) return CnvLine::nquan;
  if (starts_with(t, "# nvalues")) return CnvLine::nvalues;
  if (starts_with(t, "# name ")) return CnvLine::name;
  if (starts_with(t, "# span ")) return CnvLine::span;
  if (starts_with(t, "# interval")) return CnvLine::interval;
  if (starts_with(t, "# file_type")) return CnvLine::file_type;
  return CnvLine::other;
}

std::string nquan_line(std::size_t columns) { return "# nquan = " + std::to_string(columns); }

std::string nvalues_line(long rows, int padding) {
  return padded("# nvalues = " + std::to_string(rows), padding);
}

std::string name_line(std::size_t k, const std::string &definition) {
  return "# name " + std::to_string(k) + " = " + definition;
}

std::string span_line(std::size_t k, const std::string &lo, const std::string &hi, int width,
                      int padding) {
  std::string s = "# span " + std::to_string(k) + " =";
  // When just one text is empty its field is still written as blanks, so the comma keeps its
  // place.
  if (!lo.empty() || !hi.empty()) {
    // Each value right-aligned in its field and the space before it: a
    // value one character wider than the field takes the space
    // ("=-5507.15344,"), as the vendor's files show.
    const auto right = [&](const std::string &text) {
      // With width 10, "5.000" gets 10 + 1 - 5 = 6 spaces before it. The test also keeps the
      // unsigned subtraction from wrapping for a longer text.
      if (static_cast<int>(text.size()) <= width)
        s.append(static_cast<std::size_t>(width) + 1 - text.size(), ' ');
      s += text;
    };
    right(lo);
    s += ",";
    right(hi);
  }
  return padded(s, padding);
}

std::string interval_line(const std::string &interval, int padding) {
  return padded("# interval = " + interval, padding);
}

std::string bad_flag_line(const std::string &text) { return "# bad_flag = " + text; }

// The column count comes from names, so nquan agrees with the name lines, numbered from 0.
// h.padding applies to nvalues alone, since the spans and the interval are whole lines that must
// be padded beforehand.
std::vector<std::string> cnv_header_lines(const CnvHeader &h) {
  std::vector<std::string> out{nquan_line(h.names.size()), nvalues_line(h.rows, h.padding),
                               units_line};
  for (std::size_t k = 0; k < h.names.size(); ++k) out.push_back(name_line(k, h.names[k]));
  out.insert(out.end(), h.spans.begin(), h.spans.end());
  if (!h.interval.empty()) out.push_back(h.interval);
  if (!h.start_time.empty()) out.push_back("# start_time = " + h.start_time);
  out.push_back(bad_flag_line(h.bad_flag));
  out.insert(out.end(), h.before_file_type.begin(), h.before_file_type.end());
  out.emplace_back(file_type_line);
  return out;
}

std::vector<std::string> module_lines(const std::string &name,
                                      const std::vector<std::string> &parameters,
                                      const std::string &input, std::time_t now,
                                      const std::string &date_note, const std::string &also_read) {
  std::vector<std::string> lines;
  // cast_info recognises a module by this line once it stands in a header behind "# ". It cuts the
  // key at the first underscore, so name should hold none.
  lines.push_back(name + "_date = " + local_date(now) + ", seawater " SEAWATER_VERSION_STRING +
                  date_note);
  lines.push_back(name + "_in = " + input + (also_read.empty() ? "" : " " + also_read));
  lines.insert(lines.end(), parameters.begin(), parameters.end());
  return lines;
}

}  // namespace seawater::cast
