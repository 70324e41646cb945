// Writers of a run's rows, one per output format, behind the column schema.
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

class Writer {
 public:
  virtual ~Writer() = default;
  Writer() = default;
  Writer(const Writer &) = delete;
  Writer &operator=(const Writer &) = delete;

  // Before the first row of the pass that writes.
  virtual void begin(const Context &ctx) = 0;
  virtual void row(const Scan &scan, const Context &ctx) = 0;
  // After the last row, or after an error (ctx.aborted). Flushes.
  virtual void end(const Context &ctx) = 0;

  // The errno of the first write that failed; 0 while none has.
  int error() const { return errno_; }
  long rows() const { return rows_; }
  // Whether anything went out (a header, rows): an output cut short by an
  // error is then incomplete.
  bool wrote() const { return wrote_; }
  // Lines for the user after a run (what the format could not hold).
  const std::vector<std::string> &notes() const { return notes_; }
  // Why the format cannot hold this run: the run stops, as on an input
  // error (the writer sets errno_ too, to stop it).
  const std::optional<Error> &refusal() const { return refusal_; }

 protected:
  int errno_ = 0;
  long rows_ = 0;
  bool wrote_ = false;
  std::vector<std::string> notes_;
  std::optional<Error> refusal_;
};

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
  std::unique_ptr<Writer> (*make)(Target &target, const Settings &settings);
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
