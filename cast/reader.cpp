/*
 * Skips to the first non-blank line, picks the format from it unless the caller named one, and
 * hands both the line and its line reader to that format's reader.
 */
#include "reader.hpp"

#include "cnv.hpp"
#include "csv.hpp"
#include "lines.hpp"

namespace seawater::cast {

std::string format_error(const std::string &input_name, const Error &error) {
  std::string out = input_name;
  if (error.line > 0) out += ": line " + std::to_string(error.line);
  if (!error.column.empty()) out += (error.line > 0 ? ", column " : ": column ") + error.column;
  return out + ": " + error.message;
}

std::unique_ptr<Reader> open_reader(std::FILE *in, std::optional<Format> format,
                                    std::optional<Error> &error) {
  auto lines = std::make_unique<LineReader>(in);
  std::string_view first;
  for (;;) {
    if (!lines->next(first)) {
      if (lines->error())
        error = Error{lines->line_number(), "", *lines->error()};
      else
        error = Error{0, "", "empty input, expected a header row"};
      return nullptr;
    }
    if (lines->line_number() == 1 && first.substr(0, 3) == "\xEF\xBB\xBF") first.remove_prefix(3);
    if (first.find_first_not_of(" \t") != std::string_view::npos) break;
  }
  // A .cnv file starts with its instrument's '*' lines.
  const bool star = first[first.find_first_not_of(" \t")] == '*';
  const Format f = format.value_or(star ? Format::cnv : Format::csv);
  // Moving the unique_ptr leaves the LineReader where it is, so a view into its buffer stays
  // usable.
  if (f == Format::cnv) return cnv_reader(std::move(lines), first, error);
  return csv_reader(std::move(lines), first, error);
}

}  // namespace seawater::cast
