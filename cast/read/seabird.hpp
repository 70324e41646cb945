// The Sea-Bird header, shared by the readers of .cnv and raw .hex files:
// '*' lines the instrument wrote, '**' lines the operator typed and '#'
// lines of the processing, up to "*END*". What they say of the cast (its
// position, start time, interval, bad value, columns) comes out in a
// Header; every line is kept as it stands for the writers.
#ifndef SEAWATER_CAST_READ_SEABIRD_HPP
#define SEAWATER_CAST_READ_SEABIRD_HPP

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source.hpp"

namespace seawater::cast {

// A latitude or longitude as header text writes it: degrees and decimal
// minutes with a hemisphere ("25 27.85 S", "044 15.34 E"), or decimal
// degrees, signed or with a hemisphere. `positive` and `negative` are the
// hemisphere letters ('N', 'S' or 'E', 'W'); `limit` the largest magnitude.
std::optional<double> parse_coordinate(std::string_view text, char positive, char negative,
                                       double limit);

// The vendor's note of where a "# start_time" value came from, the text in
// its brackets ("Instrument's time stamp, header", "NMEA time, header",
// "DatCnv date, localtime"); empty when it has none.
std::string start_time_note(std::string_view value);
// The note of the time an instrument's own "* cast" line gives.
constexpr const char *kInstrumentTime = "Instrument's time stamp, header";

class SeabirdHeader {
 public:
  // One line of the header as read (without its line end), at line `at`.
  // A malformed line that matters (# nquan, # name, # bad_flag) is an error.
  std::optional<Error> add(std::string_view line, long at);

  // After the *END* line `end`: fills `header` (format, line and columns
  // aside). The columns of the # name lines are checked against # nquan
  // when `columns` is true.
  std::optional<Error> finish(long end, Header &header, bool columns);

  // # file_type, in lower case; empty when the header has none.
  const std::string &file_type() const { return file_type_; }
  // The time of an instrument's "* cast" line, month first as the vendor's
  // # start_time writes it ("Dec 10 2016 06:16:51"); empty for none.
  const std::string &cast_time() const { return cast_time_; }

 private:
  // Where a latitude can come from, the most trusted first.
  enum Origin { kNmea, kOperatorKey, kOperatorBare, kDepthColumn, kSources };

  std::optional<Error> processing_line(std::string_view body, std::string_view line, long at);
  std::optional<Error> name_line(std::string_view body, std::string_view line, long at);
  void instrument_line(std::string_view body);
  void offer_latitude(Origin source, std::string_view value, std::string_view line, long at);

  std::vector<std::string> lines_;
  std::vector<Column> names_;
  std::size_t nquan_ = static_cast<std::size_t>(-1);
  std::optional<double> bad_flag_;
  std::optional<HeaderValue> longitude_;
  std::string start_time_, start_time_source_, interval_, file_type_;
  std::string cast_time_, sample_interval_;
  long file_type_line_ = 0;
  std::array<std::optional<HeaderValue>, kSources> latitude_;
};

}  // namespace seawater::cast

#endif
