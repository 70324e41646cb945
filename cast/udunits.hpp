// UDUNITS-2, the units library CF names, asked whether it reads a unit's
// text: for the units of a file's columns that the vendor's spellings do
// not cover ("ft/s", "m/s^2").
#ifndef SEAWATER_CAST_UDUNITS_HPP
#define SEAWATER_CAST_UDUNITS_HPP

#include <string_view>

namespace seawater::cast {

// Whether UDUNITS-2 reads `text` (UTF-8) as a unit; false where it does
// not, where its units database cannot be read, and in a build without it.
bool udunits_parses(std::string_view text);

}  // namespace seawater::cast

#endif
