// Streaming CSV input: lines from a FILE in fixed memory, split into fields.
#ifndef SEAWATER_TOOLS_CSV_HPP
#define SEAWATER_TOOLS_CSV_HPP

#include <cstddef>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace seawater::tool {

// Reads lines ending in LF or CRLF; the last line needs no terminator. The
// buffer grows to hold the longest line, up to max_line bytes.
class LineReader {
 public:
  static constexpr std::size_t max_line = std::size_t{64} << 20;

  explicit LineReader(std::FILE *in);

  // The next line without its terminator. Returns false at the end of the
  // input, or on a read error or an overlong line (see error()).
  bool next(std::string_view &line);
  // 1-based number of the line last returned.
  long line_number() const { return line_number_; }
  // Set when next() returned false for a reason other than the end.
  const std::optional<std::string> &error() const { return error_; }

 private:
  bool fill();

  std::FILE *in_;
  std::vector<char> buf_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  long line_number_ = 0;
  std::optional<std::string> error_;
};

struct Field {
  std::string_view raw;    // as it stands in the line, quotes included
  std::string_view value;  // unquoted text (quoted fields with "" are unescaped into storage)
};

// Splits a line at commas outside double quotes. A quoted field has "" for a
// quote inside it. Returns an error for an unterminated quote or text after
// a closing quote. `storage` holds unescaped text of quoted fields.
std::optional<std::string> split_fields(std::string_view line, std::vector<Field> &fields,
                                        std::deque<std::string> &storage);

}  // namespace seawater::tool

#endif
