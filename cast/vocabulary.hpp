// The Sea-Bird vocabulary, which the readers of .cnv and .hex files and the
// writers of .cnv files share: the short names of the columns and what they
// say (the quantity, the sensor pair, the unit), the bad flag, the flag
// column, and the lines of a .cnv header, their order and their padding.
#ifndef SEAWATER_CAST_VOCABULARY_HPP
#define SEAWATER_CAST_VOCABULARY_HPP

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema.hpp"
#include "units.hpp"

namespace seawater::cast {

// ---- Short names ----

// What a Sea-Bird short name says: prDM is a pressure (dbar; prDE, prdE in
// psi), t090C the primary temperature on ITS-90 in degC (t190C the
// secondary, tv290C and t4990C an instrument's own thermometer), c0S/m the
// primary conductivity in S/m (cond0S/m too), sal00 the primary salinity
// (sal11 the secondary's), latitude a latitude, depSM and depFM a depth in
// metres; scan the scan count, and timeS, timeM, timeH (elapsed seconds,
// minutes, hours), timeJ, timeJV2 (Julian days) and timeK, timeN, timeQ,
// timeY (seconds since an epoch) the times of the scans.
struct ShortName {
  Role role = Role::data;
  int sensor = -1;        // 0 primary, 1 secondary; -1: the name has no digit
  bool prefixed = false;  // a temperature of tv2 or t49
  bool depth = false;     // depSM, depFM
  Units units;            // what the name implies of its unit
};
ShortName short_name(std::string_view name);

// "prDM, prdM, prSM, prM, prDE or prdE", for a message.
const std::string &pressure_names();

// The unit of a column of a role, as every reader and step reads it: the
// text in its brackets, else what its short name says (a temperature: both,
// each saying what the other leaves out). Why not, when the brackets name
// a unit that is not one of the role's ("unit \"kPa\" is not db or psi").
std::optional<std::string> column_units(Role role, std::string_view name, std::string_view unit,
                                        Units &units);

// ---- The bad flag and the flag column ----

// Data Conversion's bad value, when a file names none.
constexpr double bad_flag = -9.990e-29;
// The bad value as every column writes it: "%.3e", "-9.990e-29".
std::string bad_flag_text(double value);

// The flag column, and its name line as Data Conversion writes it.
constexpr const char *flag_name = "flag";
constexpr const char *flag_definition = "flag:  0.000e+00";

// ---- The .cnv header ----

// The width of a .cnv field, and the least a file's own field is taken to
// be (a tab in a hand-edited file).
constexpr int field_width = 11;

// The widths the header lines that change with the rows (nvalues, the
// spans, an interval a module rewrote) are padded to: Data Conversion's,
// and the processing modules'.
constexpr int data_conversion_padding = 50;
constexpr int module_padding = 40;

// A line padded with spaces to `width` characters (0: as it is).
std::string padded(std::string line, int width);

// The header lines a run rewrites, told by their start.
enum class CnvLine { nquan, nvalues, name, span, interval, file_type, other };
CnvLine cnv_line(std::string_view trimmed);

std::string nquan_line(std::size_t columns);
std::string nvalues_line(long rows, int padding);
std::string name_line(std::size_t k, const std::string &definition);
// "# span k = LO, HI" from the two texts, each right-aligned in `width`
// (one less than the field); "# span k =" when there are none yet.
std::string span_line(std::size_t k, const std::string &lo, const std::string &hi, int width,
                      int padding);
std::string interval_line(const std::string &interval, int padding);
std::string bad_flag_line(const std::string &text);
constexpr const char *units_line = "# units = specified";
constexpr const char *file_type_line = "# file_type = ascii";
constexpr const char *end_line = "*END*";

// A header of its own, as Data Conversion writes one: nquan, nvalues, units,
// the names and spans, the interval and start time when there are, the bad
// flag, `before_file_type` (a sensor list, the modules' lines), file_type.
struct CnvHeader {
  std::vector<std::string> names;  // definitions ("c0S/m: Conductivity [S/m]")
  std::vector<std::string> spans;  // whole lines, one a column
  long rows = 0;
  int padding = 0;
  std::string interval;  // the whole line, or empty
  std::string start_time;
  std::string bad_flag;  // the text
  std::vector<std::string> before_file_type;
};
std::vector<std::string> cnv_header_lines(const CnvHeader &h);

// A module's lines as the vendor's modules write them (without their "# "):
// "NAME_date = <date>, seawater <version><date_note>", "NAME_in = <input>
// <also_read>", then each of `parameters`. The date is the local time of
// `now` (the run's clock).
std::vector<std::string> module_lines(const std::string &name,
                                      const std::vector<std::string> &parameters,
                                      const std::string &input, std::time_t now,
                                      const std::string &date_note = "",
                                      const std::string &also_read = "");

}  // namespace seawater::cast

#endif
