/*
 * Turns the text of the processing-step options into Settings. A handler returns nothing on
 * success or a message for the user, and it stores its result only after its own checks pass, so a
 * refused option leaves Settings as it was. Filter and align append to lists, while the other
 * handlers overwrite a single value. check tests the rules between options and belongs after the
 * last handler, since the options it relates may come in either order.
 */
#include "step_options.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numbers.hpp"
#include "text.hpp"

namespace seawater::cast::step_options {

namespace {

// Infinity and NaN can parse as numbers, so they are refused separately here; later range checks
// can then assume an ordinary value.
Refusal finite(std::string_view text, double &v) {
  if (auto bad = parse_number(text, v)) return bad;
  if (!std::isfinite(v)) return "\"" + printable(trim(text)) + "\" is not a finite number";
  return std::nullopt;
}

// "prDM=0.15": a column and seconds.
Refusal column_seconds(std::string_view text, Settings::ColumnSeconds &out) {
  // The last equals sign splits the text, so a column name may itself contain one: "a=b=0.5" gives
  // column "a=b" and 0.5 seconds.
  const std::size_t eq = text.rfind('=');
  if (eq == std::string_view::npos || trim(text.substr(0, eq)).empty())
    return "\"" + printable(text) + "\" is not COLUMN=SECONDS";
  out.column = std::string(trim(text.substr(0, eq)));
  return finite(text.substr(eq + 1), out.seconds);
}

// "0.03,7" into exactly `n` parts.
Refusal parts(std::string_view text, std::size_t n, const char *form,
              std::vector<std::string_view> &out) {
  out.clear();
  // Each turn adds the text up to the next comma, and the last adds the rest. "0.03,7" gives
  // "0.03" and "7"; empty text still gives one empty part, and a trailing comma gives an empty
  // last part. The parts are views into text and must not outlive it.
  for (std::size_t at = 0;;) {
    const std::size_t comma = text.find(',', at);
    out.push_back(text.substr(at, comma == std::string_view::npos ? comma : comma - at));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  if (out.size() != n) return "\"" + printable(text) + "\" is not " + form;
  return std::nullopt;
}

bool same_column(const std::vector<Settings::ColumnSeconds> &list, const std::string &name) {
  return std::any_of(list.begin(), list.end(),
                     [&](const Settings::ColumnSeconds &c) { return c.column == name; });
}

}  // namespace

Refusal filter(Settings &s, std::string_view text, int /*choice*/) {
  Settings::ColumnSeconds c;
  if (auto bad = column_seconds(text, c)) return bad;
  if (c.seconds < 0.0) return std::string(text) + ": a time constant is not negative";
  if (same_column(s.filter, c.column)) return c.column + " is given twice";
  // The vendor's Filter has two time constants, A and B, each for a list of
  // columns; its header can say no more.
  std::vector<double> constants;
  // Collects the distinct constants in use, compared as exact doubles. With columns at 0.03, 0.03
  // and 0.15 there are two, so a further column at 0.15 is accepted and one at 0.5 is refused.
  for (const auto &f : s.filter)
    if (std::find(constants.begin(), constants.end(), f.seconds) == constants.end())
      constants.push_back(f.seconds);
  if (constants.size() == 2 &&
      std::find(constants.begin(), constants.end(), c.seconds) == constants.end())
    return std::string(text) +
           ": a third time constant; the vendor's Filter has two (A and B): filter again for more";
  s.filter.push_back(std::move(c));
  return std::nullopt;
}

Refusal align(Settings &s, std::string_view text, int /*choice*/) {
  Settings::ColumnSeconds c;
  if (auto bad = column_seconds(text, c)) return bad;
  if (same_column(s.align, c.column)) return c.column + " is given twice";
  // A negative time is accepted here, unlike in filter.
  s.align.push_back(std::move(c));
  return std::nullopt;
}

Refusal cell_thermal_mass(Settings &s, std::string_view text, int /*choice*/) {
  std::vector<std::string_view> p;
  if (auto bad = parts(text, 2, "ALPHA,TAU", p)) return bad;
  Settings::ThermalMass m{};
  if (auto bad = finite(p[0], m.alpha)) return bad;
  if (auto bad = finite(p[1], m.tau)) return bad;
  if (m.alpha < 0.0) return "alpha " + std::string(trim(p[0])) + " is negative";
  // tau must be above zero, while an alpha of zero passes.
  if (!(m.tau > 0.0))
    return "tau " + std::string(trim(p[1])) + " is not a positive time in seconds";
  s.cell_thermal_mass = m;
  return std::nullopt;
}

Refusal loop_edit(Settings &s, std::string_view text, int /*choice*/) {
  Settings::LoopEdit e{};
  // A comma selects the form: "0.25" is a fixed minimum velocity, and "20%,300,0.25" is a
  // percentage, a window in seconds and a minimum velocity. Without a comma percent stays unset,
  // which is how the Loop Edit stage knows to use the fixed minimum alone.
  if (text.find(',') == std::string_view::npos) {
    if (auto bad = finite(text, e.min_velocity)) return bad;
  } else {
    constexpr const char *form = "MIN_VELOCITY or PERCENT%,WINDOW,MIN_VELOCITY";
    std::vector<std::string_view> p;
    if (parts(text, 3, form, p)) return "\"" + printable(text) + "\" is not " + form;
    std::string_view percent = trim(p[0]);
    if (percent.empty() || percent.back() != '%')
      return "\"" + printable(text) + "\" is not " + form + " (the percent with its %)";
    double v = 0.0;
    // The sign is cut off before parsing, so "20%" is stored as 20, not 0.2; the stage divides by
    // 100 when it applies it.
    if (auto bad = finite(percent.substr(0, percent.size() - 1), v)) return bad;
    if (v < 0.0) return std::string(percent) + " is negative";
    e.percent = v;
    if (auto bad = finite(p[1], e.window)) return bad;
    if (!(e.window > 0.0))
      return "window " + std::string(trim(p[1])) + " is not a positive time in seconds";
    if (auto bad = finite(p[2], e.min_velocity)) return bad;
  }
  if (e.min_velocity < 0.0) return "the minimum velocity is negative";
  s.loop_edit = e;
  return std::nullopt;
}

Refusal surface_soak(Settings &s, std::string_view text, int /*choice*/) {
  std::vector<std::string_view> p;
  if (auto bad = parts(text, 2, "MIN,MAX (dbar)", p)) return bad;
  Settings::Soak soak{};
  if (auto bad = finite(p[0], soak.min_depth)) return bad;
  if (auto bad = finite(p[1], soak.max_depth)) return bad;
  // Equal depths are allowed; only a minimum above the maximum is refused.
  if (soak.min_depth > soak.max_depth)
    return "the minimum depth " + std::string(trim(p[0])) + " is greater than the maximum " +
           std::string(trim(p[1]));
  s.surface_soak = soak;
  return std::nullopt;
}

Refusal deck_pressure(Settings &s, std::string_view /*text*/, int /*choice*/) {
  s.deck_pressure = true;
  return std::nullopt;
}

std::optional<OptionError> check(const Settings &s) {
  // The requirements form a chain: deck pressure needs a surface soak, which needs Loop Edit. Only
  // the first broken link is reported, so deck pressure and a soak without Loop Edit give the
  // soak's message.
  if (s.surface_soak && !s.loop_edit)
    return OptionError{"surface-soak", "is Loop Edit's: it needs --loop-edit"};
  if (s.deck_pressure && !s.surface_soak)
    return OptionError{"deck-pressure", "moves the surface soak's depths: it needs --surface-soak"};
  return std::nullopt;
}

}  // namespace seawater::cast::step_options
