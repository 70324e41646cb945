/*
 * Helpers that turn option texts and header fields into checked values, and failures into messages
 * that say what was expected and what was found. Readers of option text return a refusal, while
 * those given a Context record the failure there and signal it by their result, so a caller must
 * stop on it. The interval is parsed in one place, and the fuller function adds only the
 * explanation.
 */
#include "scan_steps.hpp"

#include <cmath>

#include "read/roles.hpp"
#include "text.hpp"

namespace seawater::cast {

Refusal read_column_seconds(std::string_view text, ColumnSeconds &out) {
  // The last equals sign divides the text, so a column name may contain one: "a=b=0.5" names
  // column "a=b" with 0.5 s.
  const std::size_t eq = text.rfind('=');
  if (eq == std::string_view::npos || trim(text.substr(0, eq)).empty())
    return "\"" + printable(text) + "\" is not COLUMN=SECONDS";
  out.column = std::string(trim(text.substr(0, eq)));
  out.text = printable(text);
  // The column and text are already written when a bad number is refused, so out is of use only on
  // success. Negative seconds are not refused here.
  return read_finite(text.substr(eq + 1), out.seconds);
}

std::optional<double> seconds_between_scans(std::string_view interval) {
  const std::string_view t = trim(interval);
  double v = 0.0;
  // The prefix is tested first because substr(8) would throw on a shorter text. Zero, negative,
  // NaN and infinite intervals give none, so callers can divide by the result.
  if (lower(t.substr(0, 8)) == "seconds:" && !parse_number(t.substr(8), v) && v > 0.0 &&
      std::isfinite(v))
    return v;
  return std::nullopt;
}

bool sample_interval(Context &ctx, const char *option, double &seconds) {
  const std::string &interval = ctx.header.interval;
  const std::string_view t = trim(interval);
  if (const auto v = seconds_between_scans(t)) {
    seconds = *v;
    return true;
  }
  // Reached only on failure, with seconds left untouched; the cases run from no interval, through
  // another kind of interval, to a bad number.
  std::string why;
  if (t.empty()) {
    why = "the header has no sample interval (# interval = seconds: ...)";
  } else if (lower(t.substr(0, 8)) != "seconds:") {
    why = "the header's interval is \"" + printable(t) + "\", not seconds between scans";
  } else {
    why = "the header's interval \"" + printable(t) + "\" is not a positive number of seconds";
  }
  ctx.fail(
      Error{0, "", subject(ctx.settings.face, option) + " needs the time between scans: " + why});
  return false;
}

std::string column_list(const Schema &schema) {
  std::string out;
  for (const std::size_t c : schema.order()) {
    // Internal and omitted columns are skipped, so a message offers only names the user can give.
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

std::size_t measured_column(Context &ctx, const char *option, const char *step,
                            const ColumnSeconds &given, bool pressure_allowed) {
  const std::size_t c = named_column(ctx, option, given.column);
  if (c == no_column) return c;
  const Role role = ctx.schema[c].role;
  // Pressure is judged from the header's name for the column, not its role in the schema. The
  // bounds test comes first because a column added by a step has no entry in the header.
  const bool pressure = !pressure_allowed && ctx.schema[c].input && c < ctx.header.columns.size() &&
                        named_role(ctx.header, c) == Role::pressure;
  const char *what = role == Role::flag         ? "the scans' flag"
                     : role == Role::scan_count ? "the scan count"
                     : role == Role::time       ? "a time of the scans"
                     : pressure                 ? "a pressure"
                                                : nullptr;
  // None of the excluded kinds applies, so the column is accepted.
  if (what == nullptr) return c;
  const std::string why =
      pressure ? ", which " + std::string(step) + " advances the other columns relative to"
               : ", not a measurement: " + std::string(step) + " changes measured columns only";
  ctx.fail(Error{0, "",
                 subject(ctx.settings.face, option) + " " + given.text + ": " +
                     printable(given.column) + " is " + what + why});
  return no_column;
}

std::string fixed_text(double v, int decimals) {
  // The largest double has 309 digits before the point, so the buffer leaves room for a sign, the
  // point and the few decimals header lines use.
  char buf[400];
  return {buf, format_fixed(buf, buf + sizeof buf, v, decimals)};
}

std::string short_text(double v) {
  std::string out;
  append_number(out, v, 0);
  return out;
}

}  // namespace seawater::cast
