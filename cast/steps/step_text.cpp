/*
 * Formats step parameters for header lines and builds the error messages of the steps, passing
 * names and fields taken from the input through printable on their way into message text.
 */
#include "step_text.hpp"

#include <cstdio>
#include <cstring>

#include "numbers.hpp"
#include "text.hpp"

namespace seawater::cast {

std::string decimal_text(double v) {
  std::string out;
  append_number(out, v, 0);
  // A whole number gets its point here, 20 becoming "20.0"; "1e+20", "nan" and "inf" contain one
  // of these letters and stay as they are.
  if (out.find_first_of(".eEnN") == std::string::npos) out += ".0";
  return out;
}

std::string exponent_text(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3e", v);
  std::string t = buf;
  // The Windows C library writes at least three exponent digits.
  const std::size_t e = t.find('e');
  // For 0.5, "5.000e-01" has two digits after the sign, so one zero goes in at e + 2:
  // "5.000e-001".
  if (e != std::string::npos && t.size() - e - 2 < 3) t.insert(e + 2, 3 - (t.size() - e - 2), '0');
  if (t.size() < 11) t.insert(0, 11 - t.size(), ' ');
  return t;
}

std::string column_list(const Context &ctx) {
  std::string out;
  for (std::size_t i = 0; i < ctx.header.columns.size(); ++i)
    out += (i == 0 ? "" : ", ") + printable(ctx.schema[i].name);
  return "the columns are " + (out.empty() ? std::string("none") : out);
}

Error not_a_number(const Scan &scan, std::size_t c, const Context &ctx, const char *step) {
  const std::string field = scan.has_text() ? std::string(trim(scan.field(c))) : std::string();
  return Error{scan.line, ctx.schema[c].name,
               "\"" + printable(field) + "\" is not a number, and " + step + " needs numbers"};
}

}  // namespace seawater::cast
