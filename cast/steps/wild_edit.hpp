// The vendor's Wild Edit: spikes in chosen columns become the bad value.
//
// The cast is cut into blocks of npoint scans from its first scan; the
// scans left over at the end are judged by the statistics of the last
// npoint scans of the file. In each block and each column on its own: the
// mean and sample standard deviation (n - 1) of the usable values; those
// more than nstd1 standard deviations from that mean are set aside; the
// mean m2 and standard deviation s2 of the rest; then every usable value of
// the block (those set aside too) with |x - m2| > nstd2 * s2 and
// |x - m2| > min_delta is replaced by the bad value. Usable: not already
// the bad value and, unless flagged scans are included, not on a scan whose
// flag holds the bad value (those are neither counted nor replaced). The
// flag and the other columns are left alone.
#ifndef SEAWATER_CAST_STEPS_WILD_EDIT_HPP
#define SEAWATER_CAST_STEPS_WILD_EDIT_HPP

#include <optional>
#include <string>
#include <vector>

#include "step.hpp"

namespace seawater::cast {

// --wild-edit: standard deviations of the two passes, the block in scans,
// and the least deviation edited (the column's unit); --wild-edit-columns.
struct WildEditSettings {
  struct Given {
    double nstd1 = 0.0, nstd2 = 0.0;
    long npoint = 0;
    double min_delta = 0.0;
  };
  std::optional<Given> given;
  std::vector<std::string> columns;  // as named; none: every column but the flag
};

const StepDeclaration &wild_edit_step();

}  // namespace seawater::cast

#endif
