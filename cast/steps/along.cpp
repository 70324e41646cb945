/*
 * Fills in the geopotential anomaly and N^2, which need a row's neighbours, by holding each row
 * until the next one arrives. AlongCast keeps its own copies of the points, so a row can be passed
 * on as soon as its values are known. The plan decides which of the two columns are written.
 */
#include "along.hpp"

#include <limits>

namespace seawater::cast {

void AlongStage::begin(Context & /*ctx*/) {
  along_.emplace(derived_->plan->n2() != no_column);
  waiting_ = nullptr;
}

void AlongStage::emit(const AlongValues &v, Next &next) {
  const Plan &plan = *derived_->plan;
  double *values = waiting_->v.data();
  if (plan.geopotential() != no_column)
    values[derived_->column(plan.geopotential())] = v.geopotential;
  if (plan.n2() != no_column) values[derived_->column(plan.n2())] = v.n2;
  Scan *s = waiting_;
  waiting_ = nullptr;
  next(s);
}

void AlongStage::push(Scan *scan, Context & /*ctx*/, Next &next) {
  const Plan &plan = *derived_->plan;
  const double *v = scan->v.data();
  const double delta = plan.delta() == no_column ? std::numeric_limits<double>::quiet_NaN()
                                                 : v[derived_->column(plan.delta())];
  AlongValues previous{};
  // The values returned belong to the row in waiting_, so it is emitted before the new scan takes
  // its place. The first push returns false, with no row waiting.
  if (along_->push({v[derived_->S], v[in_->T], v[in_->P], delta, v[derived_->gravity]}, previous))
    emit(previous, next);
  waiting_ = scan;
}

void AlongStage::finish(Context & /*ctx*/, Next &next) {
  AlongValues last{};
  if (waiting_ != nullptr && along_->finish(last)) emit(last, next);
}

}  // namespace seawater::cast
