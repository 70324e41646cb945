#include "cnv.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "buffer.hpp"
#include "numbers.hpp"
#include "text.hpp"
#include "vocabulary.hpp"

namespace seawater::cast {

namespace {

// Room for any value's text: a fixed one of 309 digits and 20 decimals, or
// an exponent's of kExponentDigits.
constexpr std::size_t kText = cnv_text_room;
constexpr int kExponentDigits = 300;
// The fields of the fast path: at most kSlot characters, written whole.
constexpr std::size_t kSlot = 16;
constexpr char kSpaces[kSlot + 1] = "                ";
// What format_fitted_back may write before its end.
constexpr std::size_t kBefore = 24;
constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// "-9.990e-29": the bad value as every column writes it.
std::string bad_text(const Context &ctx) {
  return bad_flag_text(ctx.header.bad_flag.value_or(bad_flag));
}

int decimals_of(const ColumnInfo &c) { return c.decimals < 0 ? 4 : c.decimals; }

// The text of one value in its column's form, without padding, into
// out[0, kText); returns its length.
std::size_t put(char *out, const ColumnInfo &c, double v, bool span, const std::string &bad) {
  if (std::isnan(v)) {
    std::copy(bad.begin(), bad.end(), out);
    return bad.size();
  }
  if (c.print == Print::integer)
    return static_cast<std::size_t>(format_fixed(out, out + kText, v, 0) - out);
  if (c.print == Print::derived)
    return static_cast<std::size_t>(format_derived(out, out + kText, v, decimals_of(c)) - out);
  if (c.print == Print::derived_exponent)
    return static_cast<std::size_t>(format_derived_exponent(out, out + kText, v) - out);
  // A column whose form is known from nowhere (a CSV input's, one whose
  // input values were all bad, or one a stage added without a form): the
  // shortest text that reads back as the same double if it fits the field
  // with a space before it, else as many decimals as fit, else four digits
  // and an exponent.
  if (c.decimals < 0 && c.print != Print::exponent)
    return static_cast<std::size_t>(format_fitted(out, out + kText, v, c.width - 1) - out);
  if (c.print == Print::exponent) {
    const int d = span && c.span_decimals >= 0 ? c.span_decimals : decimals_of(c);
    // Its digits as printf's "%.*e" gives them, an exact binary tie to even.
    return static_cast<std::size_t>(
        format_exponent(out, out + kText, v, std::min(d, kExponentDigits)) - out);
  }
  const char *stop = format_fixed(out, out + kText, v, decimals_of(c));
  // Too long for its field: the vendor falls back to four digits and an
  // exponent.
  if (stop - out > c.width)
    return static_cast<std::size_t>(format_exponent(out, out + kText, v, 4) - out);
  return static_cast<std::size_t>(stop - out);
}

std::string text(const ColumnInfo &c, double v, bool span, const std::string &bad) {
  char buf[kText];
  return {buf, put(buf, c, v, span, bad)};
}

// Whether the rows can go straight into `out`, and its header be written
// before them at the end: a regular file of its own (the temporary file of
// --output), empty, written at its offsets (not appended to).
bool writable_in_place(std::FILE *out) {
  const int fd = ::fileno(out);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_APPEND) == 0 && std::ftell(out) == 0;
}

// The whole of a pread or a pwrite, or false with errno.
bool whole_pread(int fd, char *data, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t r = ::pread(fd, data, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;
      return false;
    }
    data += r, n -= static_cast<std::size_t>(r), at += r;
  }
  return true;
}
bool whole_pwrite(int fd, const char *data, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t r = ::pwrite(fd, data, n, at);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;
      return false;
    }
    data += r, n -= static_cast<std::size_t>(r), at += r;
  }
  return true;
}

// Moves `length` bytes of the file written through `fd`, at `path`, from
// offset `from` to `to`, in chunks taken from the end when moving them up;
// false with errno. The file is read through a descriptor of its own
// (the writing one may not read), checked to be the same file.
bool move_bytes(int fd, const std::string &path, off_t from, off_t to, off_t length) {
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat a {
  }, b{};
  bool ok = ::fstat(fd, &a) == 0 && ::fstat(in, &b) == 0;
  if (ok && (a.st_dev != b.st_dev || a.st_ino != b.st_ino)) {
    ok = false;
    errno = ESTALE;
  }
  std::vector<char> chunk(std::size_t{1} << 20);
  const auto size = static_cast<off_t>(chunk.size());
  for (off_t done = 0; ok && done < length;) {
    const off_t n = std::min(size, length - done);
    const off_t at = to > from ? length - done - n : done;
    ok = whole_pread(in, chunk.data(), static_cast<std::size_t>(n), from + at) &&
         whole_pwrite(fd, chunk.data(), static_cast<std::size_t>(n), to + at);
    done += n;
  }
  const int error = errno;
  ::close(in);
  errno = error;
  return ok && (to > from || ::ftruncate(fd, to + length) == 0);
}

// The header's lines as the file holds them, with the input's line ends.
std::string header_text(const Context &ctx, const CnvSummary &summary) {
  const std::string &end = ctx.header.line_end;
  std::string out;
  for (const std::string &line : cnv_header(ctx, summary)) {
    out += line;
    out += end;
  }
  out += end_line;
  out += end;
  return out;
}

class CnvWriter final : public Sink {
 public:
  // `path`: where `out` is a file of its own (--output's temporary), else
  // empty.
  CnvWriter(std::FILE *out, std::string path) : out_(out), path_(std::move(path)) {}

  void begin(const Context &ctx) override {
    rows_ = 0;
    // The rows wait in a temporary file until nvalues and the spans are
    // known, unless the output is a file of our own.
    in_place_ = !path_.empty() && writable_in_place(out_);
    buffer_.reset();
    if (!in_place_) {
      spool_.reset(std::tmpfile());
      if (!spool_) errno_ = errno != 0 ? errno : EIO;
      if (spool_) buffer_ = std::make_unique<OutBuffer>(spool_.get());
    }
    summary_ = CnvSummary{};
    bad_text_ = bad_text(ctx);
  }

  void row(const Scan &scan, const Context &ctx) override {
    if (!summary_.started()) start(ctx);
    if (!buffer_) return;
    const std::vector<std::size_t> &columns = summary_.columns();
    if (copy_ && scan.has_text()) {
      // A copy: the row as it was read.
      summary_.add(scan);
      buffer_->append(scan.text);
      finish_row();
      return;
    }
    // Each field straight into the buffer, right-aligned.
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const ColumnInfo &c = ctx.schema[columns[k]];
      const double v = scan.v[columns[k]];
      summary_.see(k, v);
      if (std::fabs(v) < fast_[k].below) {
        // Most values: a field of spaces, then their digits written
        // backwards into it.
        char *out = buffer_->reserve(kSlot);
        std::memcpy(out, kSpaces, kSlot);
        format_fixed_back(out + c.width, v, fast_[k].decimals);
        buffer_->commit(static_cast<std::size_t>(c.width));
        continue;
      }
      if (c.decimals < 0 && c.print == Print::fixed && c.width >= 11 &&
          c.width <= static_cast<int>(kSlot)) {
        // A column of no known form (yet: the first number of a column
        // whose first values were bad gives it one): most of its values
        // the same way (an exponent's text is 11 characters at most here),
        // into a field after room for what may come before it.
        char *out = buffer_->reserve(kBefore + kSlot);
        std::memcpy(out + kBefore, kSpaces, kSlot);
        const char *first = format_fitted_back(out + kBefore + c.width, v, c.width - 1);
        if (first != nullptr && first >= out + kBefore) {
          std::memmove(out, out + kBefore, kSlot);
          buffer_->commit(static_cast<std::size_t>(c.width));
          continue;
        }
      }
      char field[kText];
      const std::size_t n = put(field, c, v, false, bad_text_);
      const auto width = static_cast<std::size_t>(std::max(c.width, 0));
      const std::size_t pad = n < width ? width - n : 0;
      char *out = buffer_->reserve(pad + n);
      std::memset(out, ' ', pad);
      std::memcpy(out + pad, field, n);
      buffer_->commit(pad + n);
    }
    summary_.count();
    finish_row();
  }

  bool numbers() const override { return false; }

  void end(const Context &ctx) override {
    if (ctx.aborted && ctx.late_header) return;
    if (!summary_.started()) start(ctx);
    if (errno_ != 0 || !buffer_) return;
    if (in_place_) {
      finish_in_place(ctx);
      return;
    }
    if (!buffer_->flush() || std::fflush(spool_.get()) != 0) {
      errno_ = buffer_->error() != 0 ? buffer_->error() : EIO;
      return;
    }
    OutBuffer out(out_);
    wrote_ = true;
    out.append(header_text(ctx, summary_));
    // Then the rows, from the spool.
    std::rewind(spool_.get());
    std::vector<char> chunk(std::size_t{1} << 16);
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), spool_.get())) > 0;)
      out.append(std::string_view(chunk.data(), n));
    if (std::ferror(spool_.get())) errno_ = EIO;
    if (!out.close() && errno_ == 0) errno_ = out.error();
  }

 private:
  void finish_row() {
    if (crlf_) buffer_->append('\r');
    buffer_->append('\n');
    ++rows_;
    if (buffer_->error() != 0) errno_ = buffer_->error();
  }

  // The written columns, how each prints, and where the rows go.
  void start(const Context &ctx) {
    summary_.start(ctx);
    crlf_ = ctx.header.line_end == "\r\n";
    // A row is copied while the columns are the input's, in its order.
    const std::vector<std::size_t> &written = summary_.columns();
    copy_ =
        ctx.copy && ctx.header.traits.printed_fields && written.size() == ctx.header.columns.size();
    for (std::size_t k = 0; k < written.size() && copy_; ++k) copy_ = written[k] == k;
    // The values of each column that fit its field in the fast form.
    fast_.clear();
    for (const std::size_t c : summary_.columns()) {
      const ColumnInfo &info = ctx.schema[c];
      const bool fixed = info.print == Print::fixed && info.decimals >= 0 && info.decimals <= 9;
      Fast f{0.0, fixed ? info.decimals : 0};
      if ((fixed || info.print == Print::integer) && info.width <= static_cast<int>(kSlot)) {
        // Whole digits beside a sign, the point and the decimals; below
        // 10^n - 1 the value rounds to at most n of them.
        const int n = std::min(info.width - 1 - f.decimals - (f.decimals > 0 ? 1 : 0), 9);
        if (n >= 1) f.below = std::pow(10.0, n) - 1.0;
      }
      fast_.push_back(f);
    }
    if (in_place_) {
      // Room for the header as it would read now: nvalues and the spans
      // are padded to a fixed width, so it is most often its final length.
      room_ = static_cast<long>(header_text(ctx, summary_).size());
      if (std::fseek(out_, room_, SEEK_SET) != 0) {
        errno_ = errno != 0 ? errno : EIO;
        return;
      }
      buffer_ = std::make_unique<OutBuffer>(out_);
    }
  }

  // The rows are in the output after room_ bytes: the header goes before
  // them, the rows moved first when it is not room_ bytes long.
  void finish_in_place(const Context &ctx) {
    wrote_ = true;
    if (!buffer_->flush() || std::fflush(out_) != 0) {
      errno_ = buffer_->error() != 0 ? buffer_->error() : (errno != 0 ? errno : EIO);
      return;
    }
    const long written = std::ftell(out_);
    const std::string header = header_text(ctx, summary_);
    const int fd = ::fileno(out_);
    const auto size = static_cast<long>(header.size());
    if (written < room_ ||
        (size != room_ && !move_bytes(fd, path_, room_, size, written - room_)) ||
        !whole_pwrite(fd, header.data(), header.size(), 0) || std::fseek(out_, 0, SEEK_END) != 0)
      errno_ = errno != 0 ? errno : EIO;
  }

  // A column whose values below `below` (in magnitude) print in its field
  // by format_fixed_back with these decimals (a form known when the first
  // row is written stays).
  struct Fast {
    double below;
    int decimals;
  };

  std::FILE *out_;
  std::string path_;       // of the output, a file of its own (--output's); or empty
  bool in_place_ = false;  // the rows go straight into it
  long room_ = 0;          // the bytes before them
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> spool_{nullptr, &std::fclose};
  std::unique_ptr<OutBuffer> buffer_;
  CnvSummary summary_;
  std::vector<Fast> fast_;
  std::string bad_text_;
  bool crlf_ = false;  // the input's line end
  bool copy_ = false;  // rows read go out as they were read
};

}  // namespace

void CnvSummary::start(const Context &ctx) {
  const Schema &schema = ctx.schema;
  columns_.clear();
  // No bin centre: in the vendor's layout the pressure column says where a
  // bin stands.
  std::copy_if(schema.order().begin(), schema.order().end(), std::back_inserter(columns_),
               [&](std::size_t c) {
                 return !schema[c].internal && !schema[c].omitted &&
                        schema[c].role != Role::bin_centre;
               });
  lo_.assign(columns_.size(), std::numeric_limits<double>::infinity());
  hi_.assign(columns_.size(), -std::numeric_limits<double>::infinity());
  rows_ = 0;
  started_ = true;
}

void CnvSummary::add(const Scan &scan) {
  for (std::size_t k = 0; k < columns_.size(); ++k) see(k, scan.v[columns_[k]]);
  count();
}

namespace {

// Whether two header lines "# KEY = A, B" say the same: the same key, and
// each value the same number (or, where not numbers, the same text),
// blanks aside.
bool states_the_same(std::string_view a, std::string_view b) {
  const std::size_t ea = a.find('='), eb = b.find('=');
  if (ea == std::string_view::npos || eb == std::string_view::npos) return false;
  std::vector<std::string_view> ka, kb;
  split_blank(a.substr(0, ea), ka);
  split_blank(b.substr(0, eb), kb);
  if (ka != kb) return false;
  a.remove_prefix(ea + 1);
  b.remove_prefix(eb + 1);
  for (;;) {
    const std::size_t ca = a.find(','), cb = b.find(',');
    const std::string_view va = trim(a.substr(0, ca)), vb = trim(b.substr(0, cb));
    double x = 0.0, y = 0.0;
    const bool numbers = !parse_number(va, x) && !parse_number(vb, y);
    if (numbers ? !(x == y || (std::isnan(x) && std::isnan(y))) : va != vb) return false;
    if ((ca == std::string_view::npos) != (cb == std::string_view::npos)) return false;
    if (ca == std::string_view::npos) return true;
    a.remove_prefix(ca + 1);
    b.remove_prefix(cb + 1);
  }
}

}  // namespace

// The input's header with the lines this run changes: nquan, nvalues, the
// name and span lines, the interval, the stages' lines before
// "# file_type". A header that has none of them (CSV input) gets them.
std::vector<std::string> cnv_header(const Context &ctx, const CnvSummary &summary) {
  const Schema &schema = ctx.schema;
  const std::vector<std::size_t> &columns = summary.columns_;
  const std::string bad = bad_text(ctx);
  int pad = ctx.padding;
  // Unless a stage says, the padding the input's nvalues line has.
  for (const std::string &raw : ctx.header.lines)
    if (pad == 0 && cnv_line(trim(raw)) == CnvLine::nvalues && !raw.empty() && raw.back() == ' ')
      pad = static_cast<int>(raw.size());
  CnvHeader own;
  own.rows = summary.rows_;
  own.padding = pad;
  own.bad_flag = bad;
  own.before_file_type = ctx.header_lines;
  if (!ctx.interval.empty()) own.interval = interval_line(ctx.interval, pad);
  std::vector<std::string> names;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const ColumnInfo &c = schema[columns[k]];
    own.names.push_back(cnv_definition(c));
    names.push_back(name_line(k, own.names.back()));
    const bool any = summary.lo_[k] <= summary.hi_[k];
    const double nan = std::numeric_limits<double>::quiet_NaN();
    own.spans.push_back(span_line(k, text(c, any ? summary.lo_[k] : nan, true, bad),
                                  text(c, any ? summary.hi_[k] : nan, true, bad), c.width - 1,
                                  pad));
  }
  const std::vector<std::string> &spans = own.spans;
  const std::string nquan = nquan_line(columns.size());
  const std::string nvalues = nvalues_line(own.rows, pad);
  // A copy keeps each of the input's lines that states what this one
  // would: its own spacing, padding and number forms (a span of
  // "0.0000e00"); the name and span lines one for one, when as many.
  std::size_t raw_names = 0, raw_spans = 0;
  for (const std::string &raw : ctx.header.lines) {
    const CnvLine line = cnv_line(trim(raw));
    raw_names += line == CnvLine::name;
    raw_spans += line == CnvLine::span;
  }
  const bool names_kept = ctx.copy && raw_names == names.size();
  const bool spans_kept = ctx.copy && raw_spans == spans.size();
  const auto kept = [&](const std::string &raw, const std::string &ours) {
    return ctx.copy && states_the_same(raw, ours) ? raw : ours;
  };
  std::vector<std::string> lines;
  bool have_nquan = false, have_names = false, have_spans = false, have_type = false;
  std::size_t name_k = 0, span_k = 0;
  // The name or span lines: one for one where a copy keeps the input's,
  // else ours, all of them where the input's first one stands.
  const auto each_or_all = [&](const std::string &raw, bool one_for_one,
                               const std::vector<std::string> &ours, std::size_t &k, bool &have) {
    if (one_for_one)
      lines.push_back(kept(raw, ours[k++]));
    else if (!have)
      lines.insert(lines.end(), ours.begin(), ours.end());
    have = true;
  };
  for (const std::string &raw : ctx.header.lines) {
    switch (cnv_line(trim(raw))) {
      case CnvLine::nquan:
        lines.push_back(kept(raw, nquan));
        have_nquan = true;
        break;
      case CnvLine::nvalues:
        lines.push_back(kept(raw, nvalues));
        break;
      case CnvLine::name:
        each_or_all(raw, names_kept, names, name_k, have_names);
        break;
      case CnvLine::span:
        each_or_all(raw, spans_kept, spans, span_k, have_spans);
        break;
      case CnvLine::interval:
        lines.push_back(ctx.interval.empty() ? raw : own.interval);
        break;
      case CnvLine::file_type:
        if (!have_spans) lines.insert(lines.end(), spans.begin(), spans.end());
        have_spans = true;
        lines.insert(lines.end(), ctx.header_lines.begin(), ctx.header_lines.end());
        lines.push_back(raw);
        have_type = true;
        break;
      case CnvLine::other:
        lines.push_back(raw);
        break;
    }
  }
  // A header of our own (a CSV input's), as Data Conversion writes one.
  if (!have_nquan && !have_type) {
    const std::vector<std::string> mine = cnv_header_lines(own);
    lines.insert(lines.end(), mine.begin(), mine.end());
    return lines;
  }
  if (!have_nquan) {
    std::vector<std::string> mine = cnv_header_lines(own);
    mine.resize(mine.size() - 1 - own.before_file_type.size());  // no stages' lines, no file_type
    lines.insert(lines.end(), mine.begin(), mine.end());
  }
  if (!have_type) {
    lines.insert(lines.end(), ctx.header_lines.begin(), ctx.header_lines.end());
    lines.emplace_back(file_type_line);
  }
  return lines;
}

std::size_t cnv_text(char *out, const ColumnInfo &c, double v) { return put(out, c, v, false, ""); }

CnvPrinted::CnvPrinted(const ColumnInfo &c) : column_(&c) {
  // A fixed form, of fewer whole digits than leave room in the field for a
  // sign, the point and the decimals (below 10^n - 1 a value rounds to at
  // most n of them), reads back as round_to_decimals gives it.
  if ((c.print == Print::fixed && c.decimals >= 0 && c.decimals <= 15) ||
      c.print == Print::integer) {
    decimals_ = c.print == Print::integer ? 0 : c.decimals;
    const int n = std::min(c.width - 1 - decimals_ - (decimals_ > 0 ? 1 : 0), 15);
    if (n >= 1) below_ = kPow10[n] - 1.0;
  }
}

double CnvPrinted::other(double v) const {
  if (std::isnan(v) || v == 0.0) return v;  // 0 in any form (the flag)
  char buf[kText];
  const std::size_t n = put(buf, *column_, v, false, "");
  double out = v;
  std::from_chars(buf, buf + n, out);
  return out;
}

double cnv_printed(const ColumnInfo &c, double v) { return CnvPrinted(c)(v); }

// An input column's as the file wrote it (under its new name, if renamed);
// an added column's the stage's (a vendor's name line), else from the
// schema.
std::string cnv_definition(const ColumnInfo &c) {
  if (!c.definition.empty()) {
    if (!c.input) return c.definition;
    // The file's own bytes (a Latin-1 name as it stands) while the column
    // has the file's name, with a rename's suffix after them ("flag_2").
    const std::size_t colon = c.definition.find(':');
    const std::string raw(trim(std::string_view(c.definition).substr(0, colon)));
    const std::string name = to_utf8(raw);
    const std::string rest = colon == std::string::npos ? "" : c.definition.substr(colon);
    if (starts_with(c.name, name)) return raw + c.name.substr(name.size()) + rest;
    return c.name + rest;
  }
  std::string d = c.name + ": " + (c.description.empty() ? c.long_name : c.description);
  if (!c.unit.empty()) d += " [" + c.unit + "]";
  return d;
}

std::string cnv_form(const ColumnInfo &c) {
  const std::string w = std::to_string(c.width);
  switch (c.print) {
    case Print::integer:  // as a file shows it: no decimals
      return "%" + w + ".0f";
    // The vendor's derived forms as the nearest printf form: the noise of
    // an exact 0 and the values beyond the field are %.4e in the file.
    case Print::exponent:
    case Print::derived_exponent:
      return "%" + w + "." + std::to_string(decimals_of(c)) + "e";
    case Print::fixed:
    case Print::derived:
      break;
  }
  return c.decimals < 0 ? std::string() : "%" + w + "." + std::to_string(c.decimals) + "f";
}

bool set_cnv_form(ColumnInfo &c, std::string_view form) {
  if (form.empty()) return true;
  if (form.front() != '%') return false;
  const char *p = form.data() + 1;
  const char *const end = form.data() + form.size();
  int width = 0, decimals = 0;
  auto r = std::from_chars(p, end, width);
  if (r.ec != std::errc{} || width < 1 || width > 100 || r.ptr == end) return false;
  p = r.ptr;
  if (*p == 'd' && p + 1 == end) {
    c.print = Print::integer;
    c.decimals = 0;
    c.width = width;
    return true;
  }
  if (*p++ != '.') return false;
  r = std::from_chars(p, end, decimals);
  if (r.ec != std::errc{} || decimals < 0 || decimals > 30 || r.ptr + 1 != end) return false;
  if (*r.ptr != 'f' && *r.ptr != 'e') return false;
  c.print = *r.ptr == 'f' ? Print::fixed : Print::exponent;
  c.decimals = decimals;
  c.width = width;
  return true;
}

std::unique_ptr<Sink> cnv_writer(Target &target, const Settings & /*settings*/) {
  return std::make_unique<CnvWriter>(target.file, target.path);
}

const OutputFormat &cnv_output() {
  static const OutputFormat format{"cnv", ".cnv", cnv_writer};
  return format;
}

}  // namespace seawater::cast
