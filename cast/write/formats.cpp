// The output formats (writers.def), by name and file extension, and the
// options of the output.
#include <algorithm>

#include "cf.hpp"
#include "options.hpp"
#include "text.hpp"
#include "writer.hpp"

// Keeps one table of output formats and picks from it the one a run writes. writers.def is read
// twice, first to declare each format's accessor and then to fill the table with their addresses,
// so a format listed there needs a matching accessor at link time. Option handlers store the
// user's choices in OutputSettings, output_format_of() turns those into a format, and
// check_outputs() refuses combinations that cannot be written. The table's order matters: a choice
// number is an index into it, and its first entry is the last resort.
#define SEAWATER_WRITER(name)          \
  namespace seawater::cast {           \
  const OutputFormat &name##_output(); \
  }
#include "writers.def"
#undef SEAWATER_WRITER

namespace seawater::cast {

#ifndef SEAWATER_HAVE_NETCDF
// A build without netCDF-C: the format is known, and says what it needs.
const OutputFormat &netcdf_output() {
  // The null maker is what check_outputs() tests to refuse the format, while the name, extension
  // and options stay known to the parser.
  static const OutputFormat format{"netcdf", ".nc", nullptr, nullptr, true, netcdf_options()};
  return format;
}
#endif

const std::vector<const OutputFormat *> &output_formats() {
  static const std::vector<const OutputFormat *> table{
#define SEAWATER_WRITER(name) &name##_output(),
#include "writers.def"
#undef SEAWATER_WRITER
  };
  return table;
}

// Only a dot after the last slash starts an extension: in "runs.v2/cast" the dot is at 4 and the
// slash at 7, so `otherwise` decides. Case is ignored, so "A.NC" finds ".nc". An unknown extension
// also falls back to `otherwise`, then to the table's first format.
const OutputFormat &output_format_for(std::string_view path, std::string_view otherwise) {
  const auto &all = output_formats();
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string ext = lower(path.substr(dot));
    const auto f = std::find_if(all.begin(), all.end(),
                                [&](const OutputFormat *o) { return ext == o->extension; });
    if (f != all.end()) return **f;
  }
  const auto f = std::find_if(all.begin(), all.end(),
                              [&](const OutputFormat *o) { return otherwise == o->name; });
  return f != all.end() ? **f : *all.front();
}

// A format given by name wins over the extension of the output path. With neither, process and
// convert runs get cnv, others csv.
const OutputFormat &output_format_of(const Settings &settings) {
  const auto &o = settings.get<OutputSettings>();
  const auto &all = output_formats();
  const auto f = std::find_if(all.begin(), all.end(),
                              [&](const OutputFormat *x) { return o.output_format == x->name; });
  return f != all.end()
             ? **f
             : output_format_for(o.output,
                                 (settings.command & (kProcess | kConvert)) != 0 ? "cnv" : "csv");
}

namespace {

// An empty name is refused because an empty string in the settings means the option was not given.
Refusal output(Settings &s, std::string_view text, int /*choice*/) {
  if (text.empty()) return std::string("an empty file name");
  s.get<OutputSettings>().output = text;
  return std::nullopt;
}

Refusal output_dir(Settings &s, std::string_view text, int /*choice*/) {
  if (text.empty()) return std::string("an empty directory name");
  s.get<OutputSettings>().output_dir = text;
  return std::nullopt;
}

// `choice` is the table index that writer_options() stored with the name, so both must use the
// same order.
Refusal output_format_name(Settings &s, std::string_view /*text*/, int choice) {
  s.get<OutputSettings>().output_format = output_formats()[static_cast<std::size_t>(choice)]->name;
  return std::nullopt;
}

Refusal jobs(Settings &s, std::string_view text, int /*choice*/) {
  long v = 0;
  if (auto bad = read_integer(text, 1, 4096, v)) return bad;
  s.get<OutputSettings>().jobs = static_cast<unsigned>(v);
  return std::nullopt;
}

}  // namespace

std::vector<Option> writer_options() {
  const auto &all = output_formats();
  std::vector<Choice> choices;
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < all.size(); ++i) {
    choices.push_back({all[i]->name, static_cast<int>(i), true});
    names.emplace_back(all[i]->name);
  }
  // Static, so that the pointer c_str() gives the option below stays valid after this function
  // returns.
  static const std::string format_help =
      or_list(names) +
      " (default: from the --output extension, .nc for netcdf; else csv for profile, cnv for "
      "process)";
  std::vector<Option> out{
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
      {"output-format", "NAME", format_help.c_str(), Kind::choice, kCasts | kFiles, choices,
       output_format_name},
      {"jobs",
       "N",
       "casts reduced at once with --output-dir (default: all cores)",
       Kind::integer,
       kCasts | kFiles,
       {},
       jobs}};
  for (const OutputFormat *f : all) out.insert(out.end(), f->options.begin(), f->options.end());
  return out;
}

std::optional<OptionError> check_outputs(const Settings &settings) {
  const auto &o = settings.get<OutputSettings>();
  if (!o.output.empty() && !o.output_dir.empty())
    return OptionError{"", spelt(settings.face, "output") + " and " +
                               spelt(settings.face, "output-dir") + ": use one"};
  const OutputFormat &format = output_format_of(settings);
  // The error names the option that chose the format: without a format name, that is the output
  // path.
  const char *option = o.output_format.empty() ? "output" : "output-format";
  if (format.make == nullptr)
    return OptionError{option, std::string("this seawater was built without the ") + format.name +
                                   " format (it needs libnetcdf-dev at build time)"};
  if (format.needs_path && o.output.empty() && o.output_dir.empty())
    return OptionError{option, std::string(format.name) +
                                   " cannot go to standard output: give --output FILE or "
                                   "--output-dir DIR"};
  return std::nullopt;
}

}  // namespace seawater::cast
