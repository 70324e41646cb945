#include "cf.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <set>

#include "vocabulary.hpp"
#include "read/roles.hpp"
#include "steps/bins.hpp"
#include "steps/derived.hpp"
#include "text.hpp"

namespace seawater::cast {

namespace {

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long days_from_civil(long y, long m, long d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool digits(std::string_view text, std::size_t at, std::size_t n, long &value) {
  if (at + n > text.size()) return false;
  const char *first = text.data() + at;
  if (!std::all_of(first, first + n, [](char c) { return c >= '0' && c <= '9'; })) return false;
  std::from_chars(first, first + n, value);
  return true;
}

Attribute text_attribute(std::string name, std::string text) {
  return {std::move(name), std::move(text), 0.0, false};
}
Attribute number_attribute(std::string name, double value) {
  return {std::move(name), "", value, true};
}

// "key = value" of a '#' header line: the key, and the line without its '#'.
bool processing_key(std::string_view line, std::string &key, std::string_view &body) {
  const std::string_view t = trim(line);
  if (t.empty() || t[0] != '#') return false;
  body = trim(t.substr(1));
  const std::size_t eq = body.find('=');
  if (eq == std::string_view::npos) return false;
  key = lower_trimmed(body.substr(0, eq));
  return true;
}

}  // namespace

CastInfo cast_info(const Header &header, std::string_view path, std::time_t now) {
  CastInfo info;
  if (path != "-" && path != "<stdin>") info.name = to_utf8(path.substr(path.rfind('/') + 1));
  // The vendor's modules each write "# MODULE_date = ..." and their
  // parameters as "# MODULE_... = ...": those lines are the history.
  std::set<std::string> modules;
  std::string key;
  std::string_view body;
  for (const std::string &line : header.lines) {
    if (!processing_key(line, key, body)) continue;
    const std::size_t under = key.find('_');
    if (under != std::string::npos && key.substr(under) == "_date")
      modules.insert(key.substr(0, under));
  }
  for (const std::string &line : header.lines) {
    const std::string_view t = trim(line);
    if (processing_key(line, key, body)) {
      const std::size_t under = key.find('_');
      if (under != std::string::npos && modules.count(key.substr(0, under)) > 0)
        info.history.push_back(to_utf8(body));
    } else if (starts_with(t, "* ") || starts_with(t, "*\t")) {
      const std::string_view b = trim(t.substr(1));
      // "* Sea-Bird SBE 9 Data File:" and "* FileName = C:\...\STA0860.dat".
      const std::size_t data_file = b.find("Data File:");
      if (info.instrument.empty() && starts_with(b, "Sea-Bird") && data_file != std::string::npos) {
        std::vector<std::string_view> words;
        split_blank(b.substr(0, data_file), words);
        for (const std::string_view w : words)
          info.instrument += (info.instrument.empty() ? "" : " ") + std::string(w);
        info.instrument = to_utf8(info.instrument);
      }
      const std::size_t eq = b.find('=');
      if (info.instrument_file.empty() && eq != std::string_view::npos &&
          lower_trimmed(b.substr(0, eq)) == "filename")
        info.instrument_file = to_utf8(trim(b.substr(eq + 1)));
    }
  }
  // A reader that does a module's work (a .hex: Data Conversion) adds its.
  if (const auto &m = header.module) {
    const auto lines =
        module_lines(m->name, m->parameters, std::string(path), now, m->date_note, m->also_read);
    info.history.insert(info.history.end(), lines.begin(), lines.end());
  }
  if (header.latitude) info.latitude = header.latitude->value;
  if (header.longitude) info.longitude = header.longitude->value;
  info.start_time = header.start_time;
  return info;
}

std::optional<double> iso_seconds(std::string_view text) {
  long y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || !digits(text, 0, 4, y) || !digits(text, 5, 2, mo) ||
      !digits(text, 8, 2, d) || !digits(text, 11, 2, h) || !digits(text, 14, 2, mi) ||
      !digits(text, 17, 2, s))
    return std::nullopt;
  static constexpr int month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo < 1 || mo > 12 || d < 1 || d > month_days[mo - 1] || (mo == 2 && d == 29 && !leap) ||
      h > 23 || mi > 59 || s > 59)
    return std::nullopt;
  return static_cast<double>(((days_from_civil(y, mo, d) * 24 + h) * 60 + mi) * 60 + s);
}

std::string cf_name(std::string_view name) {
  std::string out;
  bool run = false;  // in a run of replaced characters
  for (const char c : name) {
    if (ascii_alnum(c) || c == '_') {
      out += c;
      run = false;
    } else if (!run) {
      // One '_' for the run (a UTF-8 character's bytes are one run).
      out += '_';
      run = true;
    }
  }
  if (out.empty()) return "var";
  if (!std::isalpha(static_cast<unsigned char>(out[0]))) out.insert(0, "var_");
  return out;
}

std::string command_line(const std::vector<std::string> &args) {
  std::string out;
  for (const std::string &a : args) {
    if (!out.empty()) out += ' ';
    const bool safe = !a.empty() && std::all_of(a.begin(), a.end(), [](char c) {
      return ascii_alnum(c) || std::string_view("_-+=/.,:@%^").find(c) != std::string_view::npos;
    });
    const bool control = std::any_of(a.begin(), a.end(), [](char c) {
      const auto u = static_cast<unsigned char>(c);
      return u < 0x20 || u == 0x7F;
    });
    if (safe) {
      out += a;
    } else if (!control && to_utf8(a) == a) {
      out += '\'';
      for (const char c : a) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
      out += '\'';
    } else {
      // Every byte that is not printable ASCII as \xNN: the line stays
      // valid UTF-8 and bash reads back the same bytes.
      out += "$'";
      for (const char c : a) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') {
          out += '\\';
          out += c;
        } else if (u < 0x20 || u >= 0x7F) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", u);
          out += hex;
        } else {
          out += c;
        }
      }
      out += '\'';
    }
  }
  return out;
}

std::vector<std::size_t> written_columns(const Schema &schema) {
  std::vector<std::size_t> out;
  std::copy_if(schema.order().begin(), schema.order().end(), std::back_inserter(out),
               [&](std::size_t c) { return !schema[c].internal && !schema[c].omitted; });
  return out;
}

std::vector<Attribute> column_attributes(const ColumnInfo &column, const std::string &name,
                                         const char *temperature_scale, bool coordinate) {
  std::vector<Attribute> out;
  out.push_back(
      text_attribute("long_name", column.long_name.empty() ? column.name : column.long_name));
  if (!column.standard_name.empty())
    out.push_back(text_attribute("standard_name", column.standard_name));
  if (!column.cf_unit.empty()) out.push_back(text_attribute("units", column.cf_unit));
  if (name != column.name) out.push_back(text_attribute("original_name", column.name));
  if (column.input && !column.unit.empty() && column.unit != column.cf_unit)
    out.push_back(text_attribute("original_units", column.unit));
  if (column.temperature_scale || column.role == Role::temperature)
    out.push_back(text_attribute("temperature_scale", temperature_scale));
  if (!column.comment.empty()) out.push_back(text_attribute("comment", column.comment));
  if (coordinate) {
    out.push_back(text_attribute("axis", "Z"));
    out.push_back(text_attribute("positive", "down"));
  }
  return out;
}

CfPlan cf_plan(const Schema &schema, const std::vector<std::size_t> &written, const Header &header,
               const CastInfo &info, const Settings &settings, const std::string &history) {
  CfPlan plan;
  Inputs inputs;
  // Whatever of the inputs the file has: a file of pressure and oxygen
  // still has its pressure coordinate.
  const bool found = !find_inputs(header, settings, inputs, true);
  const char *scale = scale_name(found ? inputs.units.scale : Scale::ipts68);
  // The columns as written; a run with no stage that reads the inputs (a
  // process that only copies) still says what the inputs are.
  std::vector<ColumnInfo> columns;
  for (const std::size_t c : written) {
    ColumnInfo column = schema[c];
    if (found && column.input && c < header.columns.size()) {
      if (column.cf_unit.empty()) column.cf_unit = input_cf_unit(header, inputs, c);
      const Role role = input_role(inputs, c);
      if (column.role == Role::data && role != Role::data) {
        column.role = role;
        if (column.standard_name.empty()) column.standard_name = standard_name(role);
      }
    }
    columns.push_back(std::move(column));
  }
  std::size_t coordinate = no_column;
  for (const Role role : {Role::bin_centre, Role::pressure}) {
    const auto c = std::find_if(columns.begin(), columns.end(),
                                [&](const ColumnInfo &i) { return i.role == role; });
    if (coordinate == no_column && c != columns.end())
      coordinate = written[static_cast<std::size_t>(c - columns.begin())];
  }

  std::vector<std::string> names(written.size());
  std::transform(written.begin(), written.end(), names.begin(),
                 [&](std::size_t c) { return cf_name(schema[c].name); });
  auto has = [&](const char *n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  // A latitude or longitude column is the position itself, scan by scan.
  const std::optional<double> &given = settings.get<DeriveSettings>().latitude;
  const std::optional<double> lat = given ? given : info.latitude;
  const bool latitude = lat.has_value() && !has("latitude");
  const bool longitude = info.longitude.has_value() && !has("longitude");
  const std::optional<double> start = iso_seconds(info.start_time);
  const bool time = start.has_value();

  std::set<std::string> used;
  if (latitude) used.insert("latitude");
  if (longitude) used.insert("longitude");
  if (time) used.insert("time");
  if (!info.name.empty()) used.insert("profile_name");
  std::vector<std::string> scalars(used.begin(), used.end());  // sorted, as xarray lists them
  std::string coordinates;
  for (const std::string &s : scalars) coordinates += (coordinates.empty() ? "" : " ") + s;

  for (std::size_t k = 0; k < written.size(); ++k) {
    std::string name = names[k];
    for (int n = 2; !used.insert(name).second; ++n) name = names[k] + "_" + std::to_string(n);
    const std::size_t c = written[k];
    const ColumnInfo &column = columns[k];
    CfVariable v;
    v.name = name;
    v.column = c;
    v.coordinate = c == coordinate;
    v.type = column.role == Role::count ? CfVariable::Type::integer : CfVariable::Type::number;
    // The bin centres are never missing; any other number may be.
    v.fill = v.type == CfVariable::Type::number && column.role != Role::bin_centre;
    v.attributes = column_attributes(column, name, scale, v.coordinate);
    if (!v.coordinate) v.coordinates = coordinates;
    if (v.coordinate) plan.dimension = name;
    plan.variables.push_back(std::move(v));
  }
  if (plan.dimension.empty()) plan.dimension = "obs";

  auto scalar = [&](const char *name, double value, std::vector<Attribute> attributes) {
    CfVariable v;
    v.name = name;
    v.coordinate = true;
    v.value = value;
    v.attributes = std::move(attributes);
    plan.variables.push_back(std::move(v));
  };
  if (latitude)
    scalar("latitude", lat.value_or(0.0),
           {text_attribute("long_name", "latitude"), text_attribute("standard_name", "latitude"),
            text_attribute("units", "degrees_north"), text_attribute("axis", "Y")});
  if (longitude)
    scalar("longitude", info.longitude.value_or(0.0),
           {text_attribute("long_name", "longitude"), text_attribute("standard_name", "longitude"),
            text_attribute("units", "degrees_east"), text_attribute("axis", "X")});
  if (time)
    scalar("time", start.value_or(0.0),
           {text_attribute("long_name", "start time of the cast"),
            text_attribute("standard_name", "time"), text_attribute("units", cf_time_units),
            text_attribute("calendar", "standard"), text_attribute("axis", "T")});
  if (!info.name.empty()) {
    CfVariable v;
    v.name = "profile_name";
    v.type = CfVariable::Type::text;
    v.coordinate = true;
    v.text = info.name;
    v.attributes = {text_attribute("long_name", "the cast's file"),
                    text_attribute("cf_role", "profile_id")};
    plan.variables.push_back(std::move(v));
  }

  plan.globals.push_back(text_attribute("Conventions", "CF-1.8"));
  plan.globals.push_back(text_attribute("featureType", "profile"));
  if (!info.instrument.empty())
    plan.globals.push_back(text_attribute("instrument", info.instrument));
  if (!info.instrument_file.empty())
    plan.globals.push_back(text_attribute("instrument_file", info.instrument_file));
  if (!info.name.empty()) plan.globals.push_back(text_attribute("source_file", info.name));
  if (const double width = settings.get<BinSettings>().width; width > 0.0)
    plan.globals.push_back(number_attribute("bin_width", width));
  std::string lines;
  for (const std::string &line : info.history) lines += line + "\n";
  lines += history;
  if (!lines.empty() && lines.back() == '\n') lines.pop_back();
  if (!lines.empty()) plan.globals.push_back(text_attribute("history", lines));
  return plan;
}

}  // namespace seawater::cast
