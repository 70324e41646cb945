// Sea-Bird .cnv: a header of '*' (instrument), '**' (operator) and '#'
// (processing) lines up to "*END*", then one scan a line, each value
// right-aligned in an 11-character field.
#ifndef SEAWATER_CAST_CNV_HPP
#define SEAWATER_CAST_CNV_HPP

#include <memory>
#include <optional>
#include <string_view>

#include "lines.hpp"
#include "reader.hpp"

namespace seawater::cast {

// A latitude or longitude as header text writes it: degrees and decimal
// minutes with a hemisphere ("25 27.85 S", "044 15.34 E"), or decimal
// degrees, signed or with a hemisphere. `positive` and `negative` are the
// hemisphere letters ('N', 'S' or 'E', 'W'); `limit` the largest magnitude.
std::optional<double> parse_coordinate(std::string_view text, char positive, char negative,
                                       double limit);

// The .cnv reader over `lines`, whose last line read is `first`, the first
// non-blank line of the file.
std::unique_ptr<Reader> cnv_reader(std::unique_ptr<LineReader> lines, std::string_view first,
                                   std::optional<Error> &error);

}  // namespace seawater::cast

#endif
