#include "filter.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "scan_steps.hpp"

namespace seawater::cast {

LowPass::LowPass(double G, double dt) {
  const double r = 2.0 * G / dt;
  A = 1.0 / (1.0 + r);
  B = (1.0 - r) / (1.0 + r);
}

namespace {

// One pass of the filter over values in place, forward or backward. A bad value (NaN) stays bad and
// is stepped over: the pass goes on from the last good one.
void run_pass(std::vector<double> &v, const LowPass &f, bool forward) {
  bool started = false;
  double x_before = 0.0, y_before = 0.0;
  const std::size_t n = v.size();
  for (std::size_t k = 0; k < n; ++k) {
    double &x = v[forward ? k : n - 1 - k];
    if (std::isnan(x)) continue;
    const double y = started ? f(x, x_before, y_before) : x;
    started = true;
    x_before = x;
    y_before = y;
    x = y;
  }
}

class FilterStage final : public Stage {
 public:
  explicit FilterStage(std::vector<ColumnSeconds> asked) : asked_(std::move(asked)) {}

  void configure(Context &ctx) override {
    double dt = 0.0;
    if (!sample_interval(ctx, "filter", dt)) return;
    // Time constant A is the first given, B the second; each lists its
    // columns in the file's order.
    std::vector<double> constants;
    std::vector<std::pair<std::size_t, std::size_t>> groups;  // column, 0 (A) or 1 (B)
    for (const auto &a : asked_) {
      const std::size_t c = measured_column(ctx, "filter", filter_step().name, a, true);
      if (c == no_column) return;
      if (std::find(constants.begin(), constants.end(), a.seconds) == constants.end())
        constants.push_back(a.seconds);
      groups.emplace_back(
          c, std::find(constants.begin(), constants.end(), a.seconds) - constants.begin());
      columns_.push_back({c, LowPass(a.seconds, dt), {}});
      ctx.schema[c].changed = true;
    }
    std::sort(groups.begin(), groups.end());
    std::string vars[2];
    for (const auto &[c, group] : groups) vars[group] += " " + ctx.schema[c].name;
    // An unused B has no columns; its time constant, 0, would change nothing.
    const double a = constants[0], b = constants.size() > 1 ? constants[1] : 0.0;
    ctx.add_module(
        filter_step().module,
        {"filter_low_pass_tc_A = " + fixed_text(a, 3), "filter_low_pass_tc_B = " + fixed_text(b, 3),
         "filter_low_pass_A_vars =" + vars[0], "filter_low_pass_B_vars =" + vars[1]});
    flag_ = ctx.schema.find(Role::flag);
  }

  void reads(std::vector<bool> &read) const override {
    for (const Filtered &c : columns_)
      if (c.index < read.size()) read[c.index] = true;
  }

  // The forward pass, over the whole cast.
  bool surveys() const override { return true; }
  void begin(Context & /*ctx*/) override {
    at_ = 0;
    first_ = true;
  }
  void survey(const Scan &scan, Context & /*ctx*/) override {
    for (Filtered &c : columns_) c.values.push_back(scan.v[c.index]);
  }
  // Then the forward values rounded to their printed decimals, and the
  // backward pass over those.
  void surveyed(Context &ctx) override {
    for (Filtered &c : columns_) {
      const ColumnInfo &info = ctx.schema[c.index];
      const auto printed = [&](double v) { return as_printed(info, v); };
      run_pass(c.values, c.pass, true);
      std::transform(c.values.begin(), c.values.end(), c.values.begin(), printed);
      run_pass(c.values, c.pass, false);
      std::transform(c.values.begin(), c.values.end(), c.values.begin(), printed);
    }
  }

  bool process(Scan &scan, const Window & /*ahead*/, Context &ctx) override {
    if (first_) {
      // The vendor's Filter writes the flag column with four decimals.
      if (flag_ != no_column && ctx.schema[flag_].print == Print::exponent)
        ctx.schema[flag_].decimals = 4;
      first_ = false;
    }
    const std::size_t n = columns_.empty() ? 0 : columns_[0].values.size();
    if (at_ >= n) {
      ctx.fail(Error{scan.line, "", "the input changed while it was read"});
      return false;
    }
    for (const Filtered &c : columns_) scan.v[c.index] = c.values[at_];
    ++at_;
    return true;
  }

 private:
  struct Filtered {
    // cppcheck-suppress unusedStructMember ; used throughout (a false report)
    std::size_t index;
    LowPass pass;
    std::vector<double> values;  // of every scan: forward, then filtered
  };
  std::vector<ColumnSeconds> asked_;
  std::vector<Filtered> columns_;
  std::size_t flag_ = no_column;
  std::size_t at_ = 0;
  bool first_ = true;
};

Refusal filter(Settings &s, std::string_view text, int /*choice*/) {
  ColumnSeconds c;
  if (auto bad = read_column_seconds(text, c)) return bad;
  if (c.seconds < 0.0) return std::string(text) + ": a time constant is not negative";
  std::vector<ColumnSeconds> &given = s.get<FilterSettings>().columns;
  if (std::any_of(given.begin(), given.end(),
                  [&](const ColumnSeconds &g) { return g.column == c.column; }))
    return c.column + " is given twice";
  // The vendor's Filter has two time constants, A and B, each for a list of
  // columns; its header can say no more.
  std::vector<double> constants;
  for (const auto &f : given)
    if (std::find(constants.begin(), constants.end(), f.seconds) == constants.end())
      constants.push_back(f.seconds);
  if (constants.size() == 2 &&
      std::find(constants.begin(), constants.end(), c.seconds) == constants.end())
    return std::string(text) +
           ": a third time constant; the vendor's Filter has two (A and B): filter again for more";
  given.push_back(std::move(c));
  return std::nullopt;
}

}  // namespace

const StepDeclaration &filter_step() {
  static const StepDeclaration step{
      "Filter",
      "filter",
      "the vendor's Filter: a zero-phase low-pass filter of each column named with its time "
      "constant in seconds, run forward over the whole cast, rounded to the column's printed "
      "decimals, then backward; at most two time constants (the vendor's A and B); needs the "
      "sample interval",
      "low_pass",
      place::filter,
      {{"filter",
        "COLUMN=SECONDS",
        "the vendor's Filter: a zero-phase low-pass filter of the column with this time constant "
        "(repeatable; at most two time constants)",
        Kind::repeated,
        kCasts,
        {},
        filter}},
      false,
      false,
      [](const Settings &s) { return !s.get<FilterSettings>().columns.empty(); },
      [](const Settings &s, Pipeline &chain) {
        chain.add(place::filter, std::make_unique<FilterStage>(s.get<FilterSettings>().columns));
      }};
  return step;
}

}  // namespace seawater::cast
