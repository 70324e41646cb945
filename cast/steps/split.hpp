// Split as the vendor's program makes it: the downcast is the scans from
// the first to imax inclusive, the upcast the scans after it, imax being
// the first scan at the greatest pressure. With flagged scans excluded (the
// default), imax is sought among the unflagged scans only, but flagged
// scans stay in either part with their flag. Rows are copied unchanged; no
// loop of the instrument is removed (that is Loop Edit's work).
#ifndef SEAWATER_CAST_STEPS_SPLIT_HPP
#define SEAWATER_CAST_STEPS_SPLIT_HPP

#include <optional>

#include "bins.hpp"
#include "step.hpp"

namespace seawater::cast {

// --cast: the part of the cast kept, by Split or by the bins.
struct SplitSettings {
  std::optional<Part> cast;
};

// The part of the cast kept: as given, else down with bins, both without.
Part part_of(const Settings &settings);

const StepDeclaration &split_step();

}  // namespace seawater::cast

#endif
