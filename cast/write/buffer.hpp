// Buffered output in fixed memory: text and numbers are formatted straight
// into the buffer, and a piece longer than the buffer goes out on its own
// (a reservation longer than it makes it that long). The first failure is
// kept, with its errno.
#ifndef SEAWATER_CAST_WRITE_BUFFER_HPP
#define SEAWATER_CAST_WRITE_BUFFER_HPP

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "numbers.hpp"

namespace seawater::cast {

class OutBuffer {
 public:
  explicit OutBuffer(std::FILE *out) : out_(out), buf_(kSize) {}

  void append(std::string_view text) {
    if (text.size() > buf_.size() - used_) {
      flush();
      if (text.size() > buf_.size()) {
        write(text.data(), text.size());
        return;
      }
    }
    std::memcpy(buf_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void append(char c) {
    if (used_ == buf_.size()) flush();
    buf_[used_++] = c;
  }
  // In the shortest form that reads back exactly (precision 0), or with
  // that many significant digits.
  void number(double v, int precision) {
    if (buf_.size() - used_ < kNumber) flush();
    char *first = buf_.data() + used_;
    used_ =
        static_cast<std::size_t>(format_number(first, first + kNumber, v, precision) - buf_.data());
  }
  // Room for `n` characters written straight into the buffer by the caller,
  // who then calls commit with the count written (at most n).
  char *reserve(std::size_t n) {
    if (buf_.size() - used_ < n) {
      flush();
      if (n > buf_.size()) buf_.resize(n);
    }
    return buf_.data() + used_;
  }
  void commit(std::size_t n) { used_ += n; }

  bool flush() {
    if (used_ > 0) write(buf_.data(), used_);
    used_ = 0;
    return errno_ == 0;
  }
  // Flushes the stream too.
  bool close() {
    if (flush() && std::fflush(out_) != 0) errno_ = errno != 0 ? errno : EIO;
    return errno_ == 0;
  }
  int error() const { return errno_; }

 private:
  void write(const char *data, std::size_t n) {
    if (errno_ != 0) return;
    errno = 0;
    if (std::fwrite(data, 1, n, out_) != n) errno_ = errno != 0 ? errno : EIO;
  }

  static constexpr std::size_t kSize = std::size_t{1} << 16;
  static constexpr std::size_t kNumber = 64;
  std::FILE *out_;
  std::vector<char> buf_;
  std::size_t used_ = 0;
  int errno_ = 0;
};

}  // namespace seawater::cast

#endif
