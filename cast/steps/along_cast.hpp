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

// The geopotential anomaly along the samples, in their order: the
// trapezoid integral of the specific volume anomaly over pressure, zero at
// the first sample with both, going on across the samples without.
class GeopotentialIntegral {
 public:
  // At the next sample; NaN when its anomaly or pressure is.
  double next(double delta, double P) {
    if (std::isnan(delta) || std::isnan(P)) return std::numeric_limits<double>::quiet_NaN();
    phi_ = started_ ? phi_ + geopotential_step(delta_, P_, delta, P) : 0.0;
    started_ = true;
    delta_ = delta;
    P_ = P;
    return phi_;
  }

 private:
  bool started_ = false;
  double delta_ = 0.0, P_ = 0.0, phi_ = 0.0;
};

// N^2 at c from the samples a before it and b after it.
inline double n2_between(const Point &a, const Point &c, const Point &b) {
  return buoyancy_at_gravity(a.S, a.T, a.P, b.S, b.T, b.P, c.P, c.gravity);
}

class AlongCast {
 public:
  // N^2 costs two potential densities a point: only when asked for.
  explicit AlongCast(bool n2 = true) : n2_(n2) {}

  // Adds the next point. Once that completes the point before it, returns
  // true with that point's values.
  bool push(const Point &p, AlongValues &previous) {
    const double phi = phi_.next(p.delta, p.P);
    const bool ready = count_ > 0;
    if (ready)
      previous = {phi_current_, count_ < 2 || !n2_ ? nan() : n2_between(before_, current_, p)};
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

  bool n2_;
  long count_ = 0;
  Point before_{}, current_{};
  double phi_current_ = 0.0;
  GeopotentialIntegral phi_;
};

}  // namespace seawater::cast

#endif
