// Runs stages over the scans of a cast, from a reader to a sink (a writer).
//
// A stage takes one scan at a time and hands it on or drops it (Split); it
// may change values in place and add columns, and make new rows once the
// cast is in (bins). A stage that must see scans ahead of the one it works
// on declares how many: the pipeline holds them for it, in the one buffer
// of every scan in flight, and hands it each scan with the scans after it.
// One that needs the whole cast first (the deepest scan, a backward filter
// pass) asks for a survey: the pipeline then reads the input once more and
// runs the stages before it again, so memory stays flat in the length of
// the cast. Scans live in one pool owned by the pipeline and are reused.
#ifndef SEAWATER_CAST_PIPELINE_HPP
#define SEAWATER_CAST_PIPELINE_HPP

#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "options.hpp"
#include "read/source.hpp"
#include "scan.hpp"
#include "schema.hpp"
#include "sink.hpp"

namespace seawater::cast {

class ScanPool {
 public:
  // A scan with a value for every column (NaN) and no text.
  Scan *get();
  void put(Scan *scan);
  void set_width(std::size_t width) { width_ = width; }

 private:
  std::size_t width_ = 0;
  std::vector<std::unique_ptr<Scan>> all_;
  std::vector<Scan *> free_;
};

// What the stages of one run share.
struct Context {
  Context(const Settings &s, const Header &h) : settings(s), header(h) {}

  const Settings &settings;
  const Header &header;  // the input's
  Source *source = nullptr;
  Schema schema;
  ScanPool pool;
  std::vector<std::string> notes;  // lines for the user, in order
  std::optional<Error> error;      // set by a stage: the run stops
  bool aborted = false;            // finishing after an error
  long scans = 0;                  // read by the last pass
  // The input's columns the pass under way reads, one flag each (empty:
  // all); the others are NaN.
  std::vector<bool> reading;
  // The written columns are known only at the end (bins leave out the
  // columns that turned out not to be numbers): a writer waits to write
  // its header.
  bool late_header = false;

  // For a writer that keeps the Sea-Bird header (.cnv): the lines the
  // stages add, in order ("# binavg_binsize = 2", ...), written before
  // "# file_type = ascii"; the "# interval" value when a stage changes it
  // ("decibars: 2"); and the width the nvalues, span and interval lines
  // are padded to with spaces (0: not padded).
  std::vector<std::string> header_lines;
  std::string interval;
  int padding = 0;  // 0: as the input's; the vendor's modules pad to 40, Data Conversion to 50
  // No stage runs and the values are as read: a .cnv writer copies each row
  // read, and each header line that states what it would write, as it
  // stands.
  bool copy = false;
  // The input as the user named it, for the header lines that record it.
  std::string input_name;
  // The run's clock: the instant every date the run writes gives.
  std::time_t clock = 0;
  // What stages tell the stages after them (the inputs' columns in the
  // formulas' units, the derived columns), one of each type.
  Parts facts;

  // A module's lines as the vendor's modules write them: "# NAME_date =
  // <date>, seawater <version>", "# NAME_in = <input>", then each of
  // `parameters` ("binavg_binsize = 2") after "# ", the date the local
  // time of the run's clock. `date_note` follows the version ("[datcnv_vars
  // = 7]"), `also_read` the input's name.
  void add_module(const std::string &name, const std::vector<std::string> &parameters,
                  const std::string &date_note = "", const std::string &also_read = "");

  // The first failure stays the run's error; each is counted.
  void fail(Error e) {
    ++failures;
    if (!error) error = std::move(e);
  }
  long failures = 0;
};

// What a stage sees of the scans after the one it works on: as many as it
// declared (lookahead()), fewer only at the end of the cast.
class Window {
 public:
  // Scans after the current one.
  std::size_t size() const { return size_; }
  // The j-th after the current one, j from 1 to size(), as the stages
  // before have made it.
  Scan &operator[](std::size_t j) const { return *ring_[(first_ + j) & mask_]; }
  // No scan comes after these: the cast ends with them.
  bool final() const { return final_; }

 private:
  friend class Pipeline;
  Scan *const *ring_ = nullptr;
  std::size_t mask_ = 0, first_ = 0, size_ = 0;
  bool final_ = false;
};

// Where a stage hands the rows it makes once the cast is in.
class Emit {
 public:
  virtual ~Emit() = default;
  virtual void operator()(Scan *scan) = 0;
};

class Stage {
 public:
  virtual ~Stage() = default;
  Stage() = default;
  Stage(const Stage &) = delete;
  Stage &operator=(const Stage &) = delete;

  // Once, before any scan: finds and adds columns; an error in ctx stops
  // the run before it starts.
  virtual void configure(Context &ctx) = 0;
  // The scans after the current one it must see before it works on it,
  // once configured: the pipeline holds them back for it.
  virtual std::size_t lookahead() const { return 0; }
  // Whether it needs to see the whole cast before the pass that writes.
  virtual bool surveys() const { return false; }
  virtual void survey(const Scan & /*scan*/, Context & /*ctx*/) {}
  virtual void surveyed(Context & /*ctx*/) {}
  // Before each pass that runs it.
  virtual void begin(Context & /*ctx*/) {}
  // A scan reaching a stage with a look-ahead, before it is its current
  // one (a stage without one sees it first in process): false, with ctx
  // failed, ends the cast before it.
  virtual bool arrive(Scan & /*scan*/, Context & /*ctx*/) { return true; }
  // The current scan, with the scans after it: whether it goes on (false:
  // dropped). Failing (ctx failed) ends the cast before it.
  virtual bool process(Scan &scan, const Window &ahead, Context &ctx) = 0;
  // After the last scan: the rows it makes, into `emit`. After an error
  // (ctx.aborted), the stages after the failing one finish as at the end
  // of the cast.
  virtual void finish(Context & /*ctx*/, Emit & /*emit*/) {}
  // Marks the input columns it reads (one flag per input column): all of
  // them unless it says. A survey pass reads only the columns of the stages
  // it runs and of the one surveying.
  virtual void reads(std::vector<bool> &columns) const { columns.assign(columns.size(), true); }
  // A survey that needs every column of a few scans only (the deepest so
  // far): true, with the columns it needs of every scan marked. Where the
  // stages before it hold no scan back (none has a look-ahead), its pass
  // then reads those and the stages' own, and the rest of a scan only where
  // wants_all(scan) says so, before survey() sees it; else what reads()
  // marks. False: reads() it is.
  virtual bool reads_first(std::vector<bool> & /*columns*/) const { return false; }
  virtual bool wants_all(const Scan & /*scan*/) const { return true; }
  // What it tells the user once the run has written its rows.
  virtual void notes(const Context & /*ctx*/, std::vector<std::string> & /*out*/) const {}
};

// The printed form of each of the first n columns not known yet, from its
// first number as read: digits after the point, or of an exponent's
// mantissa, and in a file of right-aligned fields (.cnv) the field's width,
// from the end of the field before it to its own. Returns how many columns
// are still unknown.
std::size_t learn_forms(const Scan &s, Schema &schema, std::size_t n, bool fields);

class Pipeline {
 public:
  // A stage at its place in the chain: after those of a lower place, and
  // those of its own place added before it.
  void add(int place, std::unique_ptr<Stage> stage);
  // A stage after all the others.
  void add(std::unique_ptr<Stage> stage) {
    add(places_.empty() ? 0 : places_.back(), std::move(stage));
  }
  // Readings of the input that a run takes: one, and one per survey.
  std::size_t passes() const;
  std::size_t size() const { return stages_.size(); }
  const Stage &stage(std::size_t i) const { return *stages_[i]; }

  // Configures the stages, runs the surveys, then the pass that writes.
  // Stops at the first error (in ctx.error), or at the first write error
  // (the sink has it).
  void run(Source &source, Sink &sink, Context &ctx);

 private:
  class Pass;

  std::vector<std::unique_ptr<Stage>> stages_;
  std::vector<int> places_;
};

}  // namespace seawater::cast

#endif
