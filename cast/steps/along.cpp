#include "along.hpp"

#include <limits>
#include <memory>
#include <optional>

#include "along_cast.hpp"
#include "derived.hpp"
#include "inputs.hpp"

namespace seawater::cast {

namespace {

class AlongStage final : public Stage {
 public:
  void configure(Context &ctx) override {
    in_ = &ctx.facts.get<InputColumns>();
    derived_ = &ctx.facts.get<DerivedColumns>();
  }
  void begin(Context & /*ctx*/) override;
  bool process(Scan &scan, const Window &ahead, Context &ctx) override;
  // N^2 at a row needs the row after it.
  std::size_t lookahead() const override { return 1; }

 private:
  Point point(const Scan &scan) const;

  const InputColumns *in_ = nullptr;
  const DerivedColumns *derived_ = nullptr;
  std::optional<AlongCast> along_;
  bool first_ = true;  // no row in yet
};

void AlongStage::begin(Context & /*ctx*/) {
  along_.emplace(derived_->plan->n2() != no_column);
  first_ = true;
}

Point AlongStage::point(const Scan &scan) const {
  const Plan &plan = *derived_->plan;
  const double *v = scan.v.data();
  const double delta = plan.delta() == no_column ? std::numeric_limits<double>::quiet_NaN()
                                                 : v[derived_->column(plan.delta())];
  return {v[derived_->S], v[in_->T], v[in_->P], delta, v[derived_->gravity]};
}

bool AlongStage::process(Scan &scan, const Window &ahead, Context & /*ctx*/) {
  // Each row's point goes in once: the first with itself, every other as
  // the row after the one before it.
  AlongValues values{};
  if (first_) along_->push(point(scan), values);
  first_ = false;
  if (ahead.size() > 0 ? !along_->push(point(ahead[1]), values) : !along_->finish(values))
    return true;
  const Plan &plan = *derived_->plan;
  double *v = scan.v.data();
  if (plan.geopotential() != no_column) v[derived_->column(plan.geopotential())] = values.geopotential;
  if (plan.n2() != no_column) v[derived_->column(plan.n2())] = values.n2;
  return true;
}

}  // namespace

const StepDeclaration &along_step() {
  static const StepDeclaration step{
      "the quantities along the cast",
      nullptr,
      "the geopotential anomaly and N^2, along the rows written (the scans, or the bins)",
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
