// The vendor's steps over scans, by their parts: PROCESSING.md's worked
// values of the coefficients, the advance in scans, and the rounding to
// printed decimals the steps hand their values on with (against printing
// the value and reading it back).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "numbers.hpp"
#include "pipeline.hpp"
#include "read/source.hpp"
#include "steps/align.hpp"
#include "steps/filter.hpp"
#include "steps/thermal_mass.hpp"
#include "write/cnv.hpp"
#include "write/writer.hpp"

namespace {

using namespace seawater::cast;

TEST(CellThermalMass, PROCESSINGsWorkedValues) {
  const ThermalMass a(0.03, 7.0, 1.0 / 24.0);  // 24 Hz
  EXPECT_NEAR(a.a, 0.02991098, 5e-9);
  EXPECT_NEAR(a.b, -0.99406528, 5e-9);
  const ThermalMass b(0.04, 8.0, 0.25);  // 4 Hz
  EXPECT_NEAR(b.a, 0.03938462, 5e-9);
  EXPECT_NEAR(b.b, -0.96923077, 5e-9);
  // One step of 1 degC at 20 degC from rest: a dc/dT (T - T_before), with
  // dc/dT = 0.1 (1 + 0.006 (21 - 20)) at the new temperature.
  EXPECT_DOUBLE_EQ(b(0.0, 21.0, 20.0), b.a * 0.1006);
  EXPECT_DOUBLE_EQ(b(1.0, 20.0, 20.0), -b.b);  // no step: the correction decays
}

TEST(Filter, Coefficients) {
  const LowPass f(2.0, 0.5);  // r = 8
  EXPECT_DOUBLE_EQ(f.A, 1.0 / 9.0);
  EXPECT_DOUBLE_EQ(f.B, -7.0 / 9.0);
  // A constant stays constant: A (c + c) - B c = c (2A - B) = c.
  EXPECT_DOUBLE_EQ(f(3.0, 3.0, 3.0), 3.0);
  // G = 0 is the identity: y = x + x_before - y_before with y_before = x_before.
  const LowPass none(0.0, 0.25);
  EXPECT_EQ(none(5.0, 2.0, 2.0), 5.0);
}

TEST(Align, AdvanceInScans) {
  struct Case {
    double advance, dt;
    long k;
    double f;
  } cases[] = {
      {0.5, 0.25, 2, 0.0},
      {0.3, 0.1, 3, 0.0},  // 2.9999999999999996 is 3
      {-0.375, 0.25, -2, 0.5},
      {0.1, 0.25, 0, 0.4},
      {-0.25, 0.25, -1, 0.0},
      {0.0, 0.25, 0, 0.0},
      {0.073, 0.0416667, 1, 0.073 / 0.0416667 - 1.0},
  };
  for (const Case &c : cases) {
    const Advance a(c.advance, c.dt);
    EXPECT_EQ(a.k, c.k) << c.advance;
    EXPECT_NEAR(a.f, c.f, 1e-15) << c.advance;
  }
}

// A pressure column that grows by a scan each time it is read again.
class Growing final : public Source {
 public:
  Growing() {
    header_.format = "test";
    header_.interval = "seconds: 0.25";
    header_.columns.push_back({"prDM", "db", "", ""});
  }
  bool next(Scan &scan) override {
    if (i_ == n_) return false;
    scan.cell.assign(1, Cell::number);
    scan.v[0] = static_cast<double>(i_++);
    scan.line = static_cast<long>(i_);
    return true;
  }
  bool rewind() override {
    i_ = 0;
    ++n_;
    return true;
  }

 private:
  std::size_t i_ = 0, n_ = 3;
};

class Nowhere final : public Sink {
 public:
  void begin(const Context &) override {}
  void row(const Scan &, const Context &) override { ++rows_; }
  void end(const Context &) override {}
};

// The filter's backward pass holds a value for each scan the survey saw:
// an input that reads back longer is an error, not a read past the end.
TEST(Filter, AnInputThatChangesIsAnError) {
  Settings settings;
  settings.get<FilterSettings>().columns.push_back({"prDM", 1.0, "prDM=1"});
  Growing source;
  Context ctx(settings, source.header());
  ColumnInfo p;
  p.name = "prDM";
  ctx.schema.add_input(p);
  Pipeline pipeline;
  filter_step().make(settings, pipeline);
  Nowhere out;
  pipeline.run(source, out, ctx);
  ASSERT_TRUE(ctx.error);
  EXPECT_EQ(ctx.error->message, "the input changed while it was read");
  EXPECT_EQ(ctx.error->line, 4);
  EXPECT_EQ(out.rows(), 3);
}

// A column's printed form as the Python package keeps it, and back.
TEST(CnvForm, TextAndBack) {
  struct Case {
    const char *form;
    Print print;
    int decimals, width;
  } cases[] = {{"%11.4f", Print::fixed, 4, 11},
               {"%12.4e", Print::exponent, 4, 12},
               {"%11d", Print::integer, 0, 11},
               {"%11.0f", Print::fixed, 0, 11}};
  for (const Case &c : cases) {
    ColumnInfo info;
    ASSERT_TRUE(set_cnv_form(info, c.form)) << c.form;
    EXPECT_EQ(info.print, c.print) << c.form;
    EXPECT_EQ(info.decimals, c.decimals) << c.form;
    EXPECT_EQ(info.width, c.width) << c.form;
    // A count prints as a file shows it, with no decimals.
    EXPECT_EQ(cnv_form(info), std::string(c.form) == "%11d" ? "%11.0f" : c.form);
  }
  ColumnInfo unknown;
  EXPECT_TRUE(set_cnv_form(unknown, ""));  // not known: left as it is
  EXPECT_EQ(unknown.decimals, -1);
  EXPECT_EQ(cnv_form(unknown), "");
  for (const char *bad : {"%11.4", "11.4f", "%0.4f", "%11.4g", "%11.4fx", "%.4f", "%11"}) {
    ColumnInfo info;
    EXPECT_FALSE(set_cnv_form(info, bad)) << bad;
  }
}

// A raw value as its .cnv prints it is the writer's text read back, in
// the fixed form where it fits the field and in four digits and an
// exponent where not, the vendor's fallback: the bound of the quick fixed
// path is the field's room beside a sign, the point and the decimals.
TEST(CnvPrinted, IsTheWritersTextReadBack) {
  struct Case {
    const char *form;
    double v, want;
  } cases[] = {
      {"%11.4f", 21.84189, 21.8419},
      {"%11.4f", -99999.49996, -99999.5},        // 11 characters: fixed
      {"%11.4f", -123456.7, -123460.0},          // 12: -1.2346e+05
      {"%11.4f", 123456.7, 123456.7},            // a positive one fits
      {"%11.4f", 1234567.8, 1234600.0},          // 1.2346e+06
      {"%11.3f", -1234567.0, -1234600.0},        // -1.2346e+06
      {"%11.3f", -999999.0, -999999.0},          // 11 characters
      {"%8.5f", -9.876543, -9.87654},            // 8 characters
      {"%8.5f", -10.5, -10.5},                   // -1.0500e+01
      {"%8.5f", -12.34567, -12.346},             // -1.2346e+01
      {"%11.0f", -1234567890.4, -1234567890.0},  // 11 characters
      {"%6d", -1234567.4, -1234567.0},           // a count has no bound of its width
      {"%11.3e", 0.000123456, 0.0001235},
      {"%11.4f", 0.0, 0.0},
  };
  for (const Case &c : cases) {
    ColumnInfo info;
    ASSERT_TRUE(set_cnv_form(info, c.form)) << c.form;
    EXPECT_EQ(CnvPrinted(info)(c.v), c.want) << c.form << " " << c.v;
    EXPECT_EQ(cnv_printed(info, c.v), c.want) << c.form << " " << c.v;
  }
  // Against the writer's own text, over the magnitudes either side of each
  // form's bound.
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-3, 9);
  for (const char *form : {"%11.4f", "%11.3f", "%10.6f", "%8.5f", "%11.0f", "%11d", "%9.2f"}) {
    ColumnInfo info;
    ASSERT_TRUE(set_cnv_form(info, form));
    const CnvPrinted printed(info);
    for (int i = 0; i < 20000; ++i) {
      const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
      char text[cnv_text_room];
      const std::size_t n = cnv_text(text, info, v);
      double want = 0.0;
      std::from_chars(text, text + n, want);
      ASSERT_EQ(printed(v), want) << form << " " << std::string(text, n);
    }
  }
  ColumnInfo info;
  ASSERT_TRUE(set_cnv_form(info, "%11.4f"));
  EXPECT_TRUE(std::isnan(CnvPrinted(info)(std::nan(""))));
}

// The reference: glibc's printf, which rounds the exact binary value, a
// tie (v 2^(d+1) an odd integer) first moved one double away from zero.
std::string printf_fixed(double v, int d) {
  const double t = std::ldexp(v, d + 1);
  if (t == std::trunc(t) && std::fmod(t, 2.0) != 0.0)
    v = std::nextafter(v, v > 0 ? HUGE_VAL : -HUGE_VAL);
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", d, v);
  return buf;
}
double printed(double v, int d) {
  const std::string t = printf_fixed(v, d);
  double r = 0.0;
  std::from_chars(t.data(), t.data() + t.size(), r);
  return r;
}

// The writer's text and the steps' rounding are printf's, exact ties (j /
// 2^(d+1) for odd j is one) away from zero and the doubles either side of a
// tie to their own side, for values of every size the files print.
TEST(Numbers, RoundToDecimalsIsThePrintedValue) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-8, 12), decimals(0, 10);
  std::uniform_int_distribution<long> odd(0, 1L << 40);
  long checked = 0;
  for (int i = 0; i < 300000; ++i) {
    const int d = decimals(rng);
    double v = std::ldexp(mantissa(rng), exponent(rng) * 3);
    const double tie = std::ldexp(static_cast<double>(2 * (odd(rng) >> 20) + 1), -(d + 1));
    if (i % 3 == 1) v = tie;
    if (i % 3 == 2) v = std::nextafter(tie, i % 2 ? HUGE_VAL : -HUGE_VAL);
    if (i % 4 == 0) v = -v;
    const double got = round_to_decimals(v, d), want = printed(v, d);
    ASSERT_TRUE(got == want && std::signbit(got) == std::signbit(want))
        << v << " to " << d << " decimals: " << got << " against " << want;
    char buf[400];
    ASSERT_EQ(std::string(buf, format_fixed(buf, buf + sizeof buf, v, d)), printf_fixed(v, d));
    ++checked;
  }
  EXPECT_EQ(checked, 300000);
  EXPECT_EQ(round_to_decimals(2638.0625, 3), 2638.063);
  EXPECT_EQ(round_to_decimals(-0.125, 2), -0.13);
  EXPECT_TRUE(std::signbit(round_to_decimals(-0.00001, 3)));  // "-0.000"
  EXPECT_EQ(round_to_decimals(1e300, 2), 1e300);              // the printing path
  char buf[400];
  EXPECT_EQ(std::string(buf, format_fixed(buf, buf + sizeof buf, -0.0, 2)), "-0.00");
  EXPECT_EQ(std::string(buf, format_fixed(buf, buf + sizeof buf, 123.0, 0)), "123");
  EXPECT_EQ(std::string(buf, format_fixed(buf, buf + sizeof buf, 0.5, 0)), "1");
}

}  // namespace
