// Sea-Bird .cnv: a header of '*' (instrument), '**' (operator) and '#'
// (processing) lines up to "*END*", then one scan a line, each value
// right-aligned in an 11-character field.
#ifndef SEAWATER_CAST_READ_CNV_HPP
#define SEAWATER_CAST_READ_CNV_HPP

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "source.hpp"

namespace seawater::cast {

// Sea-Bird short names in printed fields, a header that may give the
// position.
inline constexpr Traits cnv_traits = [] {
  Traits t;
  t.short_names = t.printed_fields = t.header_position = true;
  return t;
}();

// A .cnv file starts with its instrument's '*' lines.
bool is_cnv(std::string_view start);

std::unique_ptr<Source> open_cnv(std::FILE *in, const std::string &start, const Settings &settings,
                                 std::optional<Error> &error);

const Format &cnv_format();

}  // namespace seawater::cast

#endif
