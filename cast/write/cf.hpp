// What a cast's NetCDF file holds, apart from the library that writes it:
// the variables' names (valid NetCDF and CF names), their attributes from
// the column schema, the scalar coordinates and the global attributes of
// the CF-1.8 profile. The NetCDF writer writes this plan, and the Python
// package gives its Datasets the same, so that the command's files and
// xarray's to_netcdf() of eos80.profile agree.
#ifndef SEAWATER_CAST_WRITE_CF_HPP
#define SEAWATER_CAST_WRITE_CF_HPP

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options.hpp"
#include "read/source.hpp"
#include "schema.hpp"

namespace seawater::cast {

// The fill value of missing doubles: netCDF's default for doubles, which
// every reader masks.
constexpr double cf_fill = 9.969209968386869e+36;
// The units of time coordinates.
constexpr const char *cf_time_units = "seconds since 1970-01-01";

// What a file says of its cast beyond the columns.
struct CastInfo {
  std::string name;                  // the file read, without its directories; empty for stdin
  std::string instrument;            // "Sea-Bird SBE 9", from the header's first line
  std::string instrument_file;       // the instrument's own file ("* FileName = ...")
  std::vector<std::string> history;  // the vendor's processing: its modules' lines, in order
  std::optional<double> latitude, longitude;  // degrees north, east
  std::string start_time;                     // ISO 8601 where the header's could be read
};

// From a header, and the path the cast was read from ("-" or "<stdin>" for
// standard input, which gives no name); `now` the run's clock, for the
// lines of a module the reader did the work of.
CastInfo cast_info(const Header &header, std::string_view path, std::time_t now);

// Seconds since 1970-01-01T00:00:00 of "YYYY-MM-DDTHH:MM:SS" (the start
// time of a Sea-Bird header, taken as UTC); none for any other text.
std::optional<double> iso_seconds(std::string_view text);

// A name NetCDF and CF both take: each run of characters other than ASCII
// letters, digits and '_' becomes one '_', and a name that does not start
// with a letter gets "var_" in front ("dz/dtM" is dz_dtM, "sigma-é00"
// is sigma_00, "0x" is var_0x).
std::string cf_name(std::string_view name);

// The command line as a shell would read it back: each argument as it is
// when it holds only safe characters, else in single quotes, or as $'...'
// with escapes when it holds control characters or bytes that are not
// UTF-8.
std::string command_line(const std::vector<std::string> &args);

struct Attribute {
  std::string name;
  std::string text;
  double number = 0.0;
  bool is_number = false;
};

struct CfVariable {
  enum class Type { number, integer, text };
  std::string name;
  std::size_t column = no_column;  // in the schema; no_column for a scalar coordinate
  Type type = Type::number;
  bool coordinate = false;            // the profile's coordinate, or a scalar one
  bool fill = false;                  // may hold missing values: has a _FillValue
  std::vector<Attribute> attributes;  // _FillValue and coordinates apart
  std::string coordinates;  // the scalar coordinates of a data variable, sorted, as xarray writes
  double value = 0.0;       // a scalar number's value
  std::string text;         // a scalar text's value
};

struct CfPlan {
  std::string dimension;              // along the profile; the name of its coordinate variable
  std::vector<CfVariable> variables;  // the written columns in order, then the scalars
  std::vector<Attribute> globals;
};

// The plan of one cast's file: `written` the schema's written columns, in
// order; `history` the line that ends the processing history (a time
// stamp and the command).
CfPlan cf_plan(const Schema &schema, const std::vector<std::size_t> &written, const Header &header,
               const CastInfo &info, const Settings &settings, const std::string &history);

// The attributes of a written column, named `name` in the file (the
// coordinate along the profile gets axis and positive).
std::vector<Attribute> column_attributes(const ColumnInfo &column, const std::string &name,
                                         const char *temperature_scale, bool coordinate);

// The columns written, in order: neither internal nor left out.
std::vector<std::size_t> written_columns(const Schema &schema);

}  // namespace seawater::cast

#endif
