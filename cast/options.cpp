/*
 * Turns the text of options into typed values, and builds the names and lists that messages show.
 * The readers return a reason when they refuse, or nullopt once the value is in their reference
 * argument. The pieces of a split value are views into the caller's text, which must outlive them.
 */
#include "options.hpp"

#include <charconv>
#include <cmath>

#include "numbers.hpp"
#include "text.hpp"

namespace seawater::cast {

Refusal read_number(std::string_view text, double &value) { return parse_number(text, value); }

Refusal read_finite(std::string_view text, double &value) {
  if (auto bad = parse_number(text, value)) return bad;
  // parse_number accepts nan and inf, so they are refused here, after `value` has already been
  // overwritten.
  if (!std::isfinite(value)) return "\"" + printable(trim(text)) + "\" is not a finite number";
  return std::nullopt;
}

Refusal read_integer(std::string_view text, long lo, long hi, long &value) {
  const std::string_view t = trim(text);
  long v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars stops at the first character it cannot use, so "12x" leaves ptr short of the end.
  // It takes no plus sign, so "+5" fails too, and a number too large for long sets ec.
  if (t.empty() || r.ec != std::errc{} || r.ptr != t.data() + t.size())
    return "\"" + printable(text) + "\" is not a whole number";
  if (v < lo || v > hi)
    return std::string(text) + " is outside [" + std::to_string(lo) + ", " + std::to_string(hi) +
           "]";
  value = v;
  return std::nullopt;
}

Refusal read_switch(std::string_view text, bool &value) {
  const std::string t = lower_trimmed(text);
  if (t.empty() || t == "true" || t == "1" || t == "yes") {
    value = true;
  } else if (t == "false" || t == "0" || t == "no") {
    value = false;
  } else {
    return "\"" + printable(text) + "\" is not true or false";
  }
  return std::nullopt;
}

std::vector<std::string_view> split_parts(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t comma = text.find(',', at);
    // With no comma left, npos as the count takes the rest of the text. "1,,3" gives "1", "" and
    // "3"; an empty text gives one empty part, not none.
    parts.push_back(trim(text.substr(at, comma == std::string_view::npos ? comma : comma - at)));
    if (comma == std::string_view::npos) return parts;
    at = comma + 1;
  }
}

Refusal read_parts(std::string_view text, std::size_t n, std::string_view form,
                   std::vector<std::string_view> &out) {
  // `out` is replaced even when the count is then refused.
  out = split_parts(text);
  if (out.size() != n) return "\"" + printable(text) + "\" is not " + std::string(form);
  return std::nullopt;
}

std::vector<Choice> choices_of(const std::vector<Spelling> &spellings) {
  std::vector<Choice> out(spellings.size());
  std::transform(spellings.begin(), spellings.end(), out.begin(), [](const Spelling &s) {
    return Choice{s.text, s.value, s.shown};
  });
  return out;
}

std::string keyword(std::string_view name) {
  std::string k(name);
  std::replace(k.begin(), k.end(), '-', '_');
  return k;
}

std::string choice_list(const Option &option) {
  std::vector<std::string_view> shown;
  for (const Choice &c : option.choices)
    if (c.shown) shown.emplace_back(c.name);
  return or_list(shown);
}

std::optional<int> choice_value(const Option &option, std::string_view text) {
  // The match is exact, case included, and the first of equal names wins.
  const auto found = std::find_if(option.choices.begin(), option.choices.end(),
                                  [&](const Choice &c) { return text == c.name; });
  if (found == option.choices.end()) return std::nullopt;
  return found->value;
}

std::string spelt(Face face, std::string_view name) {
  // For "a-b" this gives "a_b=" in Python and "--a-b" on the command line.
  return face == Face::python ? keyword(name) + "=" : "--" + std::string(name);
}

std::string subject(Face face, std::string_view name) {
  return face == Face::python ? keyword(name) : "--" + std::string(name);
}

}  // namespace seawater::cast
