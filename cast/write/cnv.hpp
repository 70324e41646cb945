// Sea-Bird .cnv out, as the vendor's modules write it: the input's header
// kept line for line, with nquan, nvalues, the name and span lines
// recomputed, the interval a stage changed, and each stage's parameter
// lines before "# file_type = ascii"; then one scan a line, every value
// right-aligned in its field (11 characters unless the column says
// otherwise) with its column's decimals, a value too long for its field
// as %.4e, a missing one as the bad value. The rows wait in a temporary
// file until nvalues and the spans are known, so memory stays flat; into
// a file of its own (--output's) they go straight after room for the
// header, and are moved should it turn out longer or shorter.
#ifndef SEAWATER_CAST_WRITE_CNV_HPP
#define SEAWATER_CAST_WRITE_CNV_HPP

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "numbers.hpp"
#include "writer.hpp"

namespace seawater::cast {

std::unique_ptr<Sink> cnv_writer(Target &target, const Settings &settings);

const OutputFormat &cnv_output();

// What a .cnv header says of the rows written: the written columns, the
// least and greatest value of each (bad values left out), how many rows.
class CnvSummary {
 public:
  // Before the first row: the written columns of the run.
  void start(const Context &ctx);
  bool started() const { return started_; }
  void add(const Scan &scan);
  void see(std::size_t k, double v) {
    if (v < lo_[k]) lo_[k] = v;
    if (v > hi_[k]) hi_[k] = v;
  }
  void count() { ++rows_; }
  const std::vector<std::size_t> &columns() const { return columns_; }

 private:
  friend std::vector<std::string> cnv_header(const Context &ctx, const CnvSummary &summary);
  std::vector<std::size_t> columns_;
  std::vector<double> lo_, hi_;
  long rows_ = 0;
  bool started_ = false;
};

// The header lines of a .cnv of these rows, "*END*" left out: the input's
// header with this run's changes (or one of its own for an input that had
// none), as the writer writes it.
std::vector<std::string> cnv_header(const Context &ctx, const CnvSummary &summary);

// The double a .cnv of the column reads back for v: v as the writer
// prints it (its decimals, its exponent, or four digits and an exponent
// where its field is too narrow); NaN stays NaN.
double cnv_printed(const ColumnInfo &c, double v);

// The same for every value of one column, its form looked at once.
class CnvPrinted {
 public:
  explicit CnvPrinted(const ColumnInfo &c);
  double operator()(double v) const {
    return std::fabs(v) < below_ ? round_to_decimals(v, decimals_) : other(v);
  }

 private:
  double other(double v) const;  // NaN, an exponent, a value too long for its fixed field

  const ColumnInfo *column_;
  double below_ = 0.0;  // a value below it in magnitude is printed with `decimals_`
  int decimals_ = 0;
};

// v as a .cnv of the column prints it, without the spaces before it, into
// out[0, cnv_text_room): its length. Not for NaN (the bad value's text).
constexpr std::size_t cnv_text_room = 400;
std::size_t cnv_text(char *out, const ColumnInfo &c, double v);

// The name line's text after "= " that a column is written with ("c0S/m:
// Conductivity [S/m]", "sal00: Salinity, Practical [PSU]").
std::string cnv_definition(const ColumnInfo &c);

// A column's printed form as text, for a face that keeps it beside the
// values ("%11.4f", "%11.3e"; a count "%11.0f", as a file shows it; empty
// while it is not known), and back ("%11d" too): false for a text that is
// no such form.
std::string cnv_form(const ColumnInfo &c);
bool set_cnv_form(ColumnInfo &c, std::string_view form);

}  // namespace seawater::cast

#endif
