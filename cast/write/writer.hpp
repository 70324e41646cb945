// Writers of a run's rows, one per output format, behind the column schema:
// each is a Sink (sink.hpp) of the pipeline.
#ifndef SEAWATER_CAST_WRITE_WRITER_HPP
#define SEAWATER_CAST_WRITE_WRITER_HPP

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline.hpp"

namespace seawater::cast {

// Where a writer writes: a stream, and the path it was opened on (empty for
// standard output), for a writer that must write by name.
struct Target {
  std::FILE *file = nullptr;
  std::string path;
};

class CruiseWriter;  // write/cruise.hpp

struct OutputFormat {
  const char *name;
  const char *extension;  // of its files, with the dot
  // Null for a format this build left out (its library was missing).
  std::unique_ptr<Sink> (*make)(Target &target, const Settings &settings);
  // For a format that holds several casts in one file: the writer of a
  // cruise, the casts named in the order they come; null for one cast a file.
  std::unique_ptr<CruiseWriter> (*cruise)(Target &target, const Settings &settings,
                                          const std::vector<std::string> &casts) = nullptr;
  bool needs_path = false;  // written by name: never to standard output
};

// Every output format.
const std::vector<OutputFormat> &output_formats();
// The format a file name's extension says; the one named `otherwise` for
// none.
const OutputFormat &output_format_for(std::string_view path, std::string_view otherwise);
// The format of a run: --output-format's, else --output's extension's, else
// the command's (.cnv for process, CSV for profile).
const OutputFormat &output_format_of(const Settings &settings);

}  // namespace seawater::cast

#endif
