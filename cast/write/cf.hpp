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
#include <set>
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

// --longitude: the file's position east, beside --latitude (the derived
// columns' option, which the file's position takes too).
struct NetcdfSettings {
  std::optional<double> longitude;  // degrees east
};

// The NetCDF format's own options, with or without the netCDF-C library.
const std::vector<Option> &netcdf_options();

// What a file says of its cast beyond the columns.
struct CastInfo {
  std::string name;                  // the file read, without its directories; empty for stdin
  std::string instrument;            // "Sea-Bird SBE 9", from the header's first line
  std::string instrument_file;       // the instrument's own file ("* FileName = ...")
  std::vector<std::string> history;  // the vendor's processing: its modules' lines, in order
  std::optional<double> latitude, longitude;  // degrees north, east
  std::string start_time;                     // ISO 8601 where the header's could be read
  std::string start_time_source;              // the vendor's note of its clock; empty: none
};

// From a header, and the path the cast was read from ("-" or "<stdin>" for
// standard input, which gives no name); `now` the run's clock, for the
// lines of a module the reader did the work of.
CastInfo cast_info(const Header &header, std::string_view path, std::time_t now);

// Whether a start time of that source (the vendor's note) is when the cast
// was taken, in UTC: the instrument's clock ("Instrument's time stamp,
// header" or "..., first data scan"), the GPS's ("NMEA time, ...") or the
// acquisition computer's in UTC ("System UTC, ..."). Not the date of the
// processing ("DatCnv date, localtime"), nor a time whose clock the header
// does not name (an old file's, the computer's local upload time).
bool cast_clock(std::string_view source);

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
  // A coordinate (xarray's): the profile's coordinate variable (named as
  // the dimension), its vertical coordinate along obs, or a scalar one.
  bool coordinate = false;
  bool fill = false;                  // may hold missing values: has a _FillValue
  std::vector<Attribute> attributes;  // _FillValue and coordinates apart
  std::string coordinates;  // of a data variable: its coordinates, sorted, as xarray writes them
  double value = 0.0;       // a scalar number's value
  std::string text;         // a scalar text's value
};

struct CfPlan {
  // Along the profile: the bin centres' name where they are its coordinate
  // variable, else "obs" (the rows a sequence).
  std::string dimension;
  std::string vertical;               // the vertical coordinate: the bin centre, else the pressure
  std::vector<CfVariable> variables;  // the written columns in order, then the scalars
  std::vector<Attribute> globals;
  // Of latitude, longitude and time, those the cast has no value of: a CF
  // profile (featureType) needs all three.
  std::vector<std::string> missing;
  // What the file leaves out, for standard error: units UDUNITS does not
  // know, a start time not of the cast's clock, the feature type.
  std::vector<std::string> notes;
};

// The plan of one cast's file: `written` the schema's written columns, in
// order; `history` the line that ends the processing history (a time
// stamp and the command). `centres_one_way`: the rows' bin centres, where
// there are some, run strictly up or strictly down, none missing
// (strictly_monotonic), so that they can be the coordinate variable, as
// CF asks of one; else the rows are a sequence along obs.
CfPlan cf_plan(const Schema &schema, const std::vector<std::size_t> &written, const Header &header,
               const CastInfo &info, const Settings &settings, const std::string &history,
               bool centres_one_way);

// Whether the values run strictly up or strictly down, none NaN.
bool strictly_monotonic(const double *values, std::size_t n, std::size_t stride = 1);

// The attributes of a profile's latitude, longitude, time or profile_name,
// as a cast's scalar or a cruise's variable along profile; cf_role only in
// a file of CF profiles (`feature`).
std::vector<Attribute> profile_attributes(std::string_view name, bool feature);

// Why the file is not marked as CF profiles, for standard error: `missing`
// as CfPlan has it; `cruise`: said of a cast of a cruise file; `face`: who
// is told how to give the position.
std::string feature_note(const std::vector<std::string> &missing, bool cruise,
                         Face face = Face::command);

// A name not taken by any of `used` in any case (CF tells names apart
// ignoring case): `name`, else the first of name_2, name_3, ... that is
// free. `used` holds the names taken, in lower case; the result is added.
std::string free_name(const std::string &name, std::set<std::string> &used);

// The history's last line: when (`now`, in UTC), and the command that
// wrote the file (the settings' command_line); empty without one.
std::string history_line(const Settings &settings, std::time_t now);

// Of a column whose fields were text in `count` rows: missing in the file.
std::string text_fields_note(const std::string &column, long count);

// The columns written, in order: neither internal nor left out.
std::vector<std::size_t> written_columns(const Schema &schema);

}  // namespace seawater::cast

#endif
