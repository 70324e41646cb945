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

// A format, as its writer declares itself in its own file.
struct OutputFormat {
  const char *name;
  const char *extension;  // of its files, with the dot
  // Null for a format this build left out (its library was missing).
  std::unique_ptr<Sink> (*make)(Target &target, const Settings &settings);
  // For a format that holds several casts in one file: the writer of a
  // cruise, the casts named in the order they come; null for one cast a file.
  std::unique_ptr<CruiseWriter> (*cruise)(Target &target, const Settings &settings,
                                          const std::vector<std::string> &casts) = nullptr;
  bool needs_path = false;           // written by name: never to standard output
  std::vector<Option> options = {};  // of its own
};

// --output, --output-dir, --output-format, --jobs.
struct OutputSettings {
  std::string output, output_dir;
  std::string output_format;  // a writer's name; empty: from --output's extension
  unsigned jobs = 0;          // 0: every core
};

// Every output format, as writers.def lists them.
const std::vector<const OutputFormat *> &output_formats();
// The options of the output (--output, ...), then each writer's own.
std::vector<Option> writer_options();
// What the output options cannot say alone: --output and --output-dir
// together, a format this build left out, a file format to standard output.
std::optional<OptionError> check_outputs(const Settings &settings);
// The format a file name's extension says; the one named `otherwise` for
// none.
const OutputFormat &output_format_for(std::string_view path, std::string_view otherwise);
// The format of a run: --output-format's, else --output's extension's, else
// the command's (.cnv for process, CSV for profile).
const OutputFormat &output_format_of(const Settings &settings);

}  // namespace seawater::cast

#endif
