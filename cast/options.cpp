#include "options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "numbers.hpp"
#include "read/source.hpp"
#include "text.hpp"
#include "write/writer.hpp"

namespace seawater::cast {

namespace {

using Refusal = std::optional<std::string>;

// A number read by the rules of a file's numbers.
Refusal number(std::string_view text, double &value) { return parse_number(text, value); }

Refusal integer(std::string_view text, long lo, long hi, long &value) {
  const std::string_view t = trim(text);
  long v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || r.ec != std::errc{} || r.ptr != t.data() + t.size())
    return "\"" + printable(text) + "\" is not a whole number";
  if (v < lo || v > hi)
    return std::string(text) + " is outside [" + std::to_string(lo) + ", " + std::to_string(hi) +
           "]";
  value = v;
  return std::nullopt;
}

Refusal latitude(Settings &s, std::string_view text, int /*choice*/) {
  double v = 0.0;
  if (auto bad = number(text, v)) return bad;
  if (!valid_latitude(v)) return std::string(text) + " is outside [-90, 90]";
  s.latitude = v;
  return std::nullopt;
}

Refusal bad_value(Settings &s, std::string_view text, int /*choice*/) {
  double v = 0.0;
  if (auto bad = number(text, v)) return bad;
  s.bad_value = v;
  return std::nullopt;
}

Refusal reference_pressure(Settings &s, std::string_view text, int /*choice*/) {
  double v = 0.0;
  if (auto bad = number(text, v)) return bad;
  if (!std::isfinite(v)) return std::string(text) + " is not a finite pressure";
  s.reference_pressure = v;
  return std::nullopt;
}

Refusal bin(Settings &s, std::string_view text, int /*choice*/) {
  double v = 0.0;
  if (auto bad = number(text, v)) return bad;
  if (!(v > 0.0 && std::isfinite(v))) return std::string(text) + " is not a positive width in dbar";
  s.bin_width = v;
  return std::nullopt;
}

Refusal min_samples(Settings &s, std::string_view text, int /*choice*/) {
  long v = 0;
  if (auto bad = integer(text, 1, std::numeric_limits<long>::max(), v)) return bad;
  s.min_samples = v;
  return std::nullopt;
}

Refusal precision(Settings &s, std::string_view text, int /*choice*/) {
  long v = 0;
  if (auto bad = integer(text, 1, 17, v)) return bad;
  s.precision = static_cast<int>(v);
  return std::nullopt;
}

Refusal sensor(Settings &s, std::string_view text, int /*choice*/) {
  long v = 0;
  if (auto bad = integer(text, 1, 2, v)) return bad;
  s.sensor = static_cast<int>(v);
  return std::nullopt;
}

Refusal jobs(Settings &s, std::string_view text, int /*choice*/) {
  long v = 0;
  if (auto bad = integer(text, 1, 4096, v)) return bad;
  s.jobs = static_cast<unsigned>(v);
  return std::nullopt;
}

Refusal format(Settings &s, std::string_view text, int /*choice*/) {
  const std::string name = lower_trimmed(text);
  if (find_format(name) == nullptr)
    return "\"" + printable(text) + "\" is not a format; the formats are " + format_names();
  s.format = name;
  return std::nullopt;
}

Refusal conductivity_unit(Settings &s, std::string_view /*text*/, int choice) {
  s.conductivity_unit = static_cast<ConductivityUnit>(choice);
  s.csv_units_given = true;
  return std::nullopt;
}

Refusal temperature_scale(Settings &s, std::string_view /*text*/, int choice) {
  s.temperature_scale = static_cast<Scale>(choice);
  s.csv_units_given = true;
  return std::nullopt;
}

Refusal cast_part(Settings &s, std::string_view /*text*/, int choice) {
  s.cast = static_cast<Part>(choice);
  return std::nullopt;
}

Refusal output(Settings &s, std::string_view text, int /*choice*/) {
  if (text.empty()) return std::string("an empty file name");
  s.output = text;
  return std::nullopt;
}

Refusal output_dir(Settings &s, std::string_view text, int /*choice*/) {
  if (text.empty()) return std::string("an empty directory name");
  s.output_dir = text;
  return std::nullopt;
}

Refusal output_format_name(Settings &s, std::string_view /*text*/, int choice) {
  s.output_format = output_formats()[static_cast<std::size_t>(choice)].name;
  return std::nullopt;
}

// Every output format, by name, for --output-format.
std::vector<Choice> output_format_choices() {
  std::vector<Choice> out;
  const auto &all = output_formats();
  for (std::size_t i = 0; i < all.size(); ++i)
    out.push_back({all[i].name, static_cast<int>(i), true});
  return out;
}

Refusal list(Settings &s, std::string_view /*text*/, int /*choice*/) {
  s.list = true;
  return std::nullopt;
}

Refusal include_flagged(Settings &s, std::string_view /*text*/, int /*choice*/) {
  s.include_flagged = true;
  return std::nullopt;
}

Refusal derive(Settings &s, std::string_view /*text*/, int /*choice*/) {
  s.derive_asked = true;
  return std::nullopt;
}

constexpr int value(ConductivityUnit u) { return static_cast<int>(u); }
constexpr int value(Scale s) { return static_cast<int>(s); }
constexpr int value(Part p) { return static_cast<int>(p); }

}  // namespace

const std::vector<Option> &options() {
  // The one table of options; help lists them in this order.
  static const std::vector<Option> table{
      {"output",
       "FILE",
       "write here instead of standard output (a file only when the whole run succeeds); "
       "FILE.nc is NetCDF, and takes several casts as one cruise",
       Kind::text,
       kCasts | kFiles,
       {},
       output,
       'o'},
      {"output-dir",
       "DIR",
       "write each cast to DIR/NAME.csv, or NAME.nc with --output-format netcdf (several "
       "files at once)",
       Kind::text,
       kCasts | kFiles,
       {},
       output_dir},
      {"output-format", "NAME",
       "csv, cnv or netcdf (default: from the --output extension, .nc for netcdf; else csv "
       "for profile, cnv for process)",
       Kind::choice, kCasts | kFiles, output_format_choices(), output_format_name},
      {"jobs",
       "N",
       "casts reduced at once with --output-dir (default: all cores)",
       Kind::integer,
       kCasts | kFiles,
       {},
       jobs},
      {"format",
       "NAME",
       "csv or cnv, instead of telling them apart by content",
       Kind::text,
       kCasts,
       {},
       format},
      {"latitude",
       "DEG",
       "latitude in degrees for every row (for depth and n2); overrides a .cnv header",
       Kind::number,
       kCasts,
       {},
       latitude},
      {"sensor",
       "N",
       ".cnv: 1 for the primary sensor pair, 2 for the secondary",
       Kind::integer,
       kCasts,
       {},
       sensor},
      {"conductivity-unit",
       "UNIT",
       "CSV: unit of the conductivity column, mS/cm (default), S/m or uS/cm",
       Kind::choice,
       kCasts,
       {{"mS/cm", value(ConductivityUnit::mS_cm), true},
        {"S/m", value(ConductivityUnit::S_m), true},
        {"uS/cm", value(ConductivityUnit::uS_cm), true},
        // The CF and UDUNITS spellings, and the micro sign.
        {"mS cm-1", value(ConductivityUnit::mS_cm), false},
        {"S m-1", value(ConductivityUnit::S_m), false},
        {"uS cm-1", value(ConductivityUnit::uS_cm), false},
        {"\xC2\xB5S/cm", value(ConductivityUnit::uS_cm), false},
        {"mmho/cm", value(ConductivityUnit::mS_cm), false}},
       conductivity_unit},
      {"temperature-scale",
       "SCALE",
       "CSV: scale of the temperature column, ipts68 (default) or its90",
       Kind::choice,
       kCasts,
       {{"ipts68", value(Scale::ipts68), true},
        {"its90", value(Scale::its90), true},
        {"IPTS-68", value(Scale::ipts68), false},
        {"ITS-90", value(Scale::its90), false}},
       temperature_scale},
      {"bad-value",
       "V",
       "the value that marks a missing sample (beside nan; .cnv: # bad_flag)",
       Kind::number,
       kCasts,
       {},
       bad_value},
      {"reference-pressure",
       "P",
       "dbar, for the potential temperature and density (default 0; the columns are then "
       "named potential_temperature_P, sigma_P)",
       Kind::number,
       kCasts,
       {},
       reference_pressure},
      {"bin", "W", "average into pressure bins this wide (dbar)", Kind::number, kCasts, {}, bin},
      {"cast",
       "PART",
       "down, up or all samples (default: down with --bin, all without)",
       Kind::choice,
       kCasts,
       {{"down", value(Part::down), true},
        {"up", value(Part::up), true},
        {"all", value(Part::all), true}},
       cast_part},
      {"min-samples",
       "N",
       "with --bin: leave out bins with fewer samples",
       Kind::integer,
       kCasts,
       {},
       min_samples},
      {"precision",
       "N",
       "significant digits (default: the shortest form that reads back exactly; eval: 10)",
       Kind::integer,
       kCasts | kEval,
       {},
       precision},
      {"include-flagged",
       "",
       "use the scans whose flag holds the bad value like the others (the vendor's \"exclude "
       "scans marked bad = no\"; default: left out)",
       Kind::flag,
       kCasts,
       {},
       include_flagged},
      {"derive",
       "",
       "add the columns of seawater profile (process derives nothing unless asked)",
       Kind::flag,
       kProcess,
       {},
       derive},
      {"list",
       "",
       "list the functions with their arguments and units",
       Kind::flag,
       kEval,
       {},
       list},
  };
  return table;
}

std::string keyword(const Option &option) {
  std::string k = option.name;
  std::replace(k.begin(), k.end(), '-', '_');
  return k;
}

std::string choice_list(const Option &option) {
  std::vector<const char *> shown;
  for (const Choice &c : option.choices)
    if (c.shown) shown.push_back(c.name);
  std::string out;
  for (std::size_t i = 0; i < shown.size(); ++i)
    out += std::string(i == 0 ? "" : i + 1 == shown.size() ? " or " : ", ") + shown[i];
  return out;
}

std::optional<OptionError> set_option(Settings &settings, std::string_view name,
                                      std::string_view text) {
  for (const Option &o : options()) {
    if (name != o.name && name != keyword(o)) continue;
    int choice = 0;
    if (o.kind == Kind::choice) {
      const auto found = std::find_if(o.choices.begin(), o.choices.end(),
                                      [&](const Choice &c) { return text == c.name; });
      if (found == o.choices.end())
        return OptionError{o.name, "\"" + printable(text) + "\" is not " + choice_list(o)};
      choice = found->value;
    }
    if (auto bad = o.apply(settings, text, choice)) return OptionError{o.name, *bad};
    return std::nullopt;
  }
  return OptionError{std::string(name), "no such option"};
}

std::optional<OptionError> check_settings(const Settings &settings) {
  if (settings.min_samples && settings.bin_width == 0.0)
    return OptionError{"min-samples", "needs a bin width (--bin): only bins count samples"};
  if (!settings.output.empty() && !settings.output_dir.empty())
    return OptionError{"", "--output and --output-dir: use one"};
  const OutputFormat &format = output_format_of(settings);
  const char *option = settings.output_format.empty() ? "output" : "output-format";
  if (format.make == nullptr)
    return OptionError{option, std::string("this seawater was built without the ") + format.name +
                                   " format (it needs libnetcdf-dev at build time)"};
  if (format.needs_path && settings.output.empty() && settings.output_dir.empty())
    return OptionError{option, std::string(format.name) +
                                   " cannot go to standard output: give --output FILE or "
                                   "--output-dir DIR"};
  return std::nullopt;
}

}  // namespace seawater::cast
