// Runs stages over the scans of a cast, from a reader to a writer.
//
// A stage takes one scan at a time and hands on zero or more: it may change
// values in place, add columns, drop scans (Split) or make new rows (bins).
// A stage that needs scans ahead holds them back, as many as it declares,
// and hands them on in order; one that needs the whole cast first (the
// deepest scan, a backward filter pass) asks for a survey: the pipeline then
// reads the input once more and runs the stages before it again, so memory
// stays flat in the length of the cast. Scans live in one pool owned by the
// pipeline and are reused.
#ifndef SEAWATER_CAST_PIPELINE_HPP
#define SEAWATER_CAST_PIPELINE_HPP

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "error.hpp"
#include "options.hpp"
#include "read/source.hpp"
#include "scan.hpp"
#include "schema.hpp"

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

  // A module's lines as the vendor's modules write them: "# NAME_date =
  // <now>, seawater <version>", "# NAME_in = <input>", then each of
  // `parameters` ("binavg_binsize = 2") after "# ". The time is the local
  // time, or SOURCE_DATE_EPOCH's when that is set. `date_note` follows the
  // version ("[datcnv_vars = 7]"), `also_read` the input's name.
  void add_module(const std::string &name, const std::vector<std::string> &parameters,
                  const std::string &date_note = "", const std::string &also_read = "");

  void fail(Error e) {
    if (!error) error = std::move(e);
  }
};

// A module's lines as add_module writes them, without their "# ": for the
// input `input` (and `also_read` beside it).
std::vector<std::string> module_lines(const std::string &name,
                                      const std::vector<std::string> &parameters,
                                      const std::string &input, const std::string &date_note = "",
                                      const std::string &also_read = "");

// Where a stage hands its scans on.
class Next {
 public:
  virtual ~Next() = default;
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
  // Whether it needs to see the whole cast before the pass that writes.
  virtual bool surveys() const { return false; }
  virtual void survey(const Scan & /*scan*/, Context & /*ctx*/) {}
  virtual void surveyed(Context & /*ctx*/) {}
  // Before each pass that runs it.
  virtual void begin(Context & /*ctx*/) {}
  // One scan in; hands scans on to `next`, or back to ctx.pool.
  virtual void push(Scan *scan, Context &ctx, Next &next) = 0;
  // After the last scan (or after an error, ctx.aborted): what it holds.
  virtual void finish(Context & /*ctx*/, Next & /*next*/) {}
  // The scans it holds back at most (its look-ahead).
  virtual std::size_t lookahead() const { return 0; }
  // Marks the input columns it reads (one flag per input column): all of
  // them unless it says. A survey pass reads only the columns of the stages
  // it runs and of the one surveying.
  virtual void reads(std::vector<bool> &columns) const { columns.assign(columns.size(), true); }
};

// The printed form of each of the first n columns not known yet, from its
// first number as read: digits after the point, or of an exponent's
// mantissa, and in a file of right-aligned fields (.cnv) the field's width,
// from the end of the field before it to its own. Returns how many columns
// are still unknown.
std::size_t learn_forms(const Scan &s, Schema &schema, std::size_t n, bool fields);

class Writer;

class Pipeline {
 public:
  void add(std::unique_ptr<Stage> stage) { stages_.push_back(std::move(stage)); }
  // Readings of the input that a run takes: one, and one per survey.
  std::size_t passes() const;
  std::size_t size() const { return stages_.size(); }

  // Configures the stages, runs the surveys, then the pass that writes.
  // Stops at the first error (in ctx.error), or at the first write error
  // (the writer has it).
  void run(Source &source, Writer &writer, Context &ctx);

 private:
  class Link;
  static bool read_all(Source &source, Context &ctx, Next &first, Writer *writer);

  std::vector<std::unique_ptr<Stage>> stages_;
};

}  // namespace seawater::cast

#endif
