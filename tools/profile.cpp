#include "profile.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <string_view>
#include <vector>

#include "csv.hpp"
#include "formulas.hpp"
#include "numbers.hpp"

namespace seawater::tool {

namespace {

struct Sample {
  double S, T, P, latitude;
};

struct OutputColumn {
  const char *name;
  const char *unit;
  const char *source;
  double (*compute)(const Sample &);
};

// Appended in this order; salinity only when computed from conductivity,
// depth only when a latitude is known.
constexpr OutputColumn kSalinity{"salinity", "practical salinity", "salinity(C, T, P)",
                                 [](const Sample &s) { return s.S; }};
constexpr std::array<OutputColumn, 8> kProperties{{
    {"density", "kg/m^3", "density(S, T, P)",
     [](const Sample &s) { return seawater::density(s.S, s.T, s.P); }},
    {"sigma", "kg/m^3", "densitySigma(S, T, P)",
     [](const Sample &s) { return seawater::densitySigma(s.S, s.T, s.P); }},
    {"specific_volume_anomaly", "m^3/kg", "volumeAnomaly(S, T, P)",
     [](const Sample &s) { return seawater::volumeAnomaly(s.S, s.T, s.P); }},
    {"sound_speed", "m/s", "soundVelocity(S, T, P)",
     [](const Sample &s) { return seawater::soundVelocity(s.S, s.T, s.P); }},
    {"freezing_point", "degC", "fusionTemperature(S, P)",
     [](const Sample &s) { return seawater::fusionTemperature(s.S, s.P); }},
    {"specific_heat", "J/(kg degC)", "specificHeat(S, T, P)",
     [](const Sample &s) { return seawater::specificHeat(s.S, s.T, s.P); }},
    {"adiabatic_gradient", "degC/dbar", "adiabaticTemperatureGradient(S, T, P)",
     [](const Sample &s) { return seawater::adiabaticTemperatureGradient(s.S, s.T, s.P); }},
    {"oxygen_saturation", "umol/kg", "saturationO2(S, T)",
     [](const Sample &s) { return seawater::saturationO2(s.S, s.T); }},
}};
constexpr OutputColumn kDepth{"depth", "m", "depth(P, latitude)",
                              [](const Sample &s) { return seawater::depth(s.P, s.latitude); }};

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::string lower_trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  std::string out(s);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_blank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

struct Layout {
  std::size_t count = 0;
  std::size_t pressure = kNone, temperature = kNone, conductivity = kNone, salinity = kNone,
              latitude = kNone;
};

std::optional<ProfileError> read_header(const std::vector<Field> &fields, long line,
                                        Layout &layout) {
  layout.count = fields.size();
  std::vector<std::string> names;
  names.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    names.push_back(lower_trimmed(fields[i].value));
    std::size_t *slot = nullptr;
    if (names.back() == "pressure") slot = &layout.pressure;
    if (names.back() == "temperature") slot = &layout.temperature;
    if (names.back() == "conductivity") slot = &layout.conductivity;
    if (names.back() == "salinity") slot = &layout.salinity;
    if (names.back() == "latitude") slot = &layout.latitude;
    if (slot == nullptr) continue;
    if (*slot != kNone)
      return ProfileError{line, names.back(),
                          "the column appears twice, as columns " + std::to_string(*slot + 1) +
                              " and " + std::to_string(i + 1)};
    *slot = i;
  }
  const bool both = layout.conductivity != kNone && layout.salinity != kNone;
  if (layout.pressure != kNone && layout.temperature != kNone && !both &&
      (layout.conductivity != kNone || layout.salinity != kNone))
    return std::nullopt;
  std::string found;
  constexpr std::size_t shown = 20;
  for (std::size_t i = 0; i < names.size() && i < shown; ++i)
    found += (i ? ", " : "") + ("\"" + printable(names[i]) + "\"");
  if (names.size() > shown) found += ", ... (" + std::to_string(names.size()) + " columns)";
  std::string message = both ? "both conductivity and salinity given; need exactly one of them"
                             : "header needs the columns pressure, temperature and one of "
                               "conductivity or salinity";
  return ProfileError{line, "", message + "; found: " + (found.empty() ? "nothing" : found)};
}

// Buffered output in fixed memory: rows are formatted straight into the
// buffer, and a line longer than the buffer goes out on its own.
class Writer {
 public:
  explicit Writer(std::FILE *out) : out_(out), buf_(kSize) {}
  void append(std::string_view text) {
    if (text.size() > kSize - used_) {
      flush();
      if (text.size() > kSize) {
        ok_ = ok_ && std::fwrite(text.data(), 1, text.size(), out_) == text.size();
        return;
      }
    }
    std::memcpy(buf_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void append(char c) { append(std::string_view(&c, 1)); }
  void number(double v, int precision) {
    if (kSize - used_ < kNumber) flush();
    char *first = buf_.data() + used_;
    used_ =
        static_cast<std::size_t>(format_number(first, first + kNumber, v, precision) - buf_.data());
  }
  bool flush() {
    if (used_ > 0) ok_ = ok_ && std::fwrite(buf_.data(), 1, used_, out_) == used_;
    used_ = 0;
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  static constexpr std::size_t kSize = std::size_t{1} << 16;
  static constexpr std::size_t kNumber = 64;
  std::FILE *out_;
  std::vector<char> buf_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

}  // namespace

ProfileResult run_profile(std::FILE *in, std::FILE *out, const ProfileOptions &options) {
  ProfileResult result;
  LineReader reader(in);
  Writer writer(out);
  std::vector<Field> fields;
  std::deque<std::string> storage;
  std::string_view line;
  Layout layout;
  bool header_seen = false;
  auto fail = [&](long at, std::string column, std::string message, bool output = false) {
    writer.flush();
    result.error = ProfileError{at, std::move(column), std::move(message), output};
    return result;
  };

  std::vector<const OutputColumn *> columns;
  while (reader.next(line)) {
    const long at = reader.line_number();
    if (at == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (is_blank(line)) continue;
    if (auto bad = split_fields(line, fields, storage)) return fail(at, "", *bad);

    if (!header_seen) {
      header_seen = true;
      if (auto bad = read_header(fields, at, layout))
        return fail(bad->line, bad->column, bad->message);
      if (layout.latitude != kNone && options.latitude)
        return fail(at, "latitude",
                    "the file has a latitude column and --latitude was given; use one");
      result.has_depth = layout.latitude != kNone || options.latitude.has_value();
      if (layout.conductivity != kNone) columns.push_back(&kSalinity);
      std::transform(kProperties.begin(), kProperties.end(), std::back_inserter(columns),
                     [](const OutputColumn &c) { return &c; });
      if (result.has_depth) columns.push_back(&kDepth);
      writer.append(line);
      for (const OutputColumn *c : columns) {
        writer.append(',');
        writer.append(c->name);
      }
      writer.append('\n');
      continue;
    }

    if (fields.size() != layout.count)
      return fail(at, "",
                  std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                      ", the header has " + std::to_string(layout.count));
    auto number = [&](std::size_t index, const char *name, double &value) {
      auto bad = parse_number(fields[index].value, value);
      if (bad) result.error = ProfileError{at, name, *bad};
      return !bad;
    };
    Sample s{0.0, 0.0, 0.0, options.latitude.value_or(0.0)};
    double C = 0.0;
    if (!number(layout.pressure, "pressure", s.P) ||
        !number(layout.temperature, "temperature", s.T) ||
        (layout.salinity != kNone && !number(layout.salinity, "salinity", s.S)) ||
        (layout.conductivity != kNone && !number(layout.conductivity, "conductivity", C)) ||
        (layout.latitude != kNone && !number(layout.latitude, "latitude", s.latitude))) {
      writer.flush();
      return result;
    }
    if (layout.latitude != kNone && !valid_latitude(s.latitude)) {
      std::string text;
      append_number(text, s.latitude, 0);
      return fail(at, "latitude", "latitude " + text + " is outside [-90, 90]");
    }
    if (layout.conductivity != kNone) s.S = seawater::salinity(C, s.T, s.P);

    writer.append(line);
    for (const OutputColumn *c : columns) {
      writer.append(',');
      writer.number(c->compute(s), options.precision);
    }
    writer.append('\n');
    ++result.rows;
    if (!writer.ok()) return fail(0, "", "write error", true);
  }
  if (reader.error()) return fail(reader.line_number(), "", *reader.error());
  if (!header_seen) return fail(0, "", "empty input, expected a header row");
  if (!writer.flush() || std::fflush(out) != 0) return fail(0, "", "write error", true);
  return result;
}

std::string format_error(const std::string &input_name, const ProfileError &error) {
  std::string out = input_name;
  if (error.line > 0) out += ": line " + std::to_string(error.line);
  if (!error.column.empty()) out += (error.line > 0 ? ", column " : ": column ") + error.column;
  return out + ": " + error.message;
}

std::string describe_columns() {
  std::string out;
  auto line = [&](const OutputColumn &c, const char *when) {
    std::string name = c.name;
    name.resize(24, ' ');
    std::string unit = c.unit;
    unit.resize(20, ' ');
    out += "  " + name + unit + c.source + when + "\n";
  };
  line(kSalinity, " (input has conductivity)");
  for (const OutputColumn &c : kProperties) line(c, "");
  line(kDepth, " (latitude known)");
  return out;
}

}  // namespace seawater::tool
