// The output formats, by name and file extension.
#include <algorithm>

#include "cnv.hpp"
#include "csv.hpp"
#include "netcdf.hpp"
#include "options.hpp"
#include "text.hpp"
#include "writer.hpp"

namespace seawater::cast {

// Built on first use and kept for the whole run, so references into it stay valid. A build without
// netCDF keeps that entry with null writers, so the name and extension are still recognised.
const std::vector<OutputFormat> &output_formats() {
  static const std::vector<OutputFormat> table{
      {"csv", ".csv", csv_writer},
      {"cnv", ".cnv", cnv_writer},
#ifdef SEAWATER_HAVE_NETCDF
      {"netcdf", ".nc", netcdf_writer, netcdf_cruise, true},
#else
      {"netcdf", ".nc", nullptr, nullptr, true},
#endif
  };
  return table;
}

const OutputFormat &output_format_for(std::string_view path, std::string_view otherwise) {
  const auto &all = output_formats();
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // The dot must come after the last slash: "run.1/cast" has no extension, while "run.1/cast.CNV"
  // gives ".cnv".
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string ext = lower(path.substr(dot));
    const auto f = std::find_if(all.begin(), all.end(),
                                [&](const OutputFormat &o) { return ext == o.extension; });
    if (f != all.end()) return *f;
  }
  const auto f = std::find_if(all.begin(), all.end(),
                              [&](const OutputFormat &o) { return otherwise == o.name; });
  // An unknown fallback name ends at the first entry, csv, so the table's order matters.
  return f != all.end() ? *f : all.front();
}

const OutputFormat &output_format_of(const Settings &settings) {
  const auto &all = output_formats();
  const auto f = std::find_if(all.begin(), all.end(), [&](const OutputFormat &o) {
    return settings.output_format == o.name;
  });
  // A format name found in the table wins over the output path's extension; the command's default
  // counts only when neither matches.
  return f != all.end()
             ? *f
             : output_format_for(settings.output,
                                 (settings.command & (kProcess | kConvert)) != 0 ? "cnv" : "csv");
}

}  // namespace seawater::cast
