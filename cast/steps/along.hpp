// The quantities along the cast (the geopotential anomaly and N^2), over
// the scans or the bins that reach them, one row of look-ahead.
#ifndef SEAWATER_CAST_STEPS_ALONG_HPP
#define SEAWATER_CAST_STEPS_ALONG_HPP

#include "step.hpp"

namespace seawater::cast {

const StepDeclaration &along_step();

}  // namespace seawater::cast

#endif
