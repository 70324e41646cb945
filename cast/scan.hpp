// One scan (a row of a cast) as it goes from a reader through the stages to
// a writer: a double for every column of the run, NaN where missing, and for
// the input's own columns what each field held and its text as read, so
// that a column no stage changes is written as it was read.
#ifndef SEAWATER_CAST_SCAN_HPP
#define SEAWATER_CAST_SCAN_HPP

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace seawater::cast {

// What an input field held.
enum class Cell : unsigned char {
  number,   // a value
  missing,  // the bad value (its value NaN); a nan is a number
  blank,    // nothing (NaN)
  text,     // not a number (NaN)
};

struct Scan {
  std::vector<double> v;   // one value per column of the run's schema
  std::vector<Cell> cell;  // one per input column
  long index = 0;          // in the input, from 0 (a bin: its place in the output)
  long line = 0;           // the input line it came from; 0 for none
  // The input row as read, and where each field's text is in it: for a CSV
  // field as written, quotes included. Empty for a row a stage made.
  std::string text;
  std::vector<std::uint32_t> field_begin, field_size;
  bool texted = false;  // text and fields are set

  bool has_text() const { return texted; }
  std::string_view field(std::size_t i) const {
    return std::string_view(text).substr(field_begin[i], field_size[i]);
  }
};

}  // namespace seawater::cast

#endif
