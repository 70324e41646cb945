// A step of the test's own, --multiply COLUMN=FACTOR: the column times the
// factor, as its printed decimals round it (after Window Filter, before
// Split); and three derived columns: the pressure in bar (of each scan),
// the density of each bin's means (after the bins) and the spread of the
// pressures of the rows around each, two each side where there are (along
// the cast).
#include "test_units.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "formulas.hpp"
#include "steps/along_cast.hpp"
#include "steps/derived.hpp"
#include "steps/registry.hpp"
#include "steps/scan_steps.hpp"
#include "text.hpp"

namespace cast = seawater::cast;

namespace {

constexpr const char *kForm = "COLUMN=FACTOR";

struct MultiplySettings {
  std::optional<cast::ColumnSeconds> given;  // the column and its factor
};

cast::Refusal multiply(cast::Settings &s, std::string_view text, int /*choice*/) {
  cast::ColumnSeconds c;
  const std::size_t eq = text.rfind('=');
  if (eq == std::string_view::npos) return "\"" + cast::printable(text) + "\" is not " + kForm;
  c.column = std::string(cast::trim(text.substr(0, eq)));
  if (auto bad = cast::read_finite(text.substr(eq + 1), c.seconds)) return bad;
  s.get<MultiplySettings>().given = c;
  return std::nullopt;
}

class Multiply final : public cast::Stage {
 public:
  explicit Multiply(cast::ColumnSeconds given) : given_(std::move(given)) {}
  void configure(cast::Context &ctx) override {
    column_ = cast::named_column(ctx, "multiply", given_.column);
    if (column_ == cast::no_column) return;
    ctx.schema[column_].changed = true;
    ctx.add_module("multiply", {"multiply_factor = " + ctx.schema[column_].name + " " +
                                cast::short_text(given_.seconds)});
  }
  bool process(cast::Scan &scan, const cast::Window & /*ahead*/, cast::Context &ctx) override {
    scan.v[column_] = cast::as_printed(ctx.schema[column_], scan.v[column_] * given_.seconds);
    return true;
  }

 private:
  cast::ColumnSeconds given_;
  std::size_t column_ = cast::no_column;
};

const cast::StepDeclaration &multiply_step() {
  static const cast::StepDeclaration step{
      "Multiply",
      "multiply",
      "a test's step: the column named times its factor, rounded to its printed decimals",
      "multiply",
      cast::place::window_filter + 50,
      {{"multiply",
        kForm,
        "a test's step: multiply the column by FACTOR",
        cast::Kind::text,
        cast::kCasts,
        {},
        multiply}},
      false,
      false,
      [](const cast::Settings &s) { return s.get<MultiplySettings>().given.has_value(); },
      [](const cast::Settings &s, cast::Pipeline &chain) {
        chain.add(cast::place::window_filter + 50,
                  std::make_unique<Multiply>(*s.get<MultiplySettings>().given));
      }};
  return step;
}

// Constant data: the lambdas are only converted to pointers.
// NOLINTNEXTLINE(cert-err58-cpp)
const cast::DerivedColumn kPressureInBar{"pressure_in_bar",
                                         nullptr,
                                         "bar",
                                         "bar",
                                         "sea pressure in bar",
                                         "",
                                         "P / 10",
                                         0,
                                         cast::When::per_scan,
                                         false,
                                         [](const cast::Sample &s) { return s.P / 10.0; },
                                         {nullptr, 0, nullptr},
                                         {nullptr, nullptr, nullptr, 0}};
// NOLINTNEXTLINE(cert-err58-cpp)
const cast::DerivedColumn kDensityOfMeans{
    "density_of_means",
    nullptr,
    "kg/m^3",
    "kg m-3",
    "in-situ density of the bin's means",
    "",
    "density(S, T, P) of each bin's mean salinity and temperature, at its centre",
    0,
    cast::When::after_bins,
    false,
    [](const cast::Sample &s) { return seawater::density(s.S, s.T, s.P); },
    {nullptr, 0, nullptr},
    {nullptr, nullptr, nullptr, 0}};

// The largest pressure less the smallest among the row and the rows
// around it: two each side, fewer at the ends of the cast.
std::function<double(const cast::Around &)> spread() {
  return [](const cast::Around &rows) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (long k = -2; k <= 2; ++k)
      if (const cast::Point *p = rows.at(k)) {
        lo = std::min(lo, p->P);
        hi = std::max(hi, p->P);
      }
    return hi - lo;
  };
}

// NOLINTNEXTLINE(cert-err58-cpp)
const cast::DerivedColumn kPressureSpread{
    "pressure_spread",
    nullptr,
    "dbar",
    "dbar",
    "spread of the pressures around",
    "",
    "the largest less the smallest pressure of the row and two rows each side",
    0,
    cast::When::along_cast,
    false,
    nullptr,
    {nullptr, 2, spread},
    {nullptr, nullptr, nullptr, 0}};

}  // namespace

void register_test_units() {
  cast::add_step(multiply_step());
  // Before the others: the test's columns end with those two.
  cast::add_derived_column(kPressureSpread);
  cast::add_derived_column(kPressureInBar);
  cast::add_derived_column(kDensityOfMeans);
}
