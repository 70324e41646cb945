#include "options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "numbers.hpp"
#include "read/source.hpp"
#include "steps/step_options.hpp"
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

Refusal longitude(Settings &s, std::string_view text, int /*choice*/) {
  double v = 0.0;
  if (auto bad = number(text, v)) return bad;
  if (!(v >= -180.0 && v <= 180.0)) return std::string(text) + " is outside [-180, 180]";
  s.longitude = v;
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
  if (!(v > 0.0 && std::isfinite(v))) return std::string(text) + " is not a positive bin size";
  s.bin_width = v;
  return std::nullopt;
}

Refusal bin_type(Settings &s, std::string_view /*text*/, int choice) {
  s.bin_type = static_cast<BinType>(choice);
  return std::nullopt;
}

// A switch: given alone (the command), or true or false (Python).
Refusal on_off(std::string_view text, bool &value) {
  const std::string t = lower_trimmed(text);
  if (t.empty() || t == "true" || t == "1" || t == "yes") {
    value = true;
  } else if (t == "false" || t == "0" || t == "no") {
    value = false;
  } else {
    return "\"" + printable(text) + "\" is not true or false";
  }
  return std::nullopt;
}

Refusal interpolate(Settings &s, std::string_view text, int /*choice*/) {
  return on_off(text, s.interpolate);
}

Refusal include_flagged(Settings &s, std::string_view text, int /*choice*/) {
  return on_off(text, s.include_flagged);
}

Refusal surface_bin(Settings &s, std::string_view text, int /*choice*/) {
  double v[3] = {0.0, 0.0, 0.0};
  std::string_view rest = text;
  for (int k = 0; k < 3; ++k) {
    const std::size_t comma = k < 2 ? rest.find(',') : std::string_view::npos;
    if (k < 2 && comma == std::string_view::npos)
      return "\"" + printable(text) + "\" is not MIN,MAX,VALUE";
    if (auto bad = number(rest.substr(0, comma), v[k])) return bad;
    if (!std::isfinite(v[k])) return "\"" + printable(text) + "\" is not three finite numbers";
    if (k < 2) rest.remove_prefix(comma + 1);
  }
  if (!(v[0] < v[1])) return "\"" + printable(text) + "\": MIN is not below MAX";
  s.surface_bin = SurfaceBin{v[0], v[1], v[2]};
  return std::nullopt;
}

Refusal min_samples(Settings &s, std::string_view text, int /*choice*/) {
  long v = 0;
  if (auto bad = integer(text, 1, std::numeric_limits<long>::max(), v)) return bad;
  s.min_samples = v;
  return std::nullopt;
}

Refusal max_samples(Settings &s, std::string_view text, int /*choice*/) {
  long v = 0;
  if (auto bad = integer(text, 1, std::numeric_limits<long>::max(), v)) return bad;
  s.max_samples = v;
  return std::nullopt;
}

Refusal skip(Settings &s, std::string_view text, int /*choice*/) {
  long v = 0;
  if (auto bad = integer(text, 0, std::numeric_limits<long>::max(), v)) return bad;
  s.skip = v;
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

Refusal xmlcon(Settings &s, std::string_view text, int /*choice*/) {
  if (text.empty()) return std::string("an empty file name");
  s.xmlcon = text;
  return std::nullopt;
}

Refusal force_calibration(Settings &s, std::string_view text, int /*choice*/) {
  return on_off(text, s.force_calibration);
}

Refusal derive(Settings &s, std::string_view /*text*/, int /*choice*/) {
  s.derive_asked = true;
  return std::nullopt;
}

// The comma-separated parts of a value, each trimmed.
std::vector<std::string_view> parts_of(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t comma = text.find(',', at);
    parts.push_back(trim(text.substr(at, comma == std::string_view::npos ? comma : comma - at)));
    if (comma == std::string_view::npos) return parts;
    at = comma + 1;
  }
}

// A finite number above 0 (`zero` false) or of at least 0 (`zero` true).
Refusal sign_checked(std::string_view text, bool zero, const char *what, double &value) {
  if (auto bad = number(text, value)) return std::string(what) + ": " + *bad;
  if (!std::isfinite(value) || value < 0.0 || (!zero && value == 0.0))
    return std::string(what) + " " + std::string(trim(text)) + " is not a finite number " +
           (zero ? "of at least 0" : "above 0");
  return std::nullopt;
}

Refusal wild_edit(Settings &s, std::string_view text, int /*choice*/) {
  const std::vector<std::string_view> p = parts_of(text);
  if (p.size() != 3 && p.size() != 4)
    return "\"" + printable(text) + "\" is not NSTD1,NSTD2,NPOINTS[,MINDELTA] (as 2,20,100)";
  Settings::WildEdit w;
  if (auto bad = sign_checked(p[0], false, "NSTD1", w.nstd1)) return bad;
  if (auto bad = sign_checked(p[1], false, "NSTD2", w.nstd2)) return bad;
  // A sample standard deviation needs two values; a block is held in memory.
  if (auto bad = integer(p[2], 2, 1000000, w.npoint)) return "NPOINTS: " + *bad;
  if (p.size() == 4)
    if (auto bad = sign_checked(p[3], true, "MINDELTA", w.min_delta)) return bad;
  s.wild_edit = w;
  return std::nullopt;
}

Refusal wild_edit_columns(Settings &s, std::string_view text, int /*choice*/) {
  for (const std::string_view name : parts_of(text)) {
    if (name.empty()) return "\"" + printable(text) + "\" has an empty column name";
    s.wild_edit_columns.emplace_back(name);
  }
  return std::nullopt;
}

Refusal window_filter(Settings &s, std::string_view text, int /*choice*/) {
  const std::size_t eq = text.rfind('=');
  if (eq == std::string_view::npos || trim(text.substr(0, eq)).empty())
    return "\"" + printable(text) +
           "\" is not COLUMN=KIND,LENGTH[,HALFWIDTH,OFFSET] (as c0S/m=boxcar,5 or "
           "c0S/m=gaussian,5,1,0.25)";
  Settings::WindowFilter f;
  f.column = trim(text.substr(0, eq));
  const std::vector<std::string_view> p = parts_of(text.substr(eq + 1));
  static const std::pair<const char *, Settings::Window> kinds[] = {
      {"boxcar", Settings::Window::boxcar},
      {"cosine", Settings::Window::cosine},
      {"triangle", Settings::Window::triangle},
      {"gaussian", Settings::Window::gaussian},
      {"median", Settings::Window::median}};
  const std::string kind = lower(p[0]);
  const auto *k = std::find_if(std::begin(kinds), std::end(kinds),
                               [&](const auto &e) { return kind == e.first; });
  if (k == std::end(kinds))
    return f.column + ": \"" + printable(p[0]) +
           "\" is not boxcar, cosine, triangle, gaussian or median";
  f.kind = k->second;
  const bool gaussian = f.kind == Settings::Window::gaussian;
  if (gaussian && p.size() != 4)
    return f.column + ": a gaussian window takes its length, half width and offset (seconds), as " +
           f.column + "=gaussian,5,1,0.25";
  if (!gaussian && p.size() != 2)
    return f.column + ": a " + kind + " window takes its length alone, as " + f.column + "=" +
           kind + ",5";
  // The window is held in memory, as many scans ahead as behind.
  if (auto bad = integer(p[1], 1, 100001, f.length)) return f.column + ": length " + *bad;
  if (gaussian) {
    if (auto bad = sign_checked(p[2], false, "half width", f.half_width))
      return f.column + ": " + *bad;
    if (auto bad = number(p[3], f.offset)) return f.column + ": offset: " + *bad;
    if (!std::isfinite(f.offset))
      return f.column + ": offset " + std::string(p[3]) + " is not finite";
  }
  if (std::any_of(s.window_filters.begin(), s.window_filters.end(),
                  [&](const Settings::WindowFilter &given) { return given.column == f.column; }))
    return f.column + " is given twice";
  s.window_filters.push_back(std::move(f));
  return std::nullopt;
}

constexpr int value(ConductivityUnit u) { return static_cast<int>(u); }
constexpr int value(Scale s) { return static_cast<int>(s); }
constexpr int value(Part p) { return static_cast<int>(p); }
constexpr int value(BinType t) { return static_cast<int>(t); }

}  // namespace

const std::vector<Option> &options() {
  // The one table of options; help lists them in this order.
  static const std::vector<Option> table{
      {"output",
       "FILE",
       "write here instead of standard output (a file only when the whole run succeeds); "
       "FILE.nc is NetCDF, and takes several casts as one cruise",
       Kind::text,
       kCasts | kFiles | kConvert,
       {},
       output,
       'o'},
      {"output-dir",
       "DIR",
       "write each cast to DIR/NAME.EXT, EXT the output format's (csv for profile, cnv for "
       "process, nc for netcdf; several files at once)",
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
       "hex, cnv or csv, instead of telling them apart by content",
       Kind::text,
       kCasts,
       {},
       format},
      {"xmlcon",
       "FILE",
       ".hex: the calibration, from the vendor's .xmlcon or a .cnv converted from the same "
       "instrument (its sensor list; an SBE 911plus needs its .xmlcon); default: the .hex "
       "header's coefficients",
       Kind::text,
       kCasts | kConvert,
       {},
       xmlcon},
      {"force-calibration",
       "",
       "with --xmlcon: convert even where its serial numbers differ from those the .hex header "
       "states (a sensor swapped at sea); the output's header records it",
       Kind::flag,
       kCasts | kConvert,
       {},
       force_calibration},
      {"latitude",
       "DEG",
       "latitude in degrees for every row (for depth and n2); overrides a .cnv header",
       Kind::number,
       kCasts,
       {},
       latitude},
      {"longitude",
       "DEG",
       "longitude in degrees east, the NetCDF file's position; overrides a .cnv header",
       Kind::number,
       kCasts,
       {},
       longitude},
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
      {"bin",
       "W",
       "average into bins this wide: dbar, or m, scans or seconds as --bin-type says",
       Kind::number,
       kCasts,
       {},
       bin},
      {"bin-type",
       "TYPE",
       "with --bin: pressure (default), depth, scans or seconds",
       Kind::choice,
       kCasts,
       {{"pressure", value(BinType::pressure), true},
        {"depth", value(BinType::depth), true},
        {"scans", value(BinType::scans), true},
        {"seconds", value(BinType::seconds), true},
        // The vendor's words.
        {"decibars", value(BinType::pressure), false},
        {"meters", value(BinType::depth), false},
        {"scan", value(BinType::scans), false},
        {"time", value(BinType::seconds), false}},
       bin_type},
      {"cast",
       "PART",
       "both legs, the downcast or the upcast: both, down or up (default: down with --bin, "
       "both without)",
       Kind::choice,
       kCasts,
       {{"both", value(Part::both), true},
        {"down", value(Part::down), true},
        {"up", value(Part::up), true},
        {"all", value(Part::both), false}},
       cast_part},
      {"interpolate",
       "",
       "with pressure or depth bins: each row interpolated to its bin's centre",
       Kind::flag,
       kCasts,
       {},
       interpolate},
      {"surface-bin",
       "MIN,MAX,VALUE",
       "with pressure or depth bins: a bin of MIN < p <= MAX (MAX at most W/2), its row at VALUE",
       Kind::text,
       kCasts,
       {},
       surface_bin},
      {"min-samples",
       "N",
       "with --bin: leave out bins with fewer scans",
       Kind::integer,
       kCasts,
       {},
       min_samples},
      {"max-samples",
       "N",
       "with --bin: leave out bins with more scans",
       Kind::integer,
       kCasts,
       {},
       max_samples},
      {"skip", "N", "with --bin: ignore the first N scans", Kind::integer, kCasts, {}, skip},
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
      // The vendor's steps over scans, in the order they run.
      {"filter",
       "COLUMN=SECONDS",
       "the vendor's Filter: a zero-phase low-pass filter of the column with this time constant "
       "(repeatable; at most two time constants)",
       Kind::repeated,
       kCasts,
       {},
       step_options::filter},
      {"align",
       "COLUMN=SECONDS",
       "the vendor's Align CTD: advance the column by this many seconds relative to pressure "
       "(negative: delay; repeatable)",
       Kind::repeated,
       kCasts,
       {},
       step_options::align},
      {"cell-thermal-mass",
       "ALPHA,TAU",
       "the vendor's Cell Thermal Mass: correct each conductivity with its own sensor's "
       "temperature (amplitude ALPHA, time constant TAU seconds)",
       Kind::text,
       kCasts,
       {},
       step_options::cell_thermal_mass},
      {"loop-edit",
       "MIN_VELOCITY|PERCENT%,WINDOW,MIN_VELOCITY",
       "the vendor's Loop Edit: flag the scans slower than MIN_VELOCITY (m/s), or than PERCENT of "
       "the mean speed over WINDOW seconds, or going back",
       Kind::text,
       kCasts,
       {},
       step_options::loop_edit},
      {"surface-soak",
       "MIN,MAX",
       "Loop Edit: flag the surface soak, which ends at the shallowest scan between MIN and MAX "
       "dbar",
       Kind::text,
       kCasts,
       {},
       step_options::surface_soak},
      {"deck-pressure",
       "",
       "Loop Edit: the soak's depths are below the first scan's pressure",
       Kind::flag,
       kCasts,
       {},
       step_options::deck_pressure},
      {"list",
       "",
       "list the functions with their arguments and units",
       Kind::flag,
       kEval,
       {},
       list},
      {"wild-edit",
       "NSTD1,NSTD2,NPOINTS,MINDELTA",
       "Wild Edit: in blocks of NPOINTS scans, a value more than NSTD2 standard deviations "
       "(of the values within NSTD1 of the block's mean) and more than MINDELTA (default 0) "
       "from their mean becomes the bad value",
       Kind::text,
       kCasts,
       {},
       wild_edit},
      {"wild-edit-columns",
       "A,B,...",
       "the columns Wild Edit edits (default: every column but the flag)",
       Kind::repeated,
       kCasts,
       {},
       wild_edit_columns},
      {"window-filter",
       "COLUMN=KIND,LENGTH[,HALFWIDTH,OFFSET]",
       "Window Filter: a window of LENGTH scans (odd; an even one is raised by one) over the "
       "column: boxcar, cosine, triangle, median, or gaussian with its half width and offset in "
       "seconds; repeatable",
       Kind::repeated,
       kCasts,
       {},
       window_filter},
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

const Option *find_option(std::string_view name) {
  const auto &all = options();
  const auto o = std::find_if(all.begin(), all.end(), [&](const Option &x) {
    return name == x.name || name == keyword(x);
  });
  return o == all.end() ? nullptr : &*o;
}

std::optional<int> choice_value(const Option &option, std::string_view text) {
  const auto found = std::find_if(option.choices.begin(), option.choices.end(),
                                  [&](const Choice &c) { return text == c.name; });
  if (found == option.choices.end()) return std::nullopt;
  return found->value;
}

std::optional<OptionError> set_option(Settings &settings, std::string_view name,
                                      std::string_view text) {
  const Option *o = find_option(name);
  if (o == nullptr) return OptionError{std::string(name), "no such option"};
  int choice = 0;
  if (o->kind == Kind::choice) {
    const auto value = choice_value(*o, text);
    if (!value)
      return OptionError{o->name, "\"" + printable(text) + "\" is not " + choice_list(*o)};
    choice = *value;
  }
  if (auto bad = o->apply(settings, text, choice)) return OptionError{o->name, *bad};
  return std::nullopt;
}

std::optional<OptionError> check_settings(const Settings &settings) {
  const bool binned = settings.bin_width > 0.0;
  const bool by_count =
      settings.bin_type == BinType::scans || settings.bin_type == BinType::seconds;
  struct Given {
    const char *option;  // cppcheck-suppress unusedStructMember
    bool given;
  };
  // The first of these options that was given.
  const auto first = [](std::initializer_list<Given> options) -> const char * {
    const auto *const g =
        std::find_if(options.begin(), options.end(), [](const Given &o) { return o.given; });
    return g == options.end() ? nullptr : g->option;
  };
  if (!binned)
    if (const char *o = first({{"min-samples", settings.min_samples.has_value()},
                               {"max-samples", settings.max_samples.has_value()},
                               {"skip", settings.skip.has_value()},
                               {"interpolate", settings.interpolate},
                               {"surface-bin", settings.surface_bin.has_value()},
                               {"bin-type", settings.bin_type != BinType::pressure}}))
      return OptionError{o, std::string("needs a bin width (--bin)") +
                                (std::string_view(o).find("samples") != std::string_view::npos
                                     ? ": only bins count samples"
                                     : "")};
  // The flags are read by Loop Edit, Wild Edit, Window Filter, the bins and
  // Split; without any of them the switch would change nothing.
  if (settings.include_flagged && !binned && !settings.cast && !settings.loop_edit &&
      !settings.wild_edit && settings.window_filters.empty())
    return OptionError{"include-flagged",
                       "changes nothing here: flags are read by --loop-edit, --wild-edit, "
                       "--window-filter, --bin and --cast"};
  if (settings.min_samples && settings.max_samples && *settings.min_samples > *settings.max_samples)
    return OptionError{"max-samples", "is below --min-samples: no bin could be written"};
  if (binned && by_count) {
    const char *what = settings.bin_type == BinType::scans ? "scan" : "time";
    if (const char *o = first({{"cast", settings.cast.has_value()},
                               {"interpolate", settings.interpolate},
                               {"surface-bin", settings.surface_bin.has_value()}}))
      return OptionError{o, std::string("is for pressure and depth bins; ") + what +
                                " bins are blocks of consecutive scans"};
    if (settings.bin_type == BinType::scans &&
        (settings.bin_width != std::floor(settings.bin_width) || settings.bin_width > 1e15))
      return OptionError{"bin", "scan bins take a whole number of scans"};
  }
  if (auto bad = step_options::check(settings)) return bad;
  if (!settings.output.empty() && !settings.output_dir.empty())
    return OptionError{"", "--output and --output-dir: use one"};
  if (settings.force_calibration && settings.xmlcon.empty())
    return OptionError{"force-calibration",
                       "needs --xmlcon: the .hex header's own coefficients are its instrument's"};
  if (!settings.wild_edit_columns.empty() && !settings.wild_edit)
    return OptionError{"wild-edit-columns", "needs --wild-edit, the step that edits them"};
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
