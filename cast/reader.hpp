// Readers of cast files: bytes in, named columns with units and rows of text
// fields out. One reader per format (CSV, Sea-Bird .cnv) behind this
// interface; what is computed from the columns is not their business.
#ifndef SEAWATER_CAST_READER_HPP
#define SEAWATER_CAST_READER_HPP

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace seawater::cast {

enum class Format { csv, cnv };

// A problem with the input, where it is: 1-based line (0 for none) and the
// column's name (empty for none).
struct Error {
  long line = 0;
  std::string column;
  std::string message;
};

struct Column {
  std::string name;         // CSV header field, or .cnv short name; valid UTF-8
  std::string unit;         // .cnv: the text in brackets; empty when none
  std::string description;  // .cnv: the text before the brackets
};

// A value read from a header line, with where it came from.
struct HeaderValue {
  double value = 0.0;
  long line = 0;
  std::string text;  // the header line, valid UTF-8
};

struct Header {
  Format format = Format::csv;
  long line = 0;  // the CSV header row, or the .cnv *END* line
  std::vector<Column> columns;
  std::optional<double> bad_flag;        // the value that marks a missing sample
  std::optional<HeaderValue> latitude;   // degrees north
  std::optional<HeaderValue> longitude;  // degrees east
  std::string start_time;                // ISO 8601 where it could be read, else as written
  std::string interval;                  // .cnv: "decibars: 1", "seconds: 0.25", ...
  std::string text;                      // CSV: the header row as it stands
};

class Reader {
 public:
  virtual ~Reader() = default;
  Reader(const Reader &) = delete;
  Reader &operator=(const Reader &) = delete;

  const Header &header() const { return header_; }
  // Moves to the next data row. False at the end of the input, or on an
  // error (then error() is set).
  virtual bool next() = 0;
  // The current row: its line, one text field per column, and for CSV the
  // line as it stands (empty for .cnv). Valid until the next call.
  long line() const { return line_; }
  const std::vector<std::string_view> &fields() const { return fields_; }
  std::string_view text() const { return text_; }
  const std::optional<Error> &error() const { return error_; }

 protected:
  Reader() = default;
  Header header_;
  long line_ = 0;
  std::vector<std::string_view> fields_;
  std::string_view text_;
  std::optional<Error> error_;
};

// "NAME: line L, column C: message", as far as the error says where.
std::string format_error(const std::string &input_name, const Error &error);

// Reads the header of `in` and returns the reader for its rows. The format is
// recognised from the content (a .cnv file starts with '*' header lines)
// unless `format` is given. On a bad header, `error` is set and the result
// is null.
std::unique_ptr<Reader> open_reader(std::FILE *in, std::optional<Format> format,
                                    std::optional<Error> &error);

}  // namespace seawater::cast

#endif
