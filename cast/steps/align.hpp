// Align CTD, the vendor's alignment of sensors in time: out[n] = x(t_n +
// advance), the value measured `advance` seconds later put on scan n, by
// linear interpolation between the two scans around it (a whole number of
// scans is a pure shift). A source before the first scan or past the last
// gives the bad value: the vendor's program extrapolates the one scan that
// falls within an interval past the end, a value never measured.
#ifndef SEAWATER_CAST_STEPS_ALIGN_HPP
#define SEAWATER_CAST_STEPS_ALIGN_HPP

#include <vector>

#include "scan_steps.hpp"
#include "step.hpp"

namespace seawater::cast {

// An advance of s = advance/dt scans as its whole part k = floor(s) and
// the fraction f = s - k; an s within 1e-9 of a whole number (0.3 s at
// 0.1 s) is that number.
struct Advance {
  long k;
  double f;
  Advance(double advance, double dt);
};

// --align: each column with its advance, in the order given.
struct AlignSettings {
  std::vector<ColumnSeconds> columns;
};

const StepDeclaration &align_step();

}  // namespace seawater::cast

#endif
