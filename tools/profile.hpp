// `seawater profile`: a cast file (CSV or Sea-Bird .cnv) in, CSV out: the
// file's columns followed by every derived property, one row a sample, or
// one row a pressure bin.
#ifndef SEAWATER_TOOLS_PROFILE_HPP
#define SEAWATER_TOOLS_PROFILE_HPP

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "binning.hpp"
#include "inputs.hpp"
#include "reader.hpp"

namespace seawater::tool {

struct ProfileOptions {
  std::optional<cast::Format> format;  // recognised from the content when not given
  cast::InputOptions inputs;
  std::optional<double> latitude;   // degrees, for every row
  std::optional<double> bad_value;  // marks a missing sample, beside nan (.cnv: # bad_flag)
  double reference_pressure = 0.0;  // dbar, of the potential quantities
  double bin_width = 0.0;           // dbar; 0 for no bins
  std::optional<cast::Part> part;   // default: down with bins, all without
  long min_samples = 1;
  int precision = 0;             // significant digits; 0 for the shortest exact form
  bool csv_units_given = false;  // --conductivity-unit or --temperature-scale
};

struct ProfileResult {
  long rows = 0;  // data rows written
  std::optional<cast::Error> error;
  int write_errno = 0;             // writing failed with this error
  std::vector<std::string> notes;  // lines for standard error, in order
};

// Reads the cast from `in` and writes CSV to `out`. Stops at the first bad
// row; the rows before it have been written (all of them at once when the
// cast needs the whole input first: bins, or a part of the cast).
ProfileResult run_profile(std::FILE *in, std::FILE *out, const ProfileOptions &options);

// A latitude the tool accepts: degrees in [-90, 90], not NaN.
inline bool valid_latitude(double degrees) { return degrees >= -90.0 && degrees <= 90.0; }

// Lines of help: each derived column with its unit and definition.
std::string describe_columns();

}  // namespace seawater::tool

#endif
