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
    in_ = &ctx.facts.get<InputColumns>();
    derived_ = &ctx.facts.get<DerivedColumns>();
    const Plan &plan = *derived_->plan;
    columns_.clear();
    window_ = 0;
    for (std::size_t i = 0; i < plan.columns().size(); ++i) {
      const DerivedColumn &c = *plan.columns()[i].column;
      if (c.when != When::along_cast) continue;
      Column k;
      k.out = derived_->column(i);
      k.input = c.along.input == nullptr ? no_column : derived_->column(plan.find(c.along.input));
      k.window = c.along.window;
      k.start = c.along.start;
      window_ = std::max(window_, k.window);
      columns_.push_back(std::move(k));
    }
  }
  void begin(Context & /*ctx*/) override {
    for (Column &c : columns_) {
      c.value = c.start();
      c.behind.clear();
    }
  }
  std::size_t lookahead() const override { return static_cast<std::size_t>(window_); }

  bool process(Scan &scan, const Window &ahead, Context & /*ctx*/) override {
    for (Column &c : columns_) {
      // The rows around: those kept before this one, this one, those after.
      rows_.assign(c.behind.begin(), c.behind.end());
      rows_.push_back(point(scan, c.input));
      const long after = std::min(static_cast<long>(ahead.size()), c.window);
      for (long j = 1; j <= after; ++j)
        rows_.push_back(point(ahead[static_cast<std::size_t>(j)], c.input));
      const auto behind = static_cast<long>(c.behind.size());
      const double v = c.value(Around(rows_.data() + behind, behind, after));
      // This row is kept for the rows after it.
      if (c.window > 0) {
        if (static_cast<long>(c.behind.size()) == c.window) c.behind.erase(c.behind.begin());
        c.behind.push_back(rows_[static_cast<std::size_t>(behind)]);
      }
      scan.v[c.out] = v;
    }
    return true;
  }

 private:
  struct Column {
    std::size_t out = no_column, input = no_column;
    long window = 0;
    std::function<double(const Around &)> (*start)() = nullptr;
    std::function<double(const Around &)> value;
    std::vector<Point> behind;  // the rows before the current one, oldest first
  };

  Point point(const Scan &scan, std::size_t input) const {
    const double *v = scan.v.data();
    return {v[derived_->S], v[in_->T], v[in_->P], input == no_column ? kNaN : v[input],
            v[derived_->gravity]};
  }

  const InputColumns *in_ = nullptr;
  const DerivedColumns *derived_ = nullptr;
  std::vector<Column> columns_;
  long window_ = 0;
  std::vector<Point> rows_;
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
