// The reduction of one cast, apart from any file: samples in, derived
// values out. Without bins every sample comes out with its per-sample
// quantities and those along the cast; with bins the per-sample quantities
// are averaged with the carried columns, and the quantities along the cast
// are computed on the binned profile, at the bins' centres.
#ifndef SEAWATER_CAST_REDUCE_HPP
#define SEAWATER_CAST_REDUCE_HPP

#include <cstddef>
#include <memory>
#include <vector>

#include "along_cast.hpp"
#include "binning.hpp"
#include "derived.hpp"

namespace seawater::cast {

struct ReduceOptions {
  double bin_width = 0.0;  // dbar; 0 for no bins
  Part part = Part::all;   // with bins: which part of the cast
  long min_samples = 1;    // with bins: fewer and the bin is left out
};

class Sink {
 public:
  virtual ~Sink() = default;
  // Without bins: the derived values, in the plan's order, of the sample
  // pushed index-th (from 0).
  virtual void sample(long index, const double *derived) = 0;
  // With bins: one bin, the means of the carried columns, and the derived
  // values in the plan's order.
  virtual void bin(const Bin &bin, const double *carried, const double *derived) = 0;
};

class Reduction {
 public:
  Reduction(const Plan &plan, std::size_t carried, const ReduceOptions &options, Sink &sink);

  // The next sample. With bins, `carried` holds the carried columns' values
  // (NaN where missing or not a number); a sample without a pressure cannot
  // be placed in a bin and is only counted.
  void push(const Sample &s, const double *carried);
  void finish();

  long unplaced() const { return unplaced_; }
  long loops() const { return binner_ ? binner_->loops() : 0; }

 private:
  void along(const Point &p, long index, const Bin *bin, const double *carried);
  // Sends the index-th sample (or bin), waiting in values_, with its
  // quantities along the cast.
  void emit(long index, const AlongValues &v);

  const Plan &plan_;
  std::size_t carried_;
  ReduceOptions options_;
  Sink &sink_;
  std::unique_ptr<Binner> binner_;
  AlongCast along_{plan_.n2() != no_column};
  // The derived values of the sample (or bin) waiting for its successor, and
  // of the newest one.
  std::vector<double> values_[2];
  std::vector<double> row_;
  Bin waiting_bin_{};
  const double *waiting_carried_ = nullptr;
  long count_ = 0;
  long unplaced_ = 0;
};

}  // namespace seawater::cast

#endif
