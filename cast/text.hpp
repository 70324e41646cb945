// Text as the faces show it: fields quoted in one-line messages, and header
// text made valid UTF-8.
#ifndef SEAWATER_CAST_TEXT_HPP
#define SEAWATER_CAST_TEXT_HPP

#include <cstddef>
#include <string>
#include <string_view>

namespace seawater::cast {

// A field fit to quote in a one-line message: control bytes, quotes,
// backslashes and non-ASCII escaped as \xNN, cut after `limit` characters.
std::string printable(std::string_view field, std::size_t limit = 40);

// The text without its surrounding spaces and tabs, in lower case (ASCII).
std::string lower_trimmed(std::string_view text);

// The text as valid UTF-8: valid sequences as they are, any other byte read
// as Latin-1 (instrument software writes both).
std::string to_utf8(std::string_view text);

}  // namespace seawater::cast

#endif
