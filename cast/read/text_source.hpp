// A reader of a text format: the format's own subclass reads the header and
// cuts rows into fields; this turns the fields into numbers, with what each
// held, and reads the file again from its start for another pass.
#ifndef SEAWATER_CAST_READ_TEXT_SOURCE_HPP
#define SEAWATER_CAST_READ_TEXT_SOURCE_HPP

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lines.hpp"
#include "source.hpp"

namespace seawater::cast {

class TextSource : public Source {
 public:
  bool next(Scan &scan) final;
  void read_rest(Scan &scan) final;
  bool rewind() final;

  // Opens the reader on `in`, whose first bytes `start` were read already:
  // finds the first non-blank line and reads the header from there.
  std::optional<Error> open(std::FILE *in, const std::string &start);

 protected:
  TextSource() = default;

  // Reads the header, `first` being its first non-blank line.
  virtual std::optional<Error> read_header(std::string_view first) = 0;
  // The next row: its line and, for each column, the field's text as it
  // stands in the line (raw) and its value text (a CSV field unquoted).
  // False at the end, or on an error (error_ set).
  virtual bool next_row(std::string_view &line, std::vector<std::string_view> &raw,
                        std::vector<std::string_view> &value) = 0;

  std::unique_ptr<LineReader> lines_;

 private:
  std::optional<Error> start_reading(std::string_view start);

  std::FILE *in_ = nullptr;
  long offset_ = -1;  // where the file starts in `in`; -1: it cannot be read again
  std::vector<std::string_view> raw_, value_;
  long partial_ = 0;  // the line of the row in value_ when columns were left out of it
};

}  // namespace seawater::cast

#endif
