// Sea-Bird raw .hex: the instrument's '*' header lines up to "*END*", then
// one scan a line of hex digits, its width fixed by the header. The
// instrument (instruments.hpp) is told by the header; its calibration
// comes from --xmlcon (the vendor's .xmlcon, or a .cnv converted from the
// same instrument) or from the header itself. The scans come out as the
// engineering columns of the vendor's Data Conversion, and the header as
// the .cnv header it writes, so that every stage and writer takes a .hex
// as it takes that .cnv.
#ifndef SEAWATER_CAST_READ_HEX_HPP
#define SEAWATER_CAST_READ_HEX_HPP

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "source.hpp"

namespace seawater::cast {

// Sea-Bird short names of values worked out from raw counts, a header that
// may give the position: Data Conversion's input.
inline constexpr Traits hex_traits = [] {
  Traits t;
  t.short_names = t.converted = t.header_position = t.raw = true;
  return t;
}();

// A .hex file: '*' lines with no '#' line before *END*, then lines of hex
// digits.
bool is_hex(std::string_view start);

std::unique_ptr<Source> open_hex(std::FILE *in, const std::string &start, const Settings &settings,
                                 std::optional<Error> &error);

// --xmlcon: the calibration; empty: the .hex header's coefficients.
struct HexSettings {
  std::string xmlcon;
  // --force-calibration: convert with a calibration whose serial numbers
  // the header contradicts (a sensor swapped at sea); the output's header
  // says so.
  bool force_calibration = false;
};

const Format &hex_format();

}  // namespace seawater::cast

#endif
