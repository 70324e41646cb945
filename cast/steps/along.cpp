#include "along.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "along_cast.hpp"
#include "derived.hpp"
#include "inputs.hpp"

namespace seawater::cast {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The columns along the cast, over the rows that reach it: each row's
// value from the rows around it, as many each side as the column needs (the
// pipeline holds those after it; those before are kept here).
class AlongStage final : public Stage {
 public:
  void configure(Context &ctx) override {
    const auto &in = ctx.facts.get<InputColumns>();
    const auto &derived = ctx.facts.get<DerivedColumns>();
    S_ = derived.S;
    T_ = in.T;
    P_ = in.P;
    gravity_ = derived.gravity;
    const Plan &plan = *derived.plan;
    columns_.clear();
    window_ = 0;
    for (std::size_t i = 0; i < plan.columns().size(); ++i) {
      const DerivedColumn &c = *plan.columns()[i].column;
      if (c.when != When::along_cast) continue;
      Column k;
      k.out = derived.column(i);
      k.input = c.along.input == nullptr ? no_column : derived.column(plan.find(c.along.input));
      k.window = c.along.window;
      k.start = c.along.start;
      window_ = std::max(window_, k.window);
      columns_.push_back(std::move(k));
    }
  }

  void begin(Context & /*ctx*/) override {
    for (Column &c : columns_) {
      c.value = c.start();
      c.rows.assign(static_cast<std::size_t>(2 * c.window + 1), Point{});
      c.behind = 0;
    }
  }
  std::size_t lookahead() const override { return static_cast<std::size_t>(window_); }

  bool process(Scan &scan, const Window &ahead, Context & /*ctx*/) override {
    for (Column &c : columns_) {
      // The rows around, in place: those before this one (the last row's
      // around, moved back one), this one, those after.
      Point *at = c.rows.data() + c.window;
      if (c.window == 1)
        at[-1] = at[0];  // in place, not a call of memmove
      else if (c.window > 1)
        std::copy(at - c.window + 1, at + 1, at - c.window);
      *at = point(scan, c.input);
      const long after = std::min(static_cast<long>(ahead.size()), c.window);
      for (long j = 1; j <= after; ++j) at[j] = point(ahead[static_cast<std::size_t>(j)], c.input);
      scan.v[c.out] = c.value(Around(at, c.behind, after));
      c.behind = std::min(c.behind + 1, c.window);
    }
    return true;
  }

 private:
  struct Column {
    std::size_t out = no_column, input = no_column;
    long window = 0;
    std::function<double(const Around &)> (*start)() = nullptr;
    std::function<double(const Around &)> value;
    // cppcheck-suppress unusedStructMember
    std::vector<Point> rows;  // window before, the row, window after
    long behind = 0;          // rows before the current one so far, up to the window
  };

  Point point(const Scan &scan, std::size_t input) const {
    const double *v = scan.v.data();
    return {v[S_], v[T_], v[P_], input == no_column ? kNaN : v[input], v[gravity_]};
  }

  // The columns of a point: the salinity, the inputs' temperature and
  // pressure, the surface gravity.
  std::size_t S_ = no_column, T_ = no_column, P_ = no_column, gravity_ = no_column;
  std::vector<Column> columns_;
  long window_ = 0;
};

}  // namespace

const StepDeclaration &along_step() {
  static const StepDeclaration step{
      "the quantities along the cast",
      nullptr,
      "the derived columns along the cast (the geopotential anomaly, N^2), over the rows "
      "written: the scans, or the bins",
      nullptr,
      place::along,
      {},
      false,
      true,
      derive_of,
      [](const Settings &, Pipeline &chain) {
        chain.add(place::along, std::make_unique<AlongStage>());
      }};
  return step;
}

}  // namespace seawater::cast
