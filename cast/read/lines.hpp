// Lines of a text file in bounded memory: the buffer grows to the longest
// line, up to a limit.
#ifndef SEAWATER_CAST_LINES_HPP
#define SEAWATER_CAST_LINES_HPP

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace seawater::cast {

// Reads lines ending in LF or CRLF; the last line needs no terminator. The
// buffer grows to hold the longest line, up to max_line bytes.
class LineReader {
 public:
  static constexpr std::size_t max_line = std::size_t{64} << 20;

  // `start`: bytes already read from `in`, which come first.
  explicit LineReader(std::FILE *in, std::string_view start = {});

  // The next line without its terminator. Returns false at the end of the
  // input, or on a read error or an overlong line (see error()).
  bool next(std::string_view &line);
  // 1-based number of the line last returned.
  long line_number() const { return line_number_; }
  // Whether the line last returned ended in CRLF.
  bool crlf() const { return crlf_; }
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
  bool crlf_ = false;
  std::optional<std::string> error_;
};

}  // namespace seawater::cast

#endif
