// The vendor's Window Filter: each chosen column smoothed by a window of L
// scans (L odd, h = (L - 1) / 2 either side), its own kind a column.
//
// y[n] = sum of w(k) x[n - k] / sum of w(k), k = -h..h, over the valid
// scans of the window, with w(k) boxcar 1, cosine cos(k pi / (L + 1)),
// triangle 1 - |2k| / (L + 1), gaussian exp(-(k - offset/dt)^2 ln 2
// (2 dt / half width)^2) (the "half width" is the full width at half
// maximum, in seconds; a positive offset delays the data); median: the
// median of the valid values, the mean of the two middle ones for an even
// count. Valid: not the bad value and, unless flagged scans are included,
// not on a scan whose flag holds the bad value; such a scan's own value is
// replaced by the window of its valid neighbours. The first h and the last
// h scans are copied; a window with no valid value leaves the scan as it
// is. The flag column is rewritten as %.4e in 12 characters, as the
// vendor's module writes it.
#ifndef SEAWATER_CAST_STEPS_WINDOW_FILTER_HPP
#define SEAWATER_CAST_STEPS_WINDOW_FILTER_HPP

#include <string>
#include <vector>

#include "step.hpp"

namespace seawater::cast {

// --window-filter: one a column, in the order given.
struct WindowFilterSettings {
  enum class Kind { boxcar, cosine, triangle, gaussian, median };
  struct Filter {
    std::string column;
    Kind kind = Kind::boxcar;
    long length = 1;                        // scans, as given (an even one is raised by one)
    double half_width = 0.0, offset = 0.0;  // seconds, gaussian only
  };
  std::vector<Filter> filters;
};

const StepDeclaration &window_filter_step();

}  // namespace seawater::cast

#endif
