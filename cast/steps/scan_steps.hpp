// What the vendor's steps over scans share: the flags switch, the sample
// interval, the columns the options name, values as the vendor's next
// module reads them (rounded to their printed decimals), and the numbers
// of their header lines.
#ifndef SEAWATER_CAST_STEPS_SCAN_STEPS_HPP
#define SEAWATER_CAST_STEPS_SCAN_STEPS_HPP

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numbers.hpp"
#include "options.hpp"
#include "pipeline.hpp"

namespace seawater::cast {

// The vendor's "exclude scans marked bad": a scan whose flag holds the bad
// value is left out (of Loop Edit's tests, Wild Edit's statistics, the
// windows, the bins, the search for the deepest scan) unless this is set.
struct FlagSettings {
  bool include_flagged = false;
};

// "prDM=0.15": a column and seconds (--filter, --align).
struct ColumnSeconds {
  std::string column;  // a .cnv short name
  double seconds;
  std::string text;  // as given, for a message
};
Refusal read_column_seconds(std::string_view text, ColumnSeconds &out);

// The seconds between scans a .cnv's "# interval = seconds: 0.25" states
// (the space after the colon optional); none for another interval.
std::optional<double> seconds_between_scans(std::string_view interval);

// The sample interval in seconds, from "# interval = seconds: 0.25"; false,
// with ctx failed saying why `option` needs it, when the header has none.
// (Messages spell an option as the run's face does.)
bool sample_interval(Context &ctx, const char *option, double &seconds);

// The written column of this .cnv short name; no_column, with ctx failed
// naming the columns there are, when there is none.
std::size_t named_column(Context &ctx, const char *option, std::string_view name);

// The written column that an option of a step over measured values names
// ("--align c0S/m=0.5"): no_column, with ctx failed saying why, where
// there is none of that name, where it is the flag, the scan count or a
// time (they mark the scans; nothing measured them), and, for a step that
// moves columns relative to the pressure (Align CTD), where it is a
// pressure.
std::size_t measured_column(Context &ctx, const char *option, const char *step,
                            const ColumnSeconds &given, bool pressure_allowed);

// The columns' names for a message: "t090C, c0S/m, prSM, flag".
std::string column_list(const Schema &schema);

// A value as a .cnv file holds it, so that a step after this one in the
// same run reads what the vendor's next module would read from the file:
// rounded to the column's decimals when it is printed with a fixed number
// of them (half away from zero), else as it is.
inline double as_printed(const ColumnInfo &c, double v) {
  return c.print == Print::fixed && c.decimals >= 0 ? round_to_decimals(v, c.decimals) : v;
}

// v with `decimals` digits after the point, for a header line.
std::string fixed_text(double v, int decimals);
// v in the shortest text that reads back as v ("20", "0.15").
std::string short_text(double v);

}  // namespace seawater::cast

#endif
