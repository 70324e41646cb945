/*
 * Plans how a cast is laid out as a NetCDF file under the CF conventions: variables, dimension,
 * attributes, position, time and history. cast_info gathers what the header says of the cast,
 * written_columns picks the columns, and cf_plan joins these with the settings into a CfPlan
 * without writing any file. Whatever the cast lacks does not stop the plan: it is reported in
 * plan.missing and plan.notes, and feature_note words a message from such a list. Names go through
 * cf_name and then free_name with one shared set, so the order in which they are claimed decides
 * which keeps its plain form.
 */
#include "cf.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <set>

#include "clock.hpp"
#include "read/roles.hpp"
#include "steps/bins.hpp"
#include "steps/derived.hpp"
#include "text.hpp"
#include "vocabulary.hpp"

namespace seawater::cast {

namespace {

// The ranges are written out so that the answer does not depend on the locale and a negative char
// is simply false.
bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long days_from_civil(long y, long m, long d) {
  // January and February count as months 10 and 11 of the year before, which puts the leap day at
  // the end of the counted year.
  y -= m <= 2;
  // The 399 makes the division round down for negative years too, so yoe stays within 0 to 399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // The day within a year that starts on 1 March: 1 March gives 2 / 5 + 1 - 1 = 0 and 1 April
  // gives 155 / 5 + 1 - 1 = 31.
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days. For 1970-01-01 y is 1969, era 4, yoe 369, doy 306 and doe 135080,
  // so 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// Takes exactly n ASCII digits, with no sign or blank, and writes value only on success. The
// length test comes first so that the scan stays inside the text.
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
  // On success body is a view into line and lasts only as long as that line, while key is a
  // lower-case copy. On false body may already have changed and key keeps its former value, so
  // neither may be used.
  const std::string_view t = trim(line);
  if (t.empty() || t[0] != '#') return false;
  body = trim(t.substr(1));
  const std::size_t eq = body.find('=');
  if (eq == std::string_view::npos) return false;
  key = lower_trimmed(body.substr(0, eq));
  return true;
}

}  // namespace

namespace {

Refusal longitude(Settings &s, std::string_view text, int /*choice*/) {
  double v = 0.0;
  if (auto bad = read_number(text, v)) return bad;
  // The condition is a negated range because comparisons with NaN are false: this way NaN is
  // refused too. The setting is stored only after the test.
  if (!(v >= -180.0 && v <= 180.0)) return std::string(text) + " is outside [-180, 180]";
  s.get<NetcdfSettings>().longitude = v;
  return std::nullopt;
}

}  // namespace

const std::vector<Option> &netcdf_options() {
  static const std::vector<Option> options{
      {"longitude",
       "DEG",
       "longitude in degrees east, the NetCDF file's position; overrides a .cnv header",
       Kind::number,
       kCasts,
       {},
       longitude}};
  return options;
}

// Goes through the header lines twice. The names of the modules must all be known before lines are
// chosen, or a parameter that stands above its module's _date line would be lost. The second pass
// keeps the lines in file order.
CastInfo cast_info(const Header &header, std::string_view path, std::time_t now) {
  CastInfo info;
  // Without a slash rfind gives npos, and npos + 1 is 0, so the whole path is the name. For
  // standard input the name stays empty, and cf_plan then writes neither profile_name nor
  // source_file.
  if (path != "-" && path != "<stdin>") info.name = to_utf8(path.substr(path.rfind('/') + 1));
  // The vendor's modules each write "# MODULE_date = ..." and their
  // parameters as "# MODULE_... = ...": those lines are the history.
  std::set<std::string> modules;
  std::string key;
  std::string_view body;
  for (const std::string &line : header.lines) {
    if (!processing_key(line, key, body)) continue;
    const std::size_t under = key.find('_');
    // The rest from the first underscore must be exactly "_date": "binavg_date" adds binavg, while
    // "start_time" adds nothing.
    if (under != std::string::npos && key.substr(under) == "_date")
      modules.insert(key.substr(0, under));
  }
  for (const std::string &line : header.lines) {
    const std::string_view t = trim(line);
    if (processing_key(line, key, body)) {
      const std::size_t under = key.find('_');
      // The part before the first underscore must be a known module. "span 0" has no underscore,
      // and "bad_flag" would need a module called bad, so such header lines stay out of the
      // history.
      if (under != std::string::npos && modules.count(key.substr(0, under)) > 0)
        info.history.push_back(to_utf8(body));
    } else if (starts_with(t, "* ") || starts_with(t, "*\t")) {
      const std::string_view b = trim(t.substr(1));
      // "* Sea-Bird SBE 9 Data File:" and "* FileName = C:\...\STA0860.dat".
      const std::size_t data_file = b.find("Data File:");
      // Only the first such line counts. The words before "Data File:" are joined again with
      // single blanks, which gives "Sea-Bird SBE 9" for the example above.
      if (info.instrument.empty() && starts_with(b, "Sea-Bird") && data_file != std::string::npos) {
        std::vector<std::string_view> words;
        split_blank(b.substr(0, data_file), words);
        for (const std::string_view w : words)
          info.instrument += (info.instrument.empty() ? "" : " ") + std::string(w);
        info.instrument = to_utf8(info.instrument);
      }
      const std::size_t eq = b.find('=');
      // The first FileName line wins, and its value is kept whole, folders included.
      if (info.instrument_file.empty() && eq != std::string_view::npos &&
          lower_trimmed(b.substr(0, eq)) == "filename")
        info.instrument_file = to_utf8(trim(b.substr(eq + 1)));
    }
  }
  // A reader that does a module's work (a .hex: Data Conversion) adds its.
  if (const auto &m = header.module) {
    const auto lines =
        module_lines(m->name, m->parameters, std::string(path), now, m->date_note, m->also_read);
    // Added after the lines found in the file, because this step ran after those the header
    // records.
    info.history.insert(info.history.end(), lines.begin(), lines.end());
  }
  if (header.latitude) info.latitude = header.latitude->value;
  if (header.longitude) info.longitude = header.longitude->value;
  info.start_time = header.start_time;
  info.start_time_source = header.start_time_source;
  return info;
}

// Only the start of the source is compared, after lower-casing, so text after the clock's name
// does no harm. An empty source gives false, and cf_plan then writes no time.
bool cast_clock(std::string_view source) {
  const std::string s = lower_trimmed(source);
  const std::initializer_list<const char *> clocks = {"instrument's time stamp", "nmea time",
                                                      "system utc"};
  return std::any_of(clocks.begin(), clocks.end(),
                     [&](const char *clock) { return starts_with(s, clock); });
}

// Accepts only the form "2020-01-31T12:00:00", without fractions or a zone. The size is tested
// before the fixed positions are indexed.
std::optional<double> iso_seconds(std::string_view text) {
  long y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || !digits(text, 0, 4, y) || !digits(text, 5, 2, mo) ||
      !digits(text, 8, 2, d) || !digits(text, 11, 2, h) || !digits(text, 14, 2, mi) ||
      !digits(text, 17, 2, s))
    return std::nullopt;
  // February has 29 days here, and the leap test below refuses the 29th in other years. The month
  // is checked before it serves as an index.
  static constexpr int month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo < 1 || mo > 12 || d < 1 || d > month_days[mo - 1] || (mo == 2 && d == 29 && !leap) ||
      h > 23 || mi > 59 || s > 59)
    return std::nullopt;
  // Seconds since 1970-01-01T00:00:00, without leap seconds: 1970-01-02T00:00:01 gives ((1 * 24 +
  // 0) * 60 + 0) * 60 + 1 = 86401.
  return static_cast<double>(((days_from_civil(y, mo, d) * 24 + h) * 60 + mi) * 60 + s);
}

// Replaces what is not an ASCII letter, digit or underscore, so "c0S/m" becomes "c0S_m". Two
// different names can end up alike, and cf_plan therefore passes the results through free_name.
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
  // The result must start with a letter: a leading digit or underscore gets "var_" in front, so
  // "2nd" becomes "var_2nd".
  if (!std::isalpha(static_cast<unsigned char>(out[0]))) out.insert(0, "var_");
  return out;
}

// Writes each argument in one of three forms, the plainest that a shell reads back as the same
// argument: bare, in single quotes, or in bash's $'...' form.
std::string command_line(const std::vector<std::string> &args) {
  std::string out;
  for (const std::string &a : args) {
    if (!out.empty()) out += ' ';
    // An empty argument does not count as plain. It falls through to the single quotes and comes
    // out as '', where a bare one would vanish from the line.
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
      // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and
      // opens it again: it's becomes 'it'\''s'.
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
          // Always two digits. Bash reads at most two after \x, so a digit that follows in the
          // argument stays a character of its own.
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

// Without a command line the result is empty, not a lone time stamp.
std::string history_line(const Settings &settings, std::time_t now) {
  return settings.command_line.empty() ? std::string()
                                       : utc_stamp(now) + " " + settings.command_line;
}

std::string text_fields_note(const std::string &column, long count) {
  return "column " + column + ": " + std::to_string(count) +
         (count == 1 ? " field is" : " fields are") +
         " not a number: missing (_FillValue) in the NetCDF file";
}

// Returns indexes into the schema, not columns. cf_plan keeps its lists parallel to this one, so
// position k there and written[k] mean the same column.
std::vector<std::size_t> written_columns(const Schema &schema) {
  std::vector<std::size_t> out;
  std::copy_if(schema.order().begin(), schema.order().end(), std::back_inserter(out),
               [&](std::size_t c) { return !schema[c].internal && !schema[c].omitted; });
  return out;
}

// Looks at n values that lie stride apart. Equal neighbours clear both flags and any NaN gives
// false, while no value, or a single one that is not NaN, counts as monotonic.
bool strictly_monotonic(const double *values, std::size_t n, std::size_t stride) {
  bool up = true, down = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isnan(values[i * stride])) return false;
    if (i > 0) {
      const double step = values[i * stride] - values[(i - 1) * stride];
      up = up && step > 0.0;
      down = down && step < 0.0;
    }
  }
  return up || down;
}

std::vector<Attribute> profile_attributes(std::string_view name, bool feature) {
  if (name == "latitude")
    return {text_attribute("long_name", "latitude"), text_attribute("standard_name", "latitude"),
            text_attribute("units", "degrees_north"), text_attribute("axis", "Y")};
  if (name == "longitude")
    return {text_attribute("long_name", "longitude"), text_attribute("standard_name", "longitude"),
            text_attribute("units", "degrees_east"), text_attribute("axis", "X")};
  // The units and calendar last, where xarray's encoding of times puts them.
  if (name == "time")
    return {text_attribute("long_name", "start time of the cast"),
            text_attribute("standard_name", "time"), text_attribute("axis", "T"),
            text_attribute("units", cf_time_units), text_attribute("calendar", "standard")};
  // Any name other than the three above is described as the profile's name. cf_role goes with the
  // featureType attribute, so it is written only when the file is marked as profiles.
  std::vector<Attribute> out{text_attribute("long_name", "the cast's file")};
  if (feature) out.push_back(text_attribute("cf_role", "profile_id"));
  return out;
}

namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string> &items, const char *last) {
  std::string out;
  // The test for the first item precedes the one for the last, so a single item gets no joiner.
  // With " or " as last, three items give "latitude, longitude or time".
  for (std::size_t i = 0; i < items.size(); ++i)
    out += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
  return out;
}

}  // namespace

std::string feature_note(const std::vector<std::string> &missing, bool cruise, Face face) {
  // The hint tells how to give a position, so it is left out when only the time is missing. The
  // missing list must not be empty, because the sentence names its items.
  const bool position =
      std::any_of(missing.begin(), missing.end(), [](const std::string &m) { return m != "time"; });
  // Python's cast takes its position from the Dataset's attributes.
  const char *give = face == Face::python ? " (set the Dataset's latitude and longitude attributes)"
                                          : " (give --latitude and --longitude)";
  const std::string hint = position ? give : "";
  const std::string lacking = listed(missing, " or ");
  if (cruise)
    return "its profile has no " + lacking +
           ": the NetCDF file is not marked as CF profiles (featureType), which need each cast's "
           "latitude, longitude and time" +
           hint;
  return "no " + lacking +
         ": the NetCDF file is not marked as a CF profile (featureType), which needs the cast's "
         "latitude, longitude and time" +
         hint;
}

std::string free_name(const std::string &name, std::set<std::string> &used) {
  std::string out = name;
  // Each try is also the claim: a name that goes in is taken for later calls. Names that differ
  // only in case count as alike. The number is added to the original name, so a second "obs"
  // becomes "obs_2" and a third "obs_3".
  for (int n = 2; !used.insert(lower(out)).second; ++n) out = name + "_" + std::to_string(n);
  return out;
}

namespace {

// The attributes of a written column, named `name` in the file (the
// vertical coordinate gets axis and positive; the Sea-Bird flag its
// meaning, CF's flag_values and flag_meanings).
std::vector<Attribute> column_attributes(const ColumnInfo &column, const std::string &name,
                                         const char *temperature_scale, bool vertical,
                                         bool seabird) {
  // Role::flag alone is not enough: the meaning written below holds only for columns under the
  // vendor's short names.
  const bool flag = seabird && column.role == Role::flag;
  std::vector<Attribute> out;
  // The vendor's name line of the flag is "flag: flag" or "flag:  0.000e+00".
  out.push_back(text_attribute("long_name", flag                       ? "scan flag"
                                            : column.long_name.empty() ? column.name
                                                                       : column.long_name));
  if (!column.standard_name.empty())
    out.push_back(text_attribute("standard_name", column.standard_name));
  if (!column.cf_unit.empty()) out.push_back(text_attribute("units", column.cf_unit));
  if (name != column.name) out.push_back(text_attribute("original_name", column.name));
  // A unit with no CF spelling differs from the empty cf_unit, so its text is still kept here
  // although no units attribute is written.
  if (column.input && !column.unit.empty() && column.unit != column.cf_unit)
    out.push_back(text_attribute("original_units", column.unit));
  // One scale serves the whole plan, so each temperature column of a file gets the same text.
  if (column.temperature_scale || column.role == Role::temperature)
    out.push_back(text_attribute("temperature_scale", temperature_scale));
  if (flag) {
    // The vendor's modules mark a rejected scan with the bad value, which
    // is missing here.
    out.push_back(number_attribute("flag_values", 0.0));
    out.push_back(text_attribute("flag_meanings", "not_flagged"));
    out.push_back(text_attribute("comment",
                                 "0: no processing module rejected the scan; a scan one rejected "
                                 "(the vendor's bad value, as Loop Edit marks it) is missing"));
  } else if (!column.comment.empty()) {
    out.push_back(text_attribute("comment", column.comment));
  }
  if (vertical) {
    out.push_back(text_attribute("axis", "Z"));
    out.push_back(text_attribute("positive", "down"));
  }
  return out;
}

// Why the start time is not the file's time; empty when it is.
std::string time_note(const CastInfo &info) {
  if (info.start_time.empty()) return "";
  const std::string shown = "the header's start time " + printable(info.start_time, 80);
  // Uses the same two tests as cf_plan's start time, in the same order. A header with a start time
  // thus gets a note exactly when that time is not used, and one without a start time gets none.
  if (!cast_clock(info.start_time_source))
    return shown +
           (info.start_time_source.empty()
                ? " does not say whose clock it is (the instrument's or NMEA)"
                : " is marked \"" + printable(info.start_time_source, 80) +
                      "\", not the instrument's or NMEA clock") +
           ": no time in the NetCDF file";
  if (!iso_seconds(info.start_time))
    return shown + " is not a date and time: no time in the NetCDF file";
  return "";
}

}  // namespace

// The order of the steps matters. Columns are completed first because the vertical coordinate is
// found by role, and all names are claimed before any variable is built because the coordinates
// text lists them.
CfPlan cf_plan(const Schema &schema, const std::vector<std::size_t> &written, const Header &header,
               const CastInfo &info, const Settings &settings, const std::string &history,
               bool centres_one_way) {
  CfPlan plan;
  Inputs inputs;
  // Whatever of the inputs the file has: a file of pressure and oxygen
  // still has its pressure coordinate.
  const bool found = !find_inputs(header, settings, inputs, true);
  const char *scale = scale_name(found ? inputs.units.scale : Scale::ipts68);
  // The columns as written; a run with no stage that reads the inputs (a
  // process that only copies) still says what the inputs are.
  std::vector<ColumnInfo> columns;
  std::vector<std::string> unknown;  // units left out
  for (const std::size_t c : written) {
    ColumnInfo column = schema[c];
    // c is an index into the schema, which can have more columns than the header, so the bound is
    // tested before c is used with the header. What the schema already says wins: only an empty
    // unit, an empty standard name or Role::data is filled in.
    if (found && column.input && c < header.columns.size()) {
      if (column.cf_unit.empty()) column.cf_unit = input_cf_unit(header, inputs, c);
      const Role role = input_role(inputs, c);
      if (column.role == Role::data && role != Role::data) {
        column.role = role;
        if (column.standard_name.empty()) column.standard_name = standard_name(role);
      }
    }
    // Tested after the unit has been looked up above, so only units that still have no CF spelling
    // are noted.
    if (column.input && !column.unit.empty() && column.cf_unit.empty())
      unknown.push_back(column.name + " [" + column.unit + "]");
    columns.push_back(std::move(column));
  }
  if (!unknown.empty())
    plan.notes.push_back("units that UDUNITS does not know, left out of the NetCDF file: " +
                         listed(unknown, ", "));
  // The vertical coordinate: the bin centre, else the pressure.
  std::size_t vertical = no_column;
  // The order of the roles is the preference. Once a bin centre is found, the test on no_column
  // keeps a pressure from replacing it; among several columns of one role the first is taken.
  for (const Role role : {Role::bin_centre, Role::pressure}) {
    const auto c = std::find_if(columns.begin(), columns.end(),
                                [&](const ColumnInfo &i) { return i.role == role; });
    if (vertical == no_column && c != columns.end())
      vertical = static_cast<std::size_t>(c - columns.begin());
  }
  // CF wants the values of a dimension's own coordinate variable strictly monotonic. Bin centres
  // that turn back therefore serve as an ordinary coordinate along "obs".
  const bool along_centres =
      vertical != no_column && columns[vertical].role == Role::bin_centre && centres_one_way;

  std::vector<std::string> names(written.size());
  std::transform(written.begin(), written.end(), names.begin(),
                 [&](std::size_t c) { return cf_name(schema[c].name); });
  // The profile's position (a latitude or longitude column, scan by scan,
  // is data beside it, renamed: an SBE 911plus's NMEA columns).
  const std::optional<double> &given_lat = settings.get<DeriveSettings>().latitude;
  const std::optional<double> &given_lon = settings.get<NetcdfSettings>().longitude;
  // Each falls back by itself, so a latitude from the settings can go with the header's longitude.
  const std::optional<double> lat = given_lat ? given_lat : info.latitude;
  const std::optional<double> lon = given_lon ? given_lon : info.longitude;
  const bool latitude = lat.has_value();
  const bool longitude = lon.has_value();
  const std::optional<double> start =
      cast_clock(info.start_time_source) ? iso_seconds(info.start_time) : std::nullopt;
  const bool time = start.has_value();
  if (const std::string why = time_note(info); !why.empty()) plan.notes.push_back(why);
  if (!latitude) plan.missing.emplace_back("latitude");
  if (!longitude) plan.missing.emplace_back("longitude");
  if (!time) plan.missing.emplace_back("time");
  const bool feature = plan.missing.empty();

  // The scalars claim their names from an empty set, before the columns. They thus keep their
  // plain names, which the code that builds them below writes out literally, and a column called
  // latitude becomes latitude_2.
  std::set<std::string> used;
  std::vector<std::string> scalars;
  for (const auto &[name, present] : {std::pair<const char *, bool>{"latitude", latitude},
                                      {"longitude", longitude},
                                      {"time", time},
                                      {"profile_name", !info.name.empty()}})
    if (present) scalars.push_back(free_name(name, used));
  // In order (which std::transform does not promise): the first of two
  // alike keeps the name.
  std::vector<std::string> variable_names;
  variable_names.reserve(names.size());
  // cppcheck-suppress useStlAlgorithm
  for (const std::string &n : names) variable_names.push_back(free_name(n, used));
  if (vertical != no_column) plan.vertical = variable_names[vertical];
  // A dimension that shares its name with a variable makes that variable its coordinate. "obs" is
  // claimed after the columns, so a column of that name keeps it and the dimension becomes obs_2.
  plan.dimension = along_centres ? plan.vertical : free_name("obs", used);
  // Sorted, as xarray lists them; the vertical coordinate among them where
  // the rows are a sequence.
  std::vector<std::string> listed_coordinates = scalars;
  // Along bin centres the vertical variable is left out, since readers find it through the
  // dimension's name. Otherwise the text may read "latitude longitude prDM profile_name time".
  if (vertical != no_column && !along_centres) listed_coordinates.push_back(plan.vertical);
  std::sort(listed_coordinates.begin(), listed_coordinates.end());
  std::string coordinates;
  for (const std::string &s : listed_coordinates)
    coordinates += (coordinates.empty() ? "" : " ") + s;

  // The flag column is the vendor's where the columns are its short names.
  const bool seabird = header.traits.short_names;
  for (std::size_t k = 0; k < written.size(); ++k) {
    const ColumnInfo &column = columns[k];
    CfVariable v;
    v.name = variable_names[k];
    v.column = written[k];
    v.coordinate = k == vertical;
    v.type = column.role == Role::count ? CfVariable::Type::integer : CfVariable::Type::number;
    // The bin centres are never missing; any other number may be.
    v.fill = v.type == CfVariable::Type::number && column.role != Role::bin_centre;
    v.attributes = column_attributes(column, v.name, scale, v.coordinate, seabird);
    // A coordinate does not refer to the others. Only data variables carry the list.
    if (!v.coordinate) v.coordinates = coordinates;
    plan.variables.push_back(std::move(v));
  }

  auto scalar = [&](const char *name, double value) {
    CfVariable v;
    v.name = name;
    v.coordinate = true;
    v.value = value;
    v.attributes = profile_attributes(name, feature);
    plan.variables.push_back(std::move(v));
  };
  // The fallback 0.0 is never used, as each call is guarded by the test that the value is there.
  // The same holds for the two below.
  if (latitude) scalar("latitude", lat.value_or(0.0));
  if (longitude) scalar("longitude", lon.value_or(0.0));
  if (time) scalar("time", start.value_or(0.0));
  if (!info.name.empty()) {
    CfVariable v;
    v.name = "profile_name";
    v.type = CfVariable::Type::text;
    v.coordinate = true;
    v.text = info.name;
    v.attributes = profile_attributes(v.name, feature);
    plan.variables.push_back(std::move(v));
  }

  plan.globals.push_back(text_attribute("Conventions", "CF-1.8"));
  if (feature) plan.globals.push_back(text_attribute("featureType", "profile"));
  if (!info.instrument.empty())
    plan.globals.push_back(text_attribute("instrument", info.instrument));
  if (!info.instrument_file.empty())
    plan.globals.push_back(text_attribute("instrument_file", info.instrument_file));
  if (!info.name.empty()) plan.globals.push_back(text_attribute("source_file", info.name));
  // A width that is not positive leaves the attribute out.
  if (const double width = settings.get<BinSettings>().width; width > 0.0)
    plan.globals.push_back(number_attribute("bin_width", width));
  // The lines from the file come first and this run's line last. With no line for this run the
  // text would end in a newline, which is removed, and with no lines at all the attribute is left
  // out.
  std::string lines;
  for (const std::string &line : info.history) lines += line + "\n";
  lines += history;
  if (!lines.empty() && lines.back() == '\n') lines.pop_back();
  if (!lines.empty()) plan.globals.push_back(text_attribute("history", lines));
  return plan;
}

}  // namespace seawater::cast
