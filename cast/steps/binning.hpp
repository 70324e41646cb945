// Cast selection and pressure bins, in one pass over the samples and in
// memory bounded by the number of bins.
//
// The downcast is the samples before the deepest one, the upcast the samples
// from the deepest one on (its first occurrence). On the downcast a sample
// shallower than the deepest pressure reached so far is a loop of the
// instrument and is dropped; on the upcast, mirrored, a sample deeper than
// the shallowest pressure reached since the deepest.
//
// Bin k of width W holds k W - W/2 <= P < k W + W/2. Each column's mean is
// over the samples of the bin where it is not NaN.
#ifndef SEAWATER_CAST_STEPS_BINNING_HPP
#define SEAWATER_CAST_STEPS_BINNING_HPP

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "inputs.hpp"
#include "options.hpp"
#include "pipeline.hpp"

namespace seawater::cast {

// Which rows of a whole cast a part keeps, when all the pressures are known
// beforehand (no bins): the deepest sample first, then each sample in order.
class CastFilter {
 public:
  // `deepest` is the index of the first sample at the greatest pressure.
  CastFilter(Part part, long deepest) : part_(part), deepest_(deepest) {}
  bool keep(long index, double P);
  long loops() const { return loops_; }

 private:
  Part part_;
  long deepest_;
  bool started_ = false;
  double extreme_ = 0.0;  // deepest so far on the downcast, shallowest on the upcast
  long loops_ = 0;
};

struct Bin {
  double centre;       // dbar
  long samples;        // samples averaged
  const double *mean;  // one per column, NaN where no sample had it
};

class Binner {
 public:
  Binner(double width, Part part, std::size_t columns);

  // A sample at pressure P (dbar, not NaN) with `values`, one per column.
  void add(double P, const double *values);

  // After the last sample: the bins in order of pressure, those with at
  // least min_samples samples. Valid while the Binner lives.
  std::vector<Bin> finish(long min_samples);

  // Samples dropped as loops of the instrument.
  long loops() const { return loops_; }

 private:
  struct Accumulator {
    std::vector<double> sum;
    std::vector<long> count;
    long samples = 0;
    long generation = 0;
    void reset(std::size_t columns, long gen);
    void add(const double *values);
    void merge(const Accumulator &other);
  };
  using Bins = std::map<double, Accumulator>;

  double key(double P) const;
  Accumulator &touch(Bins &bins, double k, long generation) const;

  double width_;
  Part part_;
  std::size_t columns_;
  Bins main_;  // all: every sample; down: the samples before the current deepest
  // The downcast's samples at the deepest pressure so far (one bin): theirs
  // until a deeper sample comes, the upcast's if none does.
  Accumulator pending_;
  double pending_key_ = 0.0;
  bool started_ = false;
  double deepest_ = 0.0;
  long loops_pending_ = 0;
  // The upcast from the deepest sample so far: restarted, by a new
  // generation, at every deeper sample.
  Bins up_;
  long generation_ = 0;
  double shallowest_ = 0.0;
  long loops_ = 0;
  std::vector<double> means_;
};

// Without bins, the part of the cast asked for: the deepest scan is found
// in a survey of the whole cast first.
class SplitStage final : public Stage {
 public:
  SplitStage(Part part, std::shared_ptr<const InputColumns> in) : part_(part), in_(std::move(in)) {}
  void configure(Context & /*ctx*/) override {}
  bool surveys() const override { return true; }
  void survey(const Scan &scan, Context &ctx) override;
  void begin(Context & /*ctx*/) override;
  void push(Scan *scan, Context &ctx, Next &next) override;
  long loops() const { return filter_ ? filter_->loops() : 0; }

 private:
  Part part_;
  std::shared_ptr<const InputColumns> in_;
  long deepest_ = -1;
  double max_ = 0.0;
  bool any_ = false;
  std::unique_ptr<CastFilter> filter_;
};

// Pressure bins of every numeric column, written once the cast is read.
class BinStage final : public Stage {
 public:
  BinStage(double width, Part part, long min_samples, std::shared_ptr<const InputColumns> in)
      : width_(width), part_(part), min_samples_(min_samples), in_(std::move(in)) {}
  void configure(Context &ctx) override;
  void begin(Context & /*ctx*/) override;
  void push(Scan *scan, Context &ctx, Next &next) override;
  void finish(Context &ctx, Next &next) override;

  long loops() const { return binner_ ? binner_->loops() : 0; }
  long unplaced() const { return unplaced_; }
  // The input columns left out for not being numbers, ", "-separated.
  const std::string &left_out() const { return left_out_; }

 private:
  double width_;
  Part part_;
  long min_samples_;
  std::shared_ptr<const InputColumns> in_;
  std::size_t centre_ = no_column, count_ = no_column, inputs_ = 0;
  std::unique_ptr<Binner> binner_;
  std::vector<bool> numeric_;
  long unplaced_ = 0;
  std::string left_out_;
};

}  // namespace seawater::cast

#endif
