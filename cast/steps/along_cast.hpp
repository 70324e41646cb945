// The quantities that need a sample's neighbours, over the samples of a cast
// in their order, with one sample of look-ahead:
//  - the geopotential anomaly, the trapezoid integral of the specific volume
//    anomaly over pressure, zero at the first sample with both. A sample
//    whose anomaly or pressure is NaN gets NaN, and the integral goes on
//    across it, from the sample before it to the one after;
//  - N^2 at each sample from the samples just before and just after it,
//    brought adiabatically to its pressure; NaN at the first and the last
//    sample, and where a neighbour is missing or both neighbours have the
//    same pressure.
#ifndef SEAWATER_CAST_STEPS_ALONG_CAST_HPP
#define SEAWATER_CAST_STEPS_ALONG_CAST_HPP

#include <cmath>
#include <limits>

#include "cast_quantities.hpp"

namespace seawater::cast {

struct Point {
  double S, T, P;  // practical salinity, degC IPTS-68, dbar
  double delta;    // specific volume anomaly, m^3/kg
  double gravity;  // at the sea surface, m/s^2 (surface_gravity of the latitude)
};

struct AlongValues {
  double geopotential;  // J/kg
  double n2;            // s^-2
};

class AlongCast {
 public:
  // N^2 costs two potential densities a point: only when asked for.
  explicit AlongCast(bool n2 = true) : n2_(n2) {}

  // Adds the next point. Once that completes the point before it, returns
  // true with that point's values.
  bool push(const Point &p, AlongValues &previous) {
    const double phi = geopotential_of(p);
    const bool ready = count_ > 0;
    if (ready) previous = {phi_current_, n2_between(before_, current_, p)};
    before_ = current_;
    current_ = p;
    phi_current_ = phi;
    ++count_;
    return ready;
  }

  // The last point's values, after the last push; false when there was none.
  bool finish(AlongValues &last) const {
    if (count_ == 0) return false;
    last = {phi_current_, nan()};
    return true;
  }

 private:
  static double nan() { return std::numeric_limits<double>::quiet_NaN(); }

  double geopotential_of(const Point &p) {
    if (std::isnan(p.delta) || std::isnan(p.P)) return nan();
    const double phi =
        have_valid_ ? phi_valid_ + geopotential_step(valid_.delta, valid_.P, p.delta, p.P) : 0.0;
    have_valid_ = true;
    valid_ = p;
    phi_valid_ = phi;
    return phi;
  }

  // N^2 at c from its neighbours a and b; NaN at the first point.
  double n2_between(const Point &a, const Point &c, const Point &b) const {
    if (count_ < 2 || !n2_) return nan();
    return buoyancy_at_gravity(a.S, a.T, a.P, b.S, b.T, b.P, c.P, c.gravity);
  }

  bool n2_;
  long count_ = 0;
  Point before_{}, current_{};
  double phi_current_ = 0.0;
  bool have_valid_ = false;
  Point valid_{};
  double phi_valid_ = 0.0;
};

}  // namespace seawater::cast

#endif
