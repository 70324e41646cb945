// Where the pipeline hands the rows of a run: the writers (write/) and the
// faces' own sinks (Python's arrays) implement it.
#ifndef SEAWATER_CAST_SINK_HPP
#define SEAWATER_CAST_SINK_HPP

#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "scan.hpp"

namespace seawater::cast {

struct Context;

class Sink {
 public:
  virtual ~Sink() = default;
  Sink() = default;
  Sink(const Sink &) = delete;
  Sink &operator=(const Sink &) = delete;

  // Before the first row of the pass that writes.
  virtual void begin(const Context &ctx) = 0;
  virtual void row(const Scan &scan, const Context &ctx) = 0;
  // After the last row, or after an error (ctx.aborted). Flushes.
  virtual void end(const Context &ctx) = 0;

  // Whether it takes the input's values as numbers (NetCDF, arrays), not
  // only printed as a .cnv prints them (a .cnv, a CSV): a raw file's values
  // are rounded as its .cnv prints them for such a sink even where no step
  // runs.
  virtual bool numbers() const { return true; }

  // The errno of the first write that failed; 0 while none has.
  int error() const { return errno_; }
  long rows() const { return rows_; }
  // Whether anything went out (a header, rows): an output cut short by an
  // error is then incomplete.
  bool wrote() const { return wrote_; }
  // Lines for the user after a run (what the format could not hold).
  const std::vector<std::string> &notes() const { return notes_; }
  // Why the format cannot hold this run: the run stops, as on an input
  // error (the sink sets errno_ too, to stop it).
  const std::optional<Error> &refusal() const { return refusal_; }

 protected:
  int errno_ = 0;
  long rows_ = 0;
  bool wrote_ = false;
  std::vector<std::string> notes_;
  std::optional<Error> refusal_;
};

}  // namespace seawater::cast

#endif
