// Readers of cast files: bytes in, a header of named columns with units and
// scans of doubles out, with what each field held. One reader per format
// behind this interface, recognised by the content of the file; what is
// computed from the columns is not their business.
#ifndef SEAWATER_CAST_READ_SOURCE_HPP
#define SEAWATER_CAST_READ_SOURCE_HPP

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "options.hpp"
#include "scan.hpp"
#include "schema.hpp"

namespace seawater::cast {

// --format, --sensor, --bad-value: what reading takes beyond the file.
struct ReadSettings {
  std::string format;               // a reader's name; empty: recognised from the content
  int sensor = 1;                   // Sea-Bird files: 1 primary, 2 secondary pair
  std::optional<double> bad_value;  // marks a missing sample, beside nan
};

struct Calibration;

struct Column {
  std::string name;         // CSV header field, or .cnv short name; valid UTF-8
  std::string unit;         // .cnv: the text in brackets; empty when none
  std::string description;  // .cnv: the text before the brackets
  // .cnv: the name line's text after "= ", bytes as they stand, for a
  // writer that keeps it.
  std::string definition;
  // How a .cnv prints it, when the reader knows (a raw .hex: the vendor's
  // form for each column); else learnt from the first number read.
  Print print = Print::fixed;
  int decimals = -1;
  int width = 11;
  int span_decimals = -1;
};

// A value read from a header line, with where it came from.
struct HeaderValue {
  double value = 0.0;
  long line = 0;
  std::string text;  // the header line, valid UTF-8
};

// What a reader's files are like, for the stages, writers and faces that
// must know: none of them asks a format by its name.
struct Traits {
  // Columns named by the Sea-Bird short names, with their units in
  // brackets (.cnv, .hex); else by plain words in any case (CSV).
  bool short_names = false;
  // Numbers right-aligned in fields, each column's printed form (and
  // width) learnt from its first number (.cnv).
  bool printed_fields = false;
  // Values worked out from raw counts (.hex), not read from text: a run
  // rounds them as its .cnv prints them before the vendor's steps.
  bool converted = false;
  // A header that may give the cast's position (a Sea-Bird header).
  bool header_position = false;
  // Rows that are CSV lines, which a CSV writer may copy as they stand.
  bool comma_separated = false;
  // A raw upload, Data Conversion's input: the one a calibration is for.
  bool raw = false;
};

struct Header {
  std::string format;  // the reader's name, for messages and the faces
  Traits traits;       // its reader's
  long line = 0;       // the CSV header row, or the .cnv *END* line
  std::vector<Column> columns;
  std::optional<double> bad_flag;        // the value that marks a missing sample
  std::optional<HeaderValue> latitude;   // degrees north
  std::optional<HeaderValue> longitude;  // degrees east
  std::string start_time;                // ISO 8601 where it could be read, else as written
  // Where the start time came from, as the vendor notes it ("NMEA time,
  // header", "DatCnv date, localtime"); empty when the header does not say.
  std::string start_time_source;
  std::string interval;  // .cnv: "decibars: 1", "seconds: 0.25", ...
  // The seconds between scans where the reader knows them exactly (a raw
  // .hex: 1/24 s where the interval line says 0.0416667); 0: only the
  // interval line says.
  double interval_seconds = 0.0;
  // A raw file's calibration, as its reader converted with it.
  std::shared_ptr<const Calibration> calibration;
  std::string text;  // CSV: the header row as it stands
  // The file's line end, its first line's: "\r\n" (a Windows file, as the
  // vendor's are) or "\n"; a writer of the same form keeps it.
  std::string line_end = "\n";
  // Sea-Bird: every header line before *END*, bytes as they stand, for a
  // writer that keeps them.
  std::vector<std::string> lines;
  // What the reader tells the user of how it read the file (a .hex: where
  // its calibration came from), as lines for standard error.
  std::vector<std::string> notes;
  // The vendor's module a reader does the work of (a .hex: Data
  // Conversion, "datcnv"), for a .cnv writer to record as the vendor's
  // would, before the lines of the stages.
  struct Module {
    std::string name;                     // "datcnv"
    std::string date_note;                // after the date line's version
    std::string also_read;                // a file read beside the input (its calibration)
    std::vector<std::string> parameters;  // "datcnv_skipover = 0"
  };
  std::optional<Module> module;

  // A column as messages name it: a CSV name in lower case, trimmed.
  std::string label(std::size_t column) const;
};

class Source {
 public:
  virtual ~Source() = default;
  Source(const Source &) = delete;
  Source &operator=(const Source &) = delete;

  const Header &header() const { return header_; }

  // Fields of these columns, in this order, must be numbers (the bad value
  // and nan included): the first that is not stops the read with its error.
  void require(std::vector<std::size_t> columns) { required_ = std::move(columns); }
  // The value that marks a missing sample, instead of the header's.
  void set_bad_value(std::optional<double> value) { bad_ = value; }
  const std::optional<double> &bad_value() const { return bad_; }
  // Whether scans carry the input's text (a survey pass needs only the
  // numbers).
  void keep_text(bool keep) { keep_text_ = keep; }
  // The columns a pass reads, one flag per column (empty: all); the others
  // are NaN and blank. Those that must be numbers are read whatever it says,
  // and every column of a scan whose text is kept.
  void read_only(std::vector<bool> columns) {
    for (const std::size_t i : required_)
      if (i < columns.size()) columns[i] = true;
    read_only_ = std::move(columns);
  }

  // Fills the next scan: v[0, n) and cell for the header's n columns, its
  // line and text. False at the end of the input, or on an error (error()).
  virtual bool next(Scan &scan) = 0;
  // The columns read_only left out of the scan next() filled last, read
  // now, while it is the last one read: the scan is then as a pass that
  // reads every column fills it. Nothing for any other scan.
  virtual void read_rest(Scan & /*scan*/) {}
  const std::optional<Error> &error() const { return error_; }
  // Back to the first scan, for another pass; false (error() says why) when
  // the input cannot be read again.
  virtual bool rewind() = 0;
  // What the reader tells the user of what it read, once the last scan is
  // read (a .hex: the scans its instrument lost).
  virtual std::vector<std::string> end_notes() const { return {}; }

 protected:
  Source() = default;
  Header header_;
  std::vector<std::size_t> required_;
  std::optional<double> bad_;
  bool keep_text_ = true;
  std::vector<bool> read_only_;
  std::optional<Error> error_;
};

// A format, as its reader declares itself in its own file: its name, its
// traits, whether the start of a file (its first bytes, up to 64 KiB) is
// its own, its reader over a file positioned at its start, and the options
// of its own (what its files cannot say for themselves).
struct Format {
  const char *name;
  const char *description;
  // What its file is, for a file of no format: "a raw .hex" and "'*' header
  // lines to *END*, then a scan a line in hex digits".
  const char *called;
  const char *shape;
  Traits traits;
  bool (*recognise)(std::string_view start);
  std::unique_ptr<Source> (*open)(std::FILE *in, const std::string &start, const Settings &settings,
                                  std::optional<Error> &error);
  std::vector<Option> options;
  // What its options cannot say alone; null: nothing.
  std::optional<OptionError> (*check)(const Settings &settings) = nullptr;
};

// Every format, as readers.def lists them: the order they are tried in,
// the last taking any text.
const std::vector<const Format *> &formats();
const Format *find_format(std::string_view name);
// "hex, cnv or csv"
std::string format_names();

// The options of reading (--format, --sensor, --bad-value), then each
// reader's own.
std::vector<Option> reader_options();
// Each reader's check of its options.
std::optional<OptionError> check_readers(const Settings &settings);

// Reads the header of `in` and returns the reader of its scans: the format
// `settings.format` names, else the one its content is. On a bad header,
// `error` is set and the result is null.
std::unique_ptr<Source> open_source(std::FILE *in, const Settings &settings,
                                    std::optional<Error> &error);

}  // namespace seawater::cast

#endif
