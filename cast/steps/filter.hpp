// Filter, the vendor's low-pass filter: one recursive pass of time constant
// G over a column, made zero-phase by running it forward over the whole
// cast, rounding that to the column's printed decimals (as the vendor's
// program does), then backward over the rounded values from the last scan.
#ifndef SEAWATER_CAST_STEPS_FILTER_HPP
#define SEAWATER_CAST_STEPS_FILTER_HPP

#include <vector>

#include "scan_steps.hpp"
#include "step.hpp"

namespace seawater::cast {

// The pass's coefficients for time constant G (s) at interval dt (s):
// r = 2G/dt, A = 1/(1 + r), B = (1 - r)/(1 + r), and
// y[n] = A (x[n] + x[n-1]) - B y[n-1], y[0] = x[0]: a constant stays
// constant, and G = 0 is the identity.
struct LowPass {
  double A, B;
  LowPass(double G, double dt);
  double operator()(double x, double x_before, double y_before) const {
    return A * (x + x_before) - B * y_before;
  }
};

// --filter: each column with its time constant, in the order given.
struct FilterSettings {
  std::vector<ColumnSeconds> columns;
};

const StepDeclaration &filter_step();

}  // namespace seawater::cast

#endif
