#include "csv.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "buffer.hpp"
#include "cnv.hpp"

namespace seawater::cast {

namespace {

// A field for a header: quoted when it must be.
std::string csv_field(const std::string &text) {
  // Plain text passes unchanged; otherwise the field is wrapped in quotes and inner quotes are
  // doubled, so a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

class CsvWriter final : public Sink {
 public:
  CsvWriter(std::FILE *out, int precision) : out_(out), precision_(precision) {}

  void begin(const Context &ctx) override {
    header_done_ = false;
    if (!ctx.late_header) header(ctx);
  }

  void row(const Scan &scan, const Context &ctx) override {
    if (!header_done_) header(ctx);
    const Schema &schema = ctx.schema;
    std::size_t k = 0;
    // A CSV row whose input columns all stand as they were read goes out as
    // the line it was.
    if (raw_prefix_ && scan.has_text()) {
      bool clean = true;
      for (std::size_t i = 0; i < raw_prefix_ && clean; ++i) clean = scan.cell[i] != Cell::missing;
      if (clean) {
        out_.append(scan.text);
        k = raw_prefix_;
      }
    }
    for (; k < written_.size(); ++k) {
      if (k > 0) out_.append(',');
      const std::size_t c = written_[k];
      const ColumnInfo &info = schema[c];
      if (info.input && !info.changed && scan.has_text()) {
        if (scan.cell[c] == Cell::missing)
          out_.append("nan");
        else
          out_.append(scan.field(c));
      } else if (info.input && !info.changed && converted_ && !std::isnan(scan.v[c])) {
        // A raw file's column as its .cnv prints it, and a CSV of the .cnv
        // copies it.
        char *out = out_.reserve(cnv_text_room);
        out_.commit(cnv_text(out, info, scan.v[c]));
      } else if (info.role == Role::count) {
        out_.append(std::to_string(static_cast<long>(scan.v[c])));
      } else {
        out_.number(scan.v[c], precision_);
      }
    }
    out_.append('\n');
    ++rows_;
    if (out_.error() != 0) errno_ = out_.error();
  }

  // An input column no stage changed is its text as read, or as a raw
  // file's .cnv prints it.
  bool numbers() const override { return false; }

  void end(const Context &ctx) override {
    // A run without rows still gets its header, unless it was aborted while the header was being
    // held back.
    if (!header_done_ && !(ctx.aborted && ctx.late_header)) header(ctx);
    if (!out_.close()) errno_ = out_.error();
  }

 private:
  void header(const Context &ctx) {
    header_done_ = true;
    wrote_ = true;
    const Schema &schema = ctx.schema;
    written_.clear();
    std::copy_if(schema.order().begin(), schema.order().end(), std::back_inserter(written_),
                 [&](std::size_t c) { return !schema[c].internal && !schema[c].omitted; });
    // A CSV header stands as it was written while the input's columns come
    // first, in order, under their own names.
    const Header &h = ctx.header;
    converted_ = h.traits.converted;
    const std::size_t n = h.columns.size();
    raw_prefix_ = h.traits.comma_separated && written_.size() >= n ? n : 0;
    for (std::size_t i = 0; i < raw_prefix_; ++i)
      if (written_[i] != i || schema[i].changed || schema[i].name != h.columns[i].name)
        raw_prefix_ = 0;
    std::size_t k = 0;
    if (raw_prefix_ > 0) {
      out_.append(h.text);
      k = raw_prefix_;
    }
    for (; k < written_.size(); ++k) {
      if (k > 0) out_.append(',');
      out_.append(csv_field(schema[written_[k]].name));
    }
    out_.append('\n');
    if (out_.error() != 0) errno_ = out_.error();
  }

  OutBuffer out_;
  int precision_;
  bool header_done_ = false;
  std::vector<std::size_t> written_;
  std::size_t raw_prefix_ = 0;
  bool converted_ = false;  // the input columns are a raw file's, printed as its .cnv
};

Refusal precision(Settings &s, std::string_view text, int /*choice*/) {
  long v = 0;
  if (auto bad = read_integer(text, 1, 17, v)) return bad;
  s.get<CsvSettings>().precision = static_cast<int>(v);
  return std::nullopt;
}

}  // namespace

std::unique_ptr<Sink> csv_writer(Target &target, const Settings &settings) {
  return std::make_unique<CsvWriter>(target.file,
                                     settings.get<CsvSettings>().precision.value_or(0));
}

const OutputFormat &csv_output() {
  static const OutputFormat format{
      "csv",
      ".csv",
      csv_writer,
      nullptr,
      false,
      {{"precision",
        "N",
        "significant digits (default: the shortest form that reads back exactly; eval: 10)",
        Kind::integer,
        kCasts | kEval,
        {},
        precision}}};
  return format;
}

}  // namespace seawater::cast
