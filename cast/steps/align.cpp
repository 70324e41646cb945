#include "align.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scan_steps.hpp"

namespace seawater::cast {

Advance::Advance(double advance, double dt) {
  double s = advance / dt;
  const double whole = std::round(s);
  // 0.3 / 0.1 comes out just under 3 in doubles, and floor would make it k = 2 with f near 1;
  // snapped, it is k = 3, f = 0. The tolerance grows with s, as rounding error does.
  if (std::fabs(s - whole) <= 1e-9 * std::max(1.0, std::fabs(s))) s = whole;
  // Floor, not truncation, keeps f in [0, 1) for negative advances too: s = -0.5 gives k = -1, f =
  // 0.5.
  const double k_real = std::floor(s);
  k = static_cast<long>(k_real);
  f = s - k_real;
}

namespace {

// The longest shift held, in scans either way.
constexpr double kLongest = 1e6;

class AlignStage final : public Stage {
 public:
  explicit AlignStage(std::vector<ColumnSeconds> asked) : asked_(std::move(asked)) {}

  void configure(Context &ctx) override {
    double dt = 0.0;
    if (!sample_interval(ctx, "align", dt)) return;
    std::string adv;
    for (const auto &a : asked_) {
      const std::size_t c = measured_column(ctx, "align", align_step().name, a, false);
      if (c == no_column) return;
      if (!(std::fabs(a.seconds / dt) <= kLongest)) {
        ctx.fail(Error{0, "",
                       subject(ctx.settings.face, "align") + " " + a.text + ": " +
                           short_text(a.seconds / dt) + " scans; the longest advance held is " +
                           std::to_string(static_cast<long>(kLongest)) + " scans"});
        return;
      }
      const Advance s(a.seconds, dt);
      columns_.push_back({c, s.k, s.f, &a, {}});
      ctx.schema[c].changed = true;
      adv += (adv.empty() ? "" : ", ") + ctx.schema[c].name + " " + fixed_text(a.seconds, 3);
    }
    // Scans ahead (the pipeline holds them) and behind (their values kept)
    // of the scan aligned.
    for (const Column &c : columns_) {
      ahead_ = std::max(ahead_, c.k + (c.f > 0.0 ? 1 : 0));
      behind_ = std::max(behind_, -c.k);
    }
    width_ = static_cast<std::size_t>(behind_ + 1);
    dt_ = dt;
    ctx.add_module(align_step().module, {"alignctd_adv = " + adv});
  }

  void begin(Context & /*ctx*/) override {
    count_ = 0;
    for (Column &c : columns_) c.ring.assign(width_, std::numeric_limits<double>::quiet_NaN());
  }

  bool process(Scan &scan, const Window &ahead, Context &ctx) override {
    // A cast that ends within the first scan's look-ahead is known whole.
    if (count_ == 0 && ahead.final() && !within(static_cast<long>(ahead.size()) + 1, ctx))
      return false;
    const long n = count_++;
    const std::size_t slot = static_cast<std::size_t>(n) % width_;
    for (Column &c : columns_) c.ring[slot] = scan.v[c.index];
    for (const Column &c : columns_) {
      const double x0 = input(c, n, n + c.k, ahead);
      double v = x0;
      if (c.f > 0.0) {
        const double x1 = input(c, n, n + c.k + 1, ahead);
        v = x0 + c.f * (x1 - x0);  // NaN when either is bad or outside
      }
      scan.v[c.index] = as_printed(ctx.schema[c.index], v);
    }
    return true;
  }

  // Every value of a column advanced by more than the cast is long would
  // come from outside it: an error, not a column of bad values.
  void finish(Context &ctx, Emit & /*emit*/) override {
    if (!ctx.aborted && count_ > 0) within(count_, ctx);
  }

  std::size_t lookahead() const override { return static_cast<std::size_t>(ahead_); }
  void reads(std::vector<bool> &read) const override {
    for (const Column &c : columns_)
      if (c.index < read.size()) read[c.index] = true;
  }

 private:
  struct Column {
    std::size_t index;
    long k;                      // cppcheck-suppress unusedStructMember
    double f;                    // cppcheck-suppress unusedStructMember
    const ColumnSeconds *given;  // as the option gave it
    std::vector<double> ring;    // the input's values of the scans behind, and this one
  };

  // Whether some scan of a cast of `scans` takes each column's value from
  // within it: an advance of s scans (either way) reaches from scan n to
  // n + s, inside [0, scans - 1] for some n when |s| <= scans - 1; false,
  // with ctx failed, when one does not.
  bool within(long scans, Context &ctx) const {
    for (const Column &c : columns_) {
      const double s = static_cast<double>(c.k) + c.f;
      if (std::fabs(s) <= static_cast<double>(scans - 1)) continue;
      ctx.fail(Error{0, "",
                     subject(ctx.settings.face, "align") + " " + c.given->text +
                         ": an advance of " + fixed_text(s, 1) + " scans (" + short_text(dt_) +
                         " s a scan), and the cast has " + std::to_string(scans) +
                         " scans: every value of " + ctx.schema[c.index].name +
                         " would come from outside it"});
      return false;
    }
    return true;
  }

  // The input's value of scan i, for scan n: NaN outside the cast, from the
  // values kept behind it, or from the scans ahead of it.
  static double input(const Column &c, long n, long i, const Window &ahead) {
    if (i < 0) return std::numeric_limits<double>::quiet_NaN();
    if (i <= n) return c.ring[static_cast<std::size_t>(i) % c.ring.size()];
    const auto j = static_cast<std::size_t>(i - n);
    return j <= ahead.size() ? ahead[j].v[c.index] : std::numeric_limits<double>::quiet_NaN();
  }

  std::vector<ColumnSeconds> asked_;
  std::vector<Column> columns_;
  long ahead_ = 0, behind_ = 0;
  double dt_ = 0.0;
  std::size_t width_ = 1;
  long count_ = 0;
};

Refusal align(Settings &s, std::string_view text, int /*choice*/) {
  ColumnSeconds c;
  if (auto bad = read_column_seconds(text, c)) return bad;
  std::vector<ColumnSeconds> &given = s.get<AlignSettings>().columns;
  if (std::any_of(given.begin(), given.end(),
                  [&](const ColumnSeconds &g) { return g.column == c.column; }))
    return c.column + " is given twice";
  given.push_back(std::move(c));
  return std::nullopt;
}

}  // namespace

const StepDeclaration &align_step() {
  static const StepDeclaration step{
      "Align CTD",
      "alignctd",
      "the vendor's Align CTD: each column named advanced by its seconds relative to pressure "
      "(negative: delayed), by linear interpolation between the scans around; a value from "
      "before the first scan or after the last is the bad value; needs the sample interval",
      "align",
      place::align,
      {{"align",
        "COLUMN=SECONDS",
        "the vendor's Align CTD: advance the column by this many seconds relative to pressure "
        "(negative: delay; repeatable)",
        Kind::repeated,
        kCasts,
        {},
        align}},
      false,
      false,
      [](const Settings &s) { return !s.get<AlignSettings>().columns.empty(); },
      [](const Settings &s, Pipeline &chain) {
        chain.add(place::align, std::make_unique<AlignStage>(s.get<AlignSettings>().columns));
      }};
  return step;
}

}  // namespace seawater::cast
