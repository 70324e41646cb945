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

#include <memory>

#include "options.hpp"
#include "pipeline.hpp"

namespace seawater::cast {

// The stage, when the settings ask for Wild Edit.
std::unique_ptr<Stage> make_wild_edit(const Settings &settings);

}  // namespace seawater::cast

#endif
