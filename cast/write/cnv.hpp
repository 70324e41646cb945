// Sea-Bird .cnv out, as the vendor's modules write it: the input's header
// kept line for line, with nquan, nvalues, the name and span lines
// recomputed, the interval a stage changed, and each stage's parameter
// lines before "# file_type = ascii"; then one scan a line, every value
// right-aligned in its field (11 characters unless the column says
// otherwise) with its column's decimals, a value too long for its field
// as %.4e, a missing one as the bad value. The rows wait in a temporary
// file until nvalues and the spans are known, so memory stays flat.
#ifndef SEAWATER_CAST_WRITE_CNV_HPP
#define SEAWATER_CAST_WRITE_CNV_HPP

#include <memory>

#include "writer.hpp"

namespace seawater::cast {

std::unique_ptr<Writer> cnv_writer(Target &target, const Settings &settings);

}  // namespace seawater::cast

#endif
