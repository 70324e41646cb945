// Text as the cast layer reads and shows it: blanks, case, fields quoted in
// one-line messages, and header text made valid UTF-8. The one place for
// these helpers; readers, options and faces all use them.
#ifndef SEAWATER_CAST_TEXT_HPP
#define SEAWATER_CAST_TEXT_HPP

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace seawater::cast {

// Space, tab, or the CR of a CRLF line end.
inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// True when the text holds nothing but blanks.
inline bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return is_blank(c); });
}

inline std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Without surrounding spaces and tabs only: a number field's rule.
inline std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

inline bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The text in lower case (ASCII).
std::string lower(std::string_view text);

// The text without its surrounding blanks, in lower case (ASCII).
inline std::string lower_trimmed(std::string_view text) { return lower(trim(text)); }

// Blank-separated tokens of a line.
void split_blank(std::string_view line, std::vector<std::string_view> &out);

// A field fit to quote in a one-line message: control bytes, quotes,
// backslashes and non-ASCII escaped as \xNN, cut after `limit` characters.
std::string printable(std::string_view field, std::size_t limit = 40);

// The text as valid UTF-8: valid sequences as they are, any other byte read
// as Latin-1 (instrument software writes both).
std::string to_utf8(std::string_view text);

// The message of an errno value; thread-safe, unlike strerror.
inline std::string error_text(int error) {
  return std::generic_category().message(error != 0 ? error : EIO);
}

// "a, b or c": the items in order, the last after "or".
std::string or_list(const std::vector<std::string_view> &items);

}  // namespace seawater::cast

#endif
