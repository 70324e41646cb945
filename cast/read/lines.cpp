/*
 * Splits a stdio stream into lines inside one growing buffer. The unread bytes lie between begin_
 * and end_; next() searches them for a newline and calls fill() when there is none. The views it
 * hands out point into that buffer, so a line must be used or copied before the following next(),
 * which may move or reallocate the bytes.
 */
#include "lines.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text.hpp"

namespace seawater::cast {

LineReader::LineReader(std::FILE *in, std::string_view start)
    : in_(in), buf_(std::max(std::size_t{1} << 16, start.size())) {
  if (!start.empty()) std::memcpy(buf_.data(), start.data(), start.size());
  end_ = start.size();
}

bool LineReader::fill() {
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buf_.size()) {
    // The unread bytes already start at 0 here, so a full buffer holds one unfinished line.
    // Doubling from 64 KiB reaches the 64 MiB limit after ten steps.
    if (buf_.size() >= max_line) {
      error_ = "line longer than " + std::to_string(max_line >> 20) + " MiB";
      return false;
    }
    buf_.resize(buf_.size() * 2);
  }
  const std::size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, in_);
  end_ += got;
  if (got == 0) {
    if (std::ferror(in_)) {
      error_ = "read error: " + error_text(errno);
      return false;
    }
    eof_ = true;
  }
  return true;
}

bool LineReader::next(std::string_view &line) {
  std::size_t scanned = begin_;
  for (;;) {
    const char *start = buf_.data() + scanned;
    const auto *nl = static_cast<const char *>(std::memchr(start, '\n', end_ - scanned));
    if (nl != nullptr) {
      const auto stop = static_cast<std::size_t>(nl - buf_.data());
      std::size_t len = stop - begin_;
      crlf_ = len > 0 && buf_[stop - 1] == '\r';
      if (crlf_) --len;
      line = std::string_view(buf_.data() + begin_, len);
      begin_ = stop + 1;
      ++line_number_;
      return true;
    }
    if (eof_) {
      if (begin_ == end_) return false;
      std::size_t len = end_ - begin_;
      crlf_ = buf_[end_ - 1] == '\r';
      if (crlf_) --len;
      line = std::string_view(buf_.data() + begin_, len);
      begin_ = end_;
      ++line_number_;
      return true;
    }
    const std::size_t offset = end_ - begin_;
    if (!fill()) {
      ++line_number_;  // the error belongs to the line being read
      return false;
    }
    // fill() may have shifted the bytes, so the position is rebuilt from begin_; what was searched
    // is not searched again.
    scanned = begin_ + offset;
  }
}

}  // namespace seawater::cast
