#include "numbers.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "text.hpp"

namespace seawater::cast {

namespace {
bool is_blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::optional<std::string> parse_number(std::string_view field, double &value) {
  while (!field.empty() && is_blank(field.front())) field.remove_prefix(1);
  while (!field.empty() && is_blank(field.back())) field.remove_suffix(1);
  if (field.empty()) return std::string("empty field, expected a number");
  std::string_view digits = field;
  // from_chars takes no leading '+'.
  if (digits.front() == '+') {
    digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '-' || digits.front() == '+')
      return "\"" + printable(field) + "\" is not a number";
  }
  const char *first = digits.data();
  const char *last = first + digits.size();
  double v = 0.0;
  const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
  if (ec == std::errc::invalid_argument || ptr != last)
    return "\"" + printable(field) + "\" is not a number";
  if (ec == std::errc::result_out_of_range) {
    // Overflow is an error; underflow rounds towards zero as strtod does.
    const std::string copy(digits);
    const double rounded = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(rounded)) return "\"" + printable(field) + "\" is out of the range of a double";
    v = rounded;
  }
  value = v;
  return std::nullopt;
}

char *format_number(char *first, char *last, double v, int precision) {
  if (std::isnan(v)) {
    *first++ = 'n';
    *first++ = 'a';
    *first++ = 'n';
    return first;
  }
  const auto result = precision > 0
                          ? std::to_chars(first, last, v, std::chars_format::general, precision)
                          : std::to_chars(first, last, v);
  return result.ptr;
}

void append_number(std::string &out, double v, int precision) {
  char buf[64];
  out.append(buf, format_number(buf, buf + sizeof buf, v, precision));
}

}  // namespace seawater::cast
