#include "along.hpp"

#include <limits>

namespace seawater::cast {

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

}  // namespace seawater::cast
