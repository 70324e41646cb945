// Every option of a run, once: its name, what it takes, its help and how its
// text becomes a setting. The command builds its command line from this
// table and the Python functions take the same names as keywords
// (`--min-samples` is `min_samples=`), so a value is read, checked and
// refused the same way, with the same message, in both.
#ifndef SEAWATER_CAST_OPTIONS_HPP
#define SEAWATER_CAST_OPTIONS_HPP

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace seawater::cast {

enum class Scale { ipts68, its90 };
enum class ConductivityUnit { mS_cm, S_m, uS_cm };
// Which scans of a cast: both legs, the way down or the way up.
enum class Part { both, down, up };
// What bins are made of: pressure (dbar), depth (m), a number of scans, or
// a time (s).
enum class BinType { pressure, depth, scans, seconds };
// The vendor's surface bin: the scans with min < p <= max (dbar or m), its
// row standing at `value`.
struct SurfaceBin {
  double min, max, value;
};

// The commands (and Python functions) an option belongs to, as bits.
enum Command : unsigned {
  kProfile = 1u << 0,  // seawater profile, eos80.profile
  kEval = 1u << 1,     // seawater eval
  kFiles = 1u << 2,    // about files and threads: the command only
  kProcess = 1u << 3,  // seawater process, and the Python processing functions
  kConvert = 1u << 4,  // seawater convert
  kCasts = kProfile | kProcess,
};

// What a run takes beyond its input. The defaults are the command's.
struct Settings {
  // What runs: profile derives the properties; process keeps the file's
  // columns and derives nothing unless asked (--derive).
  Command command = kProfile;
  bool derive_asked = false;
  bool derive() const { return command == kProfile || derive_asked; }

  // Input.
  std::string format;  // a reader's name; empty: recognised from the content
  int sensor = 1;      // .cnv: 1 primary, 2 secondary pair
  ConductivityUnit conductivity_unit = ConductivityUnit::mS_cm;  // CSV
  Scale temperature_scale = Scale::ipts68;                       // CSV
  bool csv_units_given = false;  // either of the two above was given
  // .hex: convert with a calibration whose serial numbers the header
  // contradicts (a sensor swapped at sea); the output's header says so.
  bool force_calibration = false;
  std::optional<double> bad_value;  // marks a missing sample, beside nan
  std::string xmlcon;               // .hex: the calibration file; empty: the .hex header's
  // Derived columns.
  std::optional<double> latitude;   // degrees, for every scan
  std::optional<double> longitude;  // degrees east, the NetCDF file's position
  double reference_pressure = 0.0;  // dbar, of the potential quantities
  // The vendor's "exclude scans marked bad": a scan whose flag holds the bad
  // value is left out (of Loop Edit's tests, Wild Edit's statistics, the
  // windows, the bins, the search for the deepest scan) unless this is set.
  bool include_flagged = false;
  // The vendor's steps over scans (seawater process), each run when set.
  struct ColumnSeconds {
    std::string column;  // a .cnv short name
    double seconds;
  };
  std::vector<ColumnSeconds> filter;  // low-pass time constants
  std::vector<ColumnSeconds> align;   // advances (negative: delays)
  struct ThermalMass {
    double alpha;  // amplitude
    double tau;    // time constant, s (1/beta)
  };
  std::optional<ThermalMass> cell_thermal_mass;
  struct LoopEdit {
    double min_velocity;            // m/s (dbar/s)
    std::optional<double> percent;  // of the mean speed over `window` seconds
    double window = 0.0;
  };
  std::optional<LoopEdit> loop_edit;
  struct Soak {
    double min_depth, max_depth;  // dbar
  };
  std::optional<Soak> surface_soak;
  bool deck_pressure = false;  // the soak's depths from the first scan's pressure
  // Bins and cast selection.
  double bin_width = 0.0;  // in the unit of bin_type; 0: no bins
  BinType bin_type = BinType::pressure;
  std::optional<Part> cast;
  bool interpolate = false;
  std::optional<SurfaceBin> surface_bin;
  std::optional<long> min_samples, max_samples;
  std::optional<long> skip;  // scans ignored at the start

  // Output.
  std::optional<int> precision;  // significant digits; none: shortest exact form
  std::string output, output_dir;
  std::string output_format;  // a writer's name; empty: from --output's extension
  // The command line that asked for the run, quoted for a shell, for a
  // writer that records it (NetCDF history); empty from Python.
  std::string command_line;
  unsigned jobs = 0;  // 0: every core
  bool list = false;  // eval --list

  // The part of the cast kept: as given, else down with bins, both without.
  Part part() const { return cast.value_or(bin_width > 0.0 ? Part::down : Part::both); }

  // Wild Edit (--wild-edit): standard deviations of the two passes, the
  // block in scans, and the least deviation edited (the column's unit).
  struct WildEdit {
    double nstd1 = 0.0, nstd2 = 0.0;
    long npoint = 0;
    double min_delta = 0.0;
  };
  std::optional<WildEdit> wild_edit;
  std::vector<std::string> wild_edit_columns;  // as named; none: every column but the flag
  // Window Filter (--window-filter), one a column, in the order given.
  enum class Window { boxcar, cosine, triangle, gaussian, median };
  struct WindowFilter {
    std::string column;
    Window kind = Window::boxcar;
    long length = 1;                        // scans, as given (an even one is raised by one)
    double half_width = 0.0, offset = 0.0;  // seconds, gaussian only
  };
  std::vector<WindowFilter> window_filters;
};

// repeated: given any number of times (--filter prDM=0.15 --filter t090C=0.5),
// each value applied in turn.
enum class Kind { number, integer, choice, flag, text, repeated };

struct Choice {
  const char *name;  // as typed; several names may share a value
  int value;
  bool shown;  // listed in help and messages (aliases are not)
};

struct Option {
  const char *name;  // --name; in Python, with '_' for '-'
  const char *value_name;
  const char *help;
  Kind kind;
  unsigned commands;
  std::vector<Choice> choices;  // Kind::choice
  // Sets the option from its text (for a choice, from the chosen value);
  // returns why the value is refused.
  std::optional<std::string> (*apply)(Settings &settings, std::string_view text, int choice);
  char short_name = 0;  // -o for --output; 0 for none
};

// The table, in the order help lists it.
const std::vector<Option> &options();

// An option refused: its name (without dashes) and why.
struct OptionError {
  std::string option;
  std::string message;
};

// Sets the named option (its table name, or the Python spelling) from its
// text. Unknown names and refused values are errors.
std::optional<OptionError> set_option(Settings &settings, std::string_view name,
                                      std::string_view text);

// What one option's value cannot say alone: --min-samples needs --bin, ...
std::optional<OptionError> check_settings(const Settings &settings);

// The Python keyword of an option.
std::string keyword(const Option &option);

// "down, up or all": the choices shown for an option.
std::string choice_list(const Option &option);

// The option of that name (the table's or the Python spelling); null for
// none.
const Option *find_option(std::string_view name);
// The value of the choice named `text`, an alias included; none when the
// text names none of the option's choices.
std::optional<int> choice_value(const Option &option, std::string_view text);

// A latitude the tool accepts: degrees in [-90, 90], not NaN.
inline bool valid_latitude(double degrees) { return degrees >= -90.0 && degrees <= 90.0; }

}  // namespace seawater::cast

#endif
