/*
 * Turns a Sea-Bird text file into rows of text fields, one per column. read_header passes lines to
 * a SeabirdHeader until *END* and then has it finish with header_, whose column count decides how
 * next_row cuts each data line, so the header must be read first. A row that cannot be cut ends
 * the reading with its reason in error_. cnv_format ties the recogniser and the opener together.
 */
#include "cnv.hpp"

#include <algorithm>
#include <cctype>

#include "numbers.hpp"
#include "seabird.hpp"
#include "text.hpp"
#include "text_source.hpp"
#include "vocabulary.hpp"

namespace seawater::cast {

namespace {

constexpr auto kFieldWidth = static_cast<std::size_t>(field_width);

class CnvReader final : public TextSource {
 private:
  std::optional<Error> read_header(std::string_view first) override {
    header_.format = "cnv";
    header_.traits = cnv_traits;
    SeabirdHeader seabird;
    data_seen_ = false;
    std::string_view line = first;
    for (;;) {
      // Taken before the next read, so that a header without *END* is reported at its last line.
      const long at = lines_->line_number();
      const std::string_view t = trim(line);
      // Must come before the general checks: this line starts with '*' too and would otherwise be
      // added as an ordinary header line.
      if (starts_with(t, "*END*")) return seabird.finish(at, header_, true);
      if (!t.empty() && t[0] != '*' && t[0] != '#')
        return Error{at, "",
                     "\"" + printable(t) + "\" is not a header line, and no *END* came before it"};
      if (auto bad = seabird.add(line, at)) return bad;
      if (!lines_->next(line)) {
        if (lines_->error()) return Error{lines_->line_number(), "", *lines_->error()};
        return Error{at, "", "the header has no *END* line"};
      }
    }
  }

  bool next_row(std::string_view &line, std::vector<std::string_view> &raw,
                std::vector<std::string_view> &value) override {
    while (lines_->next(line)) {
      // The fields at blanks: none on a blank line.
      split_blank(line, raw);
      if (raw.empty()) continue;
      const bool first = !data_seen_;
      data_seen_ = true;
      // Split before the title test but judged after it, since a title line may have any number of
      // words and must not be refused for its count.
      const bool split = split_row(line, raw);
      // A line of column titles sometimes follows *END*.
      if (first && is_title(trim(line), raw)) continue;
      if (split) {
        value = raw;
        return true;
      }
      const std::size_t n = header_.columns.size();
      error_ = Error{lines_->line_number(), "",
                     std::to_string(raw.size()) + (raw.size() == 1 ? " value" : " values") +
                         ", the header has " + std::to_string(n) +
                         " columns (# nquan = " + std::to_string(n) + ")"};
      return false;
    }
    if (lines_->error()) error_ = Error{lines_->line_number(), "", *lines_->error()};
    return false;
  }

  // One field per column from a data line's fields at blanks: those, or
  // where values that fill their 11 characters touch, every 11th character.
  bool split_row(std::string_view line, std::vector<std::string_view> &fields) const {
    const std::size_t n = header_.columns.size();
    if (fields.size() == n) return true;
    std::string_view right = line;
    while (!right.empty() && is_blank(right.back())) right.remove_suffix(1);
    // With 3 columns, a line of 33 characters in 2 blank-separated pieces is cut at 0, 11 and 22.
    // Only trailing blanks were dropped, as leading ones belong to the first field's width. On
    // failure the fields stay as found, so next_row's message can count them.
    if (fields.size() > n || right.size() != n * kFieldWidth) return false;
    fields.resize(n);
    for (std::size_t k = 0; k < n; ++k)
      fields[k] = trim(right.substr(k * kFieldWidth, kFieldWidth));
    return true;
  }

  // Column titles, not values: letters other than an exponent's, and no
  // field a number.
  static bool is_title(std::string_view t, const std::vector<std::string_view> &fields) {
    bool letters = false;
    for (const char c : t)
      letters = letters || (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E');
    double v = 0.0;
    // One field that parses is enough to keep the line as data; parse_number returns a value only
    // on failure.
    return letters && std::none_of(fields.begin(), fields.end(), [&](std::string_view f) {
             return !parse_number(f, v).has_value();
           });
  }

  bool data_seen_ = false;
};

}  // namespace

bool is_cnv(std::string_view start) {
  // A UTF-8 byte order mark would hide the '*' after it.
  if (starts_with(start, "\xEF\xBB\xBF")) start.remove_prefix(3);
  const std::size_t first = start.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && start[first] == '*';
}

std::unique_ptr<Source> open_cnv(std::FILE *in, const std::string &start,
                                 const Settings & /*settings*/, std::optional<Error> &error) {
  auto reader = std::make_unique<CnvReader>();
  error = reader->open(in, start);
  if (error) return nullptr;
  return reader;
}

const Format &cnv_format() {
  static const Format format{"cnv",      "Sea-Bird .cnv (ASCII)",
                             "a .cnv",   "'*' and '#' header lines to *END*, then rows of numbers",
                             cnv_traits, is_cnv,
                             open_cnv,   {}};
  return format;
}

}  // namespace seawater::cast
