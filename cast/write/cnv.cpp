#include "cnv.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "buffer.hpp"
#include "numbers.hpp"
#include "text.hpp"

namespace seawater::cast {

namespace {

constexpr double kBadFlag = -9.990e-29;  // the vendor's, when the input names none

// Appends `text` right-aligned in `width` characters (a longer text as it is).
void right(std::string &out, std::string_view text, int width) {
  if (static_cast<int>(text.size()) < width)
    out.append(static_cast<std::size_t>(width) - text.size(), ' ');
  out.append(text);
}

// A line padded with spaces to `width` characters (0: as it is).
std::string padded(std::string line, int width) {
  if (static_cast<int>(line.size()) < width) line.resize(static_cast<std::size_t>(width), ' ');
  return line;
}

// "-9.990e-29": the bad value as every column writes it.
std::string bad_text(const Context &ctx) {
  char flag[64];
  std::snprintf(flag, sizeof flag, "%.3e", ctx.header.bad_flag.value_or(kBadFlag));
  return flag;
}

int decimals_of(const ColumnInfo &c) { return c.decimals < 0 ? 4 : c.decimals; }

std::string fitted(double v, int width) {
  char buf[400];
  char *stop = format_number(buf, buf + sizeof buf, v, 0);
  if (stop - buf <= width) return {buf, static_cast<std::size_t>(stop - buf)};
  const int whole = std::snprintf(buf, sizeof buf, "%.0f", v);
  const int decimals = width - whole - 1;
  if (decimals >= 1 && std::fabs(v) >= 1e-3) {
    stop = format_fixed(buf, buf + sizeof buf, v, decimals);
    return {buf, static_cast<std::size_t>(stop - buf)};
  }
  std::snprintf(buf, sizeof buf, "%.4e", v);
  return buf;
}

// The text of one value in its column's form, without padding.
std::string text(const ColumnInfo &c, double v, bool span, const std::string &bad) {
  char buf[400];
  if (std::isnan(v)) return bad;
  if (c.print == Print::integer) {
    const char *stop = format_fixed(buf, buf + sizeof buf, v, 0);
    return {buf, static_cast<std::size_t>(stop - buf)};
  }
  // A column whose form is known from nowhere (a CSV input's, one whose
  // input values were all bad, or one a stage added without a form): the
  // shortest text that reads back as the same double if it fits the field
  // with a space before it, else as many decimals as fit, else four digits
  // and an exponent.
  if (c.decimals < 0 && c.print != Print::exponent) return fitted(v, c.width - 1);
  if (c.print == Print::exponent) {
    const int d = span && c.span_decimals >= 0 ? c.span_decimals : decimals_of(c);
    // A flag's zero, every row of it, as printf writes it.
    if (v == 0.0 && !std::signbit(v) && d >= 0 && d <= 20)
      return (d == 0 ? std::string("0") : "0." + std::string(static_cast<std::size_t>(d), '0')) +
             "e+00";
    std::snprintf(buf, sizeof buf, "%.*e", d, v);
    return buf;
  }
  const char *stop = format_fixed(buf, buf + sizeof buf, v, decimals_of(c));
  // Too long for its field: the vendor falls back to four digits and an
  // exponent.
  if (stop - buf > c.width) {
    std::snprintf(buf, sizeof buf, "%.4e", v);
    return buf;
  }
  return {buf, static_cast<std::size_t>(stop - buf)};
}

class CnvWriter final : public Writer {
 public:
  explicit CnvWriter(std::FILE *out) : out_(out) {}

  void begin(const Context &ctx) override {
    rows_ = 0;
    spool_.reset(std::tmpfile());
    if (!spool_) errno_ = errno != 0 ? errno : EIO;
    buffer_ = spool_ ? std::make_unique<OutBuffer>(spool_.get()) : nullptr;
    summary_ = CnvSummary{};
    bad_text_ = bad_text(ctx);
  }

  void row(const Scan &scan, const Context &ctx) override {
    if (!summary_.started()) summary_.start(ctx);
    if (!buffer_) return;
    line_.clear();
    const std::vector<std::size_t> &columns = summary_.columns();
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const ColumnInfo &c = ctx.schema[columns[k]];
      const double v = scan.v[columns[k]];
      right(line_, text(c, v, false, bad_text_), c.width);
      summary_.see(k, v);
    }
    summary_.count();
    line_ += '\n';
    buffer_->append(line_);
    ++rows_;
    if (buffer_->error() != 0) errno_ = buffer_->error();
  }

  void end(const Context &ctx) override {
    if (ctx.aborted && ctx.late_header) return;
    if (!summary_.started()) summary_.start(ctx);
    if (errno_ != 0 || !buffer_) return;
    if (!buffer_->flush() || std::fflush(spool_.get()) != 0) {
      errno_ = buffer_->error() != 0 ? buffer_->error() : EIO;
      return;
    }
    OutBuffer out(out_);
    for (const std::string &line : cnv_header(ctx, summary_)) {
      out.append(line);
      out.append('\n');
    }
    out.append("*END*\n");
    // Then the rows, from the spool.
    std::rewind(spool_.get());
    std::vector<char> chunk(std::size_t{1} << 16);
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), spool_.get())) > 0;)
      out.append(std::string_view(chunk.data(), n));
    if (std::ferror(spool_.get())) errno_ = EIO;
    if (!out.close() && errno_ == 0) errno_ = out.error();
  }

 private:
  std::FILE *out_;
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> spool_{nullptr, &std::fclose};
  std::unique_ptr<OutBuffer> buffer_;
  CnvSummary summary_;
  std::string line_;
  std::string bad_text_;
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
    if (pad == 0 && starts_with(trim(raw), "# nvalues") && !raw.empty() && raw.back() == ' ')
      pad = static_cast<int>(raw.size());
  std::vector<std::string> names, spans;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const ColumnInfo &c = schema[columns[k]];
    names.push_back("# name " + std::to_string(k) + " = " + cnv_definition(c));
    // Each value after a space, right-aligned in the rest of its field.
    std::string s = "# span " + std::to_string(k) + " = ";
    const bool any = summary.lo_[k] <= summary.hi_[k];
    const double nan = std::numeric_limits<double>::quiet_NaN();
    right(s, text(c, any ? summary.lo_[k] : nan, true, bad), c.width - 1);
    s += ", ";
    right(s, text(c, any ? summary.hi_[k] : nan, true, bad), c.width - 1);
    spans.push_back(padded(s, pad));
  }
  const std::string nquan = "# nquan = " + std::to_string(columns.size());
  const std::string nvalues = padded("# nvalues = " + std::to_string(summary.rows_), pad);
  std::vector<std::string> lines;
  bool have_nquan = false, have_names = false, have_spans = false, have_type = false;
  for (const std::string &raw : ctx.header.lines) {
    const std::string_view t = trim(raw);
    if (starts_with(t, "# nquan")) {
      lines.push_back(nquan);
      have_nquan = true;
    } else if (starts_with(t, "# nvalues")) {
      lines.push_back(nvalues);
    } else if (starts_with(t, "# name ")) {
      if (!have_names) lines.insert(lines.end(), names.begin(), names.end());
      have_names = true;
    } else if (starts_with(t, "# span ")) {
      if (!have_spans) lines.insert(lines.end(), spans.begin(), spans.end());
      have_spans = true;
    } else if (starts_with(t, "# interval") && !ctx.interval.empty()) {
      lines.push_back(padded("# interval = " + ctx.interval, pad));
    } else if (starts_with(t, "# file_type")) {
      if (!have_spans) lines.insert(lines.end(), spans.begin(), spans.end());
      have_spans = true;
      lines.insert(lines.end(), ctx.header_lines.begin(), ctx.header_lines.end());
      lines.push_back(raw);
      have_type = true;
    } else {
      lines.push_back(raw);
    }
  }
  if (!have_nquan) {
    // A header of our own.
    lines.push_back(nquan);
    lines.push_back(nvalues);
    lines.emplace_back("# units = specified");
    lines.insert(lines.end(), names.begin(), names.end());
    lines.insert(lines.end(), spans.begin(), spans.end());
    if (!ctx.interval.empty()) lines.push_back(padded("# interval = " + ctx.interval, pad));
    lines.push_back("# bad_flag = " + bad);
  }
  if (!have_type) {
    lines.insert(lines.end(), ctx.header_lines.begin(), ctx.header_lines.end());
    lines.emplace_back("# file_type = ascii");
  }
  return lines;
}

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
    case Print::exponent:
      return "%" + w + "." + std::to_string(decimals_of(c)) + "e";
    case Print::fixed:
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

std::unique_ptr<Writer> cnv_writer(Target &target, const Settings & /*settings*/) {
  return std::make_unique<CnvWriter>(target.file);
}

}  // namespace seawater::cast
