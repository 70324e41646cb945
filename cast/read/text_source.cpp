#include "text_source.hpp"

#include <limits>

#include "numbers.hpp"
#include "text.hpp"

namespace seawater::cast {

std::optional<Error> TextSource::open(std::FILE *in, const std::string &start) {
  in_ = in;
  const long at = std::ftell(in);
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
  error_ = start_reading({});
  if (!error_ && header_.columns.size() != columns)
    error_ = Error{header_.line, "", "the input changed while it was read"};
  return !error_;
}

bool TextSource::next(Scan &scan) {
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
      begin[i] = static_cast<std::uint32_t>(raw_[i].data() - line.data());
      size[i] = static_cast<std::uint32_t>(raw_[i].size());
    }
  }
  scan.cell.resize(n);
  // Through pointers held here: a Cell is a byte, and a store of one could
  // otherwise be taken to change any of the vectors.
  Cell *const cells = scan.cell.data();
  double *const values = scan.v.data();
  const std::string_view *const text = value_.data();
  const bool some = !keep_text_ && read_only_.size() == n;
  const bool has_bad = bad_.has_value();
  const double bad = has_bad ? *bad_ : 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    double v = nan;
    Cell c = Cell::number;
    if (some && !read_only_[i]) {
      c = Cell::blank;  // a column this pass does not read
    } else if (!plain_decimal(text[i], v)) {
      if (is_blank(text[i]))
        c = Cell::blank;
      else if (parse_number(text[i], v))
        c = Cell::text, v = nan;
    }
    if (c == Cell::number && has_bad && v == bad) c = Cell::missing, v = nan;
    cells[i] = c;
    values[i] = v;
  }
  for (const std::size_t i : required_) {
    if (cells[i] == Cell::number || cells[i] == Cell::missing) continue;
    double v = 0.0;
    error_ = Error{scan.line, header_.label(i), parse_number(value_[i], v).value_or("")};
    return false;
  }
  return true;
}

}  // namespace seawater::cast
