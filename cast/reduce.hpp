// A run of the cast layer, apart from any command line or Python: the
// stages that the settings ask for, assembled in their fixed order, over a
// reader and into a writer, with what the user is told at the end. The
// command and the Python package both reduce their casts here.
#ifndef SEAWATER_CAST_REDUCE_HPP
#define SEAWATER_CAST_REDUCE_HPP

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "options.hpp"
#include "pipeline.hpp"
#include "read/source.hpp"
#include "write/writer.hpp"

namespace seawater::cast {

struct RunResult {
  long rows = 0;       // rows written
  bool wrote = false;  // anything written (a header, rows)
  std::optional<Error> error;
  int write_errno = 0;             // writing failed with this error
  std::vector<std::string> notes;  // lines for the user, in order
  // Where in `notes` the writer's end, before the stages': a face that
  // writes the output itself puts its notes of it there.
  std::size_t written_notes = 0;
};

class Reduction {
 public:
  explicit Reduction(const Settings &settings);
  ~Reduction();
  Reduction(const Reduction &) = delete;
  Reduction &operator=(const Reduction &) = delete;

  // How many times the input is read: a stream that cannot be read again
  // must be copied first when this is more than one.
  std::size_t passes() const;

  // Runs the stages over `source` into `sink`. Stops at the first bad
  // row; the rows before it have been written, unless the output waits for
  // the whole cast (bins).
  // `input_name` is the input as the user named it, for the header lines
  // that record it.
  RunResult run(Source &source, Sink &sink, const std::string &input_name = "");

  // The schema of the last run, for a writer or a face that reads it after.
  const Context *context() const { return ctx_.get(); }

 private:
  struct Stages;
  const Settings &settings_;
  std::unique_ptr<Stages> stages_;
  std::unique_ptr<Context> ctx_;
};

// The input's columns, as a run's schema starts: their names (renamed
// where the file names one twice), units, descriptions, printed forms, and
// the roles of the flag, the scan count and the times.
void add_inputs(Schema &schema, const Header &header);

// The output format of a run: the one --output's extension names, else the
// default.
const OutputFormat &output_format(const Settings &settings);

// A whole run from a stream in to a target out: the input's reader (a bad
// header is the result's error), the writer of the output format, the
// reduction.
RunResult reduce_stream(std::FILE *in, Target &out, const Settings &settings,
                        const std::string &input_name = "");
// The same into a writer of the caller's (a cast of a cruise).
RunResult reduce_stream(std::FILE *in, Sink &writer, const Settings &settings,
                        const std::string &input_name = "");

}  // namespace seawater::cast

#endif
