#include "reduce.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace seawater::cast {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

Reduction::Reduction(const Plan &plan, std::size_t carried, const ReduceOptions &options,
                     Sink &sink)
    : plan_(plan), carried_(carried), options_(options), sink_(sink) {
  const std::size_t n = plan.columns().size();
  values_[0].assign(n, kNaN);
  values_[1].assign(n, kNaN);
  if (options.bin_width > 0.0) {
    // Carried columns, derived columns, then S, T and gravity for the
    // binned profile.
    binner_ = std::make_unique<Binner>(options.bin_width, options.part, carried + n + 3);
    row_.assign(carried + n + 3, kNaN);
  }
}

void Reduction::emit(long index, const AlongValues &v) {
  double *values = values_[index % 2].data();
  if (plan_.geopotential() != no_column) values[plan_.geopotential()] = v.geopotential;
  if (plan_.n2() != no_column) values[plan_.n2()] = v.n2;
  if (binner_)
    sink_.bin(waiting_bin_, waiting_carried_, values);
  else
    sink_.sample(index, values);
}

void Reduction::along(const Point &p, long index, const Bin *bin, const double *carried) {
  AlongValues previous{};
  if (along_.push(p, previous)) emit(index - 1, previous);
  if (bin) {
    waiting_bin_ = *bin;
    waiting_carried_ = carried;
  }
}

void Reduction::push(const Sample &s, const double *carried) {
  if (binner_) {
    if (std::isnan(s.P)) {
      ++unplaced_;
      return;
    }
    std::copy(carried, carried + carried_, row_.begin());
    double *derived = row_.data() + carried_;
    plan_.derive(s, derived);
    const std::size_t n = plan_.columns().size();
    derived[n] = s.S;
    derived[n + 1] = s.T;
    derived[n + 2] = s.gravity;
    binner_->add(s.P, row_.data());
    return;
  }
  double *values = values_[count_ % 2].data();
  plan_.derive(s, values);
  const double delta = plan_.delta() == no_column ? kNaN : values[plan_.delta()];
  along({s.S, s.T, s.P, delta, s.gravity}, count_, nullptr, nullptr);
  ++count_;
}

void Reduction::finish() {
  if (binner_) {
    const std::size_t n = plan_.columns().size();
    for (const Bin &b : binner_->finish(options_.min_samples)) {
      const double *derived = b.mean + carried_;
      double *values = values_[count_ % 2].data();
      std::copy(derived, derived + n, values);
      const double delta = plan_.delta() == no_column ? kNaN : values[plan_.delta()];
      along({derived[n], derived[n + 1], b.centre, delta, derived[n + 2]}, count_, &b, b.mean);
      ++count_;
    }
  }
  AlongValues last{};
  if (along_.finish(last)) emit(count_ - 1, last);
}

}  // namespace seawater::cast
