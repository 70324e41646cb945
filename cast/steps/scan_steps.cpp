#include "scan_steps.hpp"

#include <cmath>

#include "text.hpp"

namespace seawater::cast {

Refusal read_column_seconds(std::string_view text, ColumnSeconds &out) {
  const std::size_t eq = text.rfind('=');
  if (eq == std::string_view::npos || trim(text.substr(0, eq)).empty())
    return "\"" + printable(text) + "\" is not COLUMN=SECONDS";
  out.column = std::string(trim(text.substr(0, eq)));
  return read_finite(text.substr(eq + 1), out.seconds);
}

bool sample_interval(Context &ctx, const char *option, double &seconds) {
  const std::string &interval = ctx.header.interval;
  const std::string_view t = trim(interval);
  std::string why;
  if (t.empty()) {
    why = "the header has no sample interval (# interval = seconds: ...)";
  } else if (lower(t.substr(0, 8)) != "seconds:") {
    why = "the header's interval is \"" + printable(t) + "\", not seconds between scans";
  } else {
    double v = 0.0;
    if (!parse_number(t.substr(8), v) && v > 0.0 && std::isfinite(v)) {
      seconds = v;
      return true;
    }
    why = "the header's interval \"" + printable(t) + "\" is not a positive number of seconds";
  }
  ctx.fail(
      Error{0, "", subject(ctx.settings.face, option) + " needs the time between scans: " + why});
  return false;
}

std::string column_list(const Schema &schema) {
  std::string out;
  for (const std::size_t c : schema.order()) {
    if (schema[c].internal || schema[c].omitted) continue;
    out += (out.empty() ? "" : ", ") + printable(schema[c].name);
  }
  return out.empty() ? "none" : out;
}

std::size_t named_column(Context &ctx, const char *option, std::string_view name) {
  const std::size_t c = ctx.schema.find(name);
  if (c == no_column || ctx.schema[c].internal)
    ctx.fail(Error{0, "",
                   subject(ctx.settings.face, option) + ": no column " + printable(name) +
                       "; the columns are " + column_list(ctx.schema)});
  return c;
}

std::string fixed_text(double v, int decimals) {
  char buf[400];
  return {buf, format_fixed(buf, buf + sizeof buf, v, decimals)};
}

std::string short_text(double v) {
  std::string out;
  append_number(out, v, 0);
  return out;
}

}  // namespace seawater::cast
