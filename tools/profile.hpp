// `seawater profile`: a CSV cast in, the same rows with every derived
// property appended out, one row at a time.
#ifndef SEAWATER_TOOLS_PROFILE_HPP
#define SEAWATER_TOOLS_PROFILE_HPP

#include <cstdio>
#include <optional>
#include <string>

namespace seawater::tool {

struct ProfileOptions {
  std::optional<double> latitude;  // degrees, for every row
  int precision = 0;               // significant digits; 0 for the shortest exact form
};

struct ProfileError {
  long line = 0;       // 1-based; 0 when no line applies
  std::string column;  // empty when no column applies
  std::string message;
  bool output = false;  // writing failed, rather than the input being bad
};

struct ProfileResult {
  long rows = 0;           // data rows written
  bool has_depth = false;  // a latitude was known
  std::optional<ProfileError> error;
};

// Reads the cast from `in` and writes CSV to `out`. Stops at the first bad
// row; the rows before it have been written.
ProfileResult run_profile(std::FILE *in, std::FILE *out, const ProfileOptions &options);

// A latitude the tool accepts: degrees in [-90, 90], not NaN.
inline bool valid_latitude(double degrees) { return degrees >= -90.0 && degrees <= 90.0; }

// "NAME: line L, column C: message"
std::string format_error(const std::string &input_name, const ProfileError &error);

// Lines of help: each output column with its unit and source function.
std::string describe_columns();

}  // namespace seawater::tool

#endif
