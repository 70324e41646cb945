// CSV out: a header row of the written columns' names, then one row a scan
// or a bin. A column no stage changed is written as the input had it (a bad
// value as nan); every other number in the shortest form that reads back as
// the same double, or with --precision significant digits.
#ifndef SEAWATER_CAST_WRITE_CSV_HPP
#define SEAWATER_CAST_WRITE_CSV_HPP

#include <memory>
#include <optional>

#include "writer.hpp"

namespace seawater::cast {

std::unique_ptr<Sink> csv_writer(Target &target, const Settings &settings);

// --precision: significant digits; none, the shortest form that reads back
// exactly.
struct CsvSettings {
  std::optional<int> precision;
};

const OutputFormat &csv_output();

}  // namespace seawater::cast

#endif
