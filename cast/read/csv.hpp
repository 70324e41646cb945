// CSV: a header row of column names, then one row a sample, fields
// separated by commas, a field in double quotes holding commas and "" for a
// quote.
#ifndef SEAWATER_CAST_READ_CSV_HPP
#define SEAWATER_CAST_READ_CSV_HPP

#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source.hpp"

namespace seawater::cast {

struct Field {
  std::string_view raw;    // as it stands in the line, quotes included
  std::string_view value;  // unquoted text (quoted fields with "" are unescaped into storage)
};

// Splits a line at commas outside double quotes. A quoted field has "" for a
// quote inside it. Returns an error for an unterminated quote or text after
// a closing quote. `storage` holds unescaped text of quoted fields.
std::optional<std::string> split_fields(std::string_view line, std::vector<Field> &fields,
                                        std::deque<std::string> &storage);

// Plain names, rows of comma-separated fields.
inline constexpr Traits csv_traits = [] {
  Traits t;
  t.comma_separated = true;
  return t;
}();

// Any text is taken for CSV.
bool is_csv(std::string_view start);

std::unique_ptr<Source> open_csv(std::FILE *in, const std::string &start, const Settings &settings,
                                 std::optional<Error> &error);

// --conductivity-unit and --temperature-scale: what a CSV file's columns,
// named pressure, temperature, conductivity, cannot say of their units.
struct CsvReadSettings {
  ConductivityUnit conductivity_unit = ConductivityUnit::mS_cm;
  Scale temperature_scale = Scale::ipts68;
  bool units_given = false;  // either of the two was given
};

const Format &csv_format();

}  // namespace seawater::cast

#endif
