/*
 * Turns the fields a format subclass cuts from each line into doubles and cell kinds, and restarts
 * the input for another pass. open must come first: it notes where the input began, creates the
 * line reader and hands the first non-blank line to read_header. Then next pulls a row through
 * next_row and converts it, sometimes leaving columns unread; read_rest fills those in while
 * value_ still holds that row. rewind repeats the opening from the noted position.
 */
#include "text_source.hpp"

#include <limits>

#include "numbers.hpp"
#include "text.hpp"

namespace seawater::cast {

std::optional<Error> TextSource::open(std::FILE *in, const std::string &start) {
  in_ = in;
  const long at = std::ftell(in);
  // The bytes in `start` are already consumed, so step back over them: at 612 after 512 bytes, the
  // input begins at 100.
  offset_ = at < 0 ? -1 : at - static_cast<long>(start.size());
  return start_reading(start);
}

std::optional<Error> TextSource::start_reading(std::string_view start) {
  lines_ = std::make_unique<LineReader>(in_, start);
  std::string_view first;
  for (;;) {
    if (!lines_->next(first)) {
      if (lines_->error()) return Error{lines_->line_number(), "", *lines_->error()};
      return Error{0, "", "empty input, expected a header row"};
    }
    // Stripped before the blank test, so a first line holding only the byte order mark is skipped
    // too.
    if (lines_->line_number() == 1 && starts_with(first, "\xEF\xBB\xBF")) first.remove_prefix(3);
    if (!is_blank(first)) break;
  }
  header_.line_end = lines_->crlf() ? "\r\n" : "\n";
  return read_header(first);
}

bool TextSource::rewind() {
  if (offset_ < 0 || std::fseek(in_, offset_, SEEK_SET) != 0) {
    error_ = Error{0, "", "the input cannot be read a second time"};
    return false;
  }
  std::clearerr(in_);
  const std::size_t columns = header_.columns.size();
  header_ = Header{};
  // No `start` this time: the seek went back before those bytes, and the reader gets them from the
  // file.
  error_ = start_reading({});
  if (!error_ && header_.columns.size() != columns)
    error_ = Error{header_.line, "", "the input changed while it was read"};
  return !error_;
}

namespace {

// What a field holds, and its value (NaN but for a number); `bad` the
// value that marks a missing sample, where has_bad.
inline void read_field(std::string_view t, bool has_bad, double bad, Cell &cell, double &value) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  double v = nan;
  Cell c = Cell::number;
  if (!plain_decimal(t, v)) {
    if (is_blank(t))
      c = Cell::blank;
    else if (parse_number(t, v))
      c = Cell::text, v = nan;
  }
  // With bad -9.99, "-9.990" becomes missing; a NaN equals nothing, so it stays a number.
  if (c == Cell::number && has_bad && v == bad) c = Cell::missing, v = nan;
  cell = c;
  value = v;
}

}  // namespace

bool TextSource::next(Scan &scan) {
  partial_ = 0;
  std::string_view line;
  if (!next_row(line, raw_, value_)) return false;
  const std::size_t n = header_.columns.size();
  scan.line = lines_->line_number();
  scan.texted = keep_text_;
  if (keep_text_) {
    scan.text.assign(line);
    scan.field_begin.resize(n);
    scan.field_size.resize(n);
    std::uint32_t *begin = scan.field_begin.data(), *size = scan.field_size.data();
    for (std::size_t i = 0; i < n; ++i) {
      // Offsets, not views, because scan keeps its own copy of the line: in "1.5,abc" the second
      // field is begin 4, size 3. raw_ must therefore point into `line`.
      begin[i] = static_cast<std::uint32_t>(raw_[i].data() - line.data());
      size[i] = static_cast<std::uint32_t>(raw_[i].size());
    }
  }
  scan.cell.resize(n);
  // Through pointers held here: a Cell is a byte, and a store of one could
  // otherwise be taken to change any of the vectors.
  Cell *const cells = scan.cell.data();
  // v is not resized here; it must already hold at least n values.
  double *const values = scan.v.data();
  const std::string_view *const text = value_.data();
  const bool has_bad = bad_.has_value();
  const double bad = has_bad ? *bad_ : 0.0;
  if (!keep_text_ && read_only_.size() == n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (read_only_[i]) {
        read_field(text[i], has_bad, bad, cells[i], values[i]);
      } else {  // a column this pass does not read
        cells[i] = Cell::blank;
        values[i] = std::numeric_limits<double>::quiet_NaN();
      }
    }
    partial_ = scan.line;
  } else {
    for (std::size_t i = 0; i < n; ++i) read_field(text[i], has_bad, bad, cells[i], values[i]);
  }
  for (const std::size_t i : required_) {
    // A missing sample passes, but blank or text ends the pass. A column skipped above counts as
    // blank, so required columns must be among those read.
    if (cells[i] == Cell::number || cells[i] == Cell::missing) continue;
    double v = 0.0;
    error_ = Error{scan.line, header_.label(i), parse_number(value_[i], v).value_or("")};
    partial_ = 0;
    return false;
  }
  return true;
}

void TextSource::read_rest(Scan &scan) {
  // value_ holds only the latest row, so an earlier scan is left alone.
  if (partial_ == 0 || scan.line != partial_) return;
  partial_ = 0;
  const bool has_bad = bad_.has_value();
  const double bad = has_bad ? *bad_ : 0.0;
  for (std::size_t i = 0; i < read_only_.size(); ++i)
    if (!read_only_[i]) read_field(value_[i], has_bad, bad, scan.cell[i], scan.v[i]);
}

}  // namespace seawater::cast
