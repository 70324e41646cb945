// Bin Average as the vendor's program makes it, in memory bounded by the
// number of bins.
//
// Usable scans: a scan with a missing value in any data column (the bad
// value, nan, an empty field) is left out of every average and of the
// counts; so is one whose flag holds the bad value, unless flagged scans
// are included. The first `skip` scans are ignored.
//
// Pressure (or depth) bins of size W: bin k >= 1 is centred on k W and
// holds (k - 1/2) W < x <= (k + 1/2) W, the edges worked out as doubles.
// Scans with x <= W/2 are in no bin unless the surface bin takes them
// (min < x <= max, max at most W/2 and min at least 0).
//
// The legs turn at imax, the first usable scan at the greatest pressure,
// K its bin. Both legs: the downcast is the scans to imax, the upcast the
// rest; downcast bins in increasing pressure, then upcast bins in
// decreasing pressure, and bin K written once with the scans of both legs.
// The downcast alone runs one usable scan past imax; the upcast alone is
// the scans after imax less those of bin K. The downcast's surface row is
// the first, the upcast's the last.
//
// Each column of a row is the mean of its bin's scans, summed in scan
// order and divided by their count. With interpolation, each row r then
// takes a neighbour n (the row before it; for the first row, the one
// after) and every column becomes Xn + (Xr - Xn) (Pc - Pn) / (Pr - Pn) from
// the unrounded means, Pc the bin's centre (the surface bin's value for the
// downcast, 0 for the upcast). Bins with fewer than min or more than max
// scans are dropped before that.
//
// Time and scan bins are consecutive blocks of N scans from the first scan
// after the skipped ones: no legs, no surface bin, no interpolation.
#ifndef SEAWATER_CAST_STEPS_BINS_HPP
#define SEAWATER_CAST_STEPS_BINS_HPP

#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pipeline.hpp"
#include "step.hpp"

namespace seawater::cast {

// Which scans of a cast: both legs, the way down or the way up.
enum class Part { both, down, up };
// What bins are made of: pressure (dbar), depth (m), a number of scans, or
// a time (s).
enum class BinType { pressure, depth, scans, seconds };
// The vendor's surface bin: the scans with min < p <= max (dbar or m), its
// row standing at `value`.
struct SurfaceBin {
  double min, max, value;
};

// --bin and the options of the bins.
struct BinSettings {
  double width = 0.0;  // in the unit of type; 0: no bins
  BinType type = BinType::pressure;
  bool interpolate = false;
  std::optional<SurfaceBin> surface;
  std::optional<long> min_samples, max_samples;
  std::optional<long> skip;  // scans ignored at the start
};

const StepDeclaration &bins_step();

// Which scans an average may take.
class ScanRule {
 public:
  enum class Verdict { usable, missing, flagged };

  ScanRule() = default;
  // The first `inputs` columns of the schema are the input's; the flag
  // column is the one with Role::flag.
  ScanRule(const Schema &schema, std::size_t inputs, bool include_flagged);

  Verdict judge(const Scan &scan) const;
  // The scan's flag holds the bad value.
  bool flagged(const Scan &scan) const;
  std::size_t flag() const { return flag_; }

 private:
  std::size_t inputs_ = 0;
  std::size_t flag_ = no_column;
  bool include_flagged_ = false;
};

// The bin k >= 1 of size w that holds x: (k - 1/2) w < x <= (k + 1/2) w; 0
// when x <= w/2. x and w finite, w > 0.
double bin_number(double x, double w);

// The sample interval in seconds from "# interval = seconds: 0.25"; none
// when the header gives no time interval.
std::optional<double> interval_seconds(const Header &header);

// The average itself, apart from the pipeline.
class BinAverage {
 public:
  struct Rule {
    BinType type = BinType::pressure;
    double width = 1.0;  // pressure and depth bins
    Part part = Part::down;
    bool interpolate = false;
    std::optional<SurfaceBin> surface;
    long min_samples = 1;
    long max_samples = std::numeric_limits<long>::max();
    long block = 1;  // scans a time or scan bin
    long skip = 0;   // scans before the first block
  };

  // What the rows do not hold, in scans (and in bins for the dropped ones).
  struct Counts {
    long other_leg = 0;      // usable scans of the leg not asked for
    long deepest_bin = 0;    // the upcast's scans in bin K (upcast alone)
    long outside = 0;        // usable scans of the leg in no bin
    long dropped_bins = 0;   // bins of fewer than min or more than max scans
    long dropped_scans = 0;  // their scans
  };

  struct Row {
    const double *v;    // one per column: the means, or interpolated
    long count;         // scans averaged
    bool all_flagged;   // every scan of the bin was flagged
    double centre;      // the bin's centre (the surface bin's value); NaN for blocks
    double at;          // where the row stands: the centre, or 0 for the upcast's surface row
    bool interpolated;  // the values are interpolated to `at`
  };

  // `columns` values a scan; x is the column of the bin variable (pressure
  // or depth) for pressure and depth bins.
  BinAverage(const Rule &rule, std::size_t columns, std::size_t x);

  // The index of imax among the scans (from the survey); -1 when no scan
  // is usable.
  void set_deepest(long index) { deepest_ = index; }

  // A usable scan, in order: its index in the input (from 0), its values,
  // and whether its flag holds the bad value.
  void add(long index, const double *values, bool flagged);

  // The rows in their order, once every scan is in.
  void rows(const std::function<void(const Row &)> &out);

  const Counts &counts() const { return counts_; }
  // Whether every scan still to come only counts as the other leg's: the
  // downcast's, with its scan after imax taken.
  bool closed() const { return rule_.part == Part::down && past_taken_; }
  // The bin number of imax (K); NaN before imax is seen.
  double deepest_bin() const { return deepest_k_; }

 private:
  struct Accumulator {
    std::vector<double> sum;
    long count = 0;
    long flagged = 0;
  };
  using Bins = std::map<double, Accumulator>;
  // A row before it is written: its bin, centre and where it stands.
  struct Slot {
    const Accumulator *acc;
    double centre, at;
  };

  void add_to(Accumulator &acc, const double *values, bool flagged) const;
  void add_leg(bool down, const double *values, bool flagged);
  void mean(const Accumulator &acc, std::vector<double> &out) const;

  Rule rule_;
  std::size_t columns_, x_;
  long deepest_ = -1;
  double deepest_k_ = std::numeric_limits<double>::quiet_NaN();
  bool past_taken_ = false;  // the downcast's scan after imax
  double surface_min_ = 0.0, surface_max_ = 0.0;
  Bins down_, up_;
  Accumulator surface_down_, surface_up_;
  Counts counts_;
};

// The index of imax, found in a survey of the whole cast.
struct Deepest {
  long index = -1;  // -1: no usable scan
  double value = 0.0;
  long line = 0;
  const char *unit = "dbar";  // of the value: a pressure, or the input's depth
};

}  // namespace seawater::cast

#endif
