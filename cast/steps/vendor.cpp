#include "vendor.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "cast_quantities.hpp"
#include "derived.hpp"
#include "numbers.hpp"
#include "oxygen.hpp"
#include "practical_salinity.hpp"
#include "properties.hpp"
#include "read/calibration.hpp"
#include "read/sensors.hpp"
#include "scan_steps.hpp"
#include "text.hpp"
#include "vocabulary.hpp"
#include "write/cnv.hpp"

namespace seawater::cast {

namespace {

// What a column is of its scan.
enum class Quantity {
  oxygen_umol_kg,  // SBE 43, umol/kg (44660/rho_theta of its pair)
  oxygen_ml_l,
  oxygen_mg_l,
  oxygen_umol_l,
  oxygen_percent,      // of the Garcia and Gordon solubility
  oxygen_voltage,      // the sensor's voltage under its own name
  solubility_umol_kg,  // Garcia and Gordon
  solubility_ml_l,
  weiss_umol_kg,  // Weiss, of T68
  weiss_ml_l,
  steric,        // sva, 1e-8 m^3/kg
  thermosteric,  // tsa, 1e-8 m^3/kg
  descent_rate,  // m/s: the slope of pressure over time
  oxygen_slope,  // V/s: the slope of the SBE 43's voltage over time
  descent_feet,  // ft/s
  acceleration,  // m/s^2: the change of the unrounded descent rate from the scan before
  acceleration_feet,
  plume,       // degC
  bottle,      // the carousel's position of a bottle fired
  depth,       // m, UNESCO 1983 at the cast's latitude
  depth_feet,  // ft
};

struct VendorColumn {
  const char *name;       // the short name
  const char *full_name;  // its name line's text after the short name, as a .psa names it
  long ordinal;           // which sensor of the kind a .psa says: 0 or 1
  Quantity quantity;
  const char *unit, *cf_unit, *long_name;
  int decimals;
  Print print;
};

constexpr Print derived = Print::derived;

// The oxygen sensor's or the sensor pair's index of a column: 1 for the
// second oxygen sensor, else 0 (the primary pair).
// NOLINTNEXTLINE(cert-err58-cpp)
const VendorColumn table[] = {
    {"sbeox0Mm/Kg", "Oxygen, SBE 43 [umol/kg]", 0, Quantity::oxygen_umol_kg, "umol/kg", "umol kg-1",
     "oxygen, SBE 43", 3, derived},
    {"sbeox1Mm/Kg", "Oxygen, SBE 43, 2 [umol/kg]", 1, Quantity::oxygen_umol_kg, "umol/kg",
     "umol kg-1", "oxygen, second SBE 43", 3, derived},
    // Another version of the vendor's program names them so.
    {"sbox0Mm/Kg", "Oxygen, SBE 43 [umol/kg]", 0, Quantity::oxygen_umol_kg, "umol/kg", "umol kg-1",
     "oxygen, SBE 43", 3, derived},
    {"sbox1Mm/Kg", "Oxygen, SBE 43, 2 [umol/kg]", 1, Quantity::oxygen_umol_kg, "umol/kg",
     "umol kg-1", "oxygen, second SBE 43", 3, derived},
    {"sbeox0ML/L", "Oxygen, SBE 43 [ml/l]", 0, Quantity::oxygen_ml_l, "ml/l", "ml l-1",
     "oxygen, SBE 43", 4, derived},
    {"sbeox1ML/L", "Oxygen, SBE 43, 2 [ml/l]", 1, Quantity::oxygen_ml_l, "ml/l", "ml l-1",
     "oxygen, second SBE 43", 4, derived},
    {"sbeox0Mg/L", "Oxygen, SBE 43 [mg/l]", 0, Quantity::oxygen_mg_l, "mg/l", "mg l-1",
     "oxygen, SBE 43", 4, derived},
    {"sbeox1Mg/L", "Oxygen, SBE 43, 2 [mg/l]", 1, Quantity::oxygen_mg_l, "mg/l", "mg l-1",
     "oxygen, second SBE 43", 4, derived},
    {"sbeox0Mm/L", "Oxygen, SBE 43 [umol/l]", 0, Quantity::oxygen_umol_l, "umol/l", "umol l-1",
     "oxygen, SBE 43", 3, derived},
    {"sbeox1Mm/L", "Oxygen, SBE 43, 2 [umol/l]", 1, Quantity::oxygen_umol_l, "umol/l", "umol l-1",
     "oxygen, second SBE 43", 3, derived},
    {"sbeox0PS", "Oxygen, SBE 43 [% saturation]", 0, Quantity::oxygen_percent, "% saturation",
     "percent", "oxygen saturation, SBE 43", 3, derived},
    {"sbeox1PS", "Oxygen, SBE 43, 2 [% saturation]", 1, Quantity::oxygen_percent, "% saturation",
     "percent", "oxygen saturation, second SBE 43", 3, derived},
    {"sbeox0V", "Oxygen raw, SBE 43 [V]", 0, Quantity::oxygen_voltage, "V", "V",
     "oxygen voltage, SBE 43", 4, Print::fixed},
    {"sbeox1V", "Oxygen raw, SBE 43, 2 [V]", 1, Quantity::oxygen_voltage, "V", "V",
     "oxygen voltage, second SBE 43", 4, Print::fixed},
    {"sbox0dV/dT", "Oxygen, SBE 43 [dov/dt]", 0, Quantity::oxygen_slope, "V/s", "V s-1",
     "oxygen voltage's rate of change, SBE 43", 5, derived},
    {"sbox1dV/dT", "Oxygen, SBE 43, 2 [dov/dt]", 1, Quantity::oxygen_slope, "V/s", "V s-1",
     "oxygen voltage's rate of change, second SBE 43", 5, derived},
    {"oxsolMm/Kg", "Oxygen Saturation, Garcia & Gordon [umol/kg]", 0, Quantity::solubility_umol_kg,
     "umol/kg", "umol kg-1", "oxygen solubility, Garcia and Gordon", 5, derived},
    {"oxsolML/L", "Oxygen Saturation, Garcia & Gordon [ml/l]", 0, Quantity::solubility_ml_l, "ml/l",
     "ml l-1", "oxygen solubility, Garcia and Gordon", 5, derived},
    {"oxsatMm/Kg", "Oxygen Saturation, Weiss [umol/kg]", 0, Quantity::weiss_umol_kg, "umol/kg",
     "umol kg-1", "oxygen solubility, Weiss", 5, derived},
    {"oxsatML/L", "Oxygen Saturation, Weiss [ml/l]", 0, Quantity::weiss_ml_l, "ml/l", "ml l-1",
     "oxygen solubility, Weiss", 5, derived},
    {"sva", "Specific Volume Anomaly [10^-8 * m^3/kg]", 0, Quantity::steric, "10^-8 * m^3/kg",
     "1e-8 m3 kg-1", "specific volume anomaly", 3, derived},
    {"tsa", "Thermosteric Anomaly [10^-8 * m^3/kg]", 0, Quantity::thermosteric, "10^-8 * m^3/kg",
     "1e-8 m3 kg-1", "thermosteric anomaly", 3, derived},
    {"dz/dtM", "Descent Rate [m/s]", 0, Quantity::descent_rate, "m/s", "m s-1", "descent rate", 3,
     derived},
    {"dz/dtF", "Descent Rate [ft/s]", 0, Quantity::descent_feet, "ft/s", "ft s-1", "descent rate",
     3, derived},
    {"accM", "Acceleration [m/s^2]", 0, Quantity::acceleration, "m/s^2", "m s-2",
     "acceleration of the descent", 2, derived},
    {"accF", "Acceleration [ft/s^2]", 0, Quantity::acceleration_feet, "ft/s^2", "ft s-2",
     "acceleration of the descent", 2, derived},
    {"pla", "Plume Anomaly", 0, Quantity::plume, "", "K", "plume anomaly", 4,
     Print::derived_exponent},
    {"bpos", "Bottle Position in Carousel", 0, Quantity::bottle, "", "1",
     "bottle position in carousel", 0, derived},
    {"depSM", "Depth [salt water, m]", 0, Quantity::depth, "m", "m", "depth", 3, derived},
    {"depSF", "Depth [salt water, ft]", 0, Quantity::depth_feet, "ft", "ft", "depth", 3, derived},
};

const VendorColumn *find_column(std::string_view name) {
  const auto *const c = std::find_if(std::begin(table), std::end(table),
                                     [&](const VendorColumn &v) { return name == v.name; });
  return c == std::end(table) ? nullptr : c;
}

bool is_oxygen(Quantity q) {
  return q == Quantity::oxygen_umol_kg || q == Quantity::oxygen_ml_l ||
         q == Quantity::oxygen_slope || q == Quantity::oxygen_mg_l ||
         q == Quantity::oxygen_umol_l || q == Quantity::oxygen_percent ||
         q == Quantity::oxygen_voltage;
}

// A column's text in a .cnv name line after "name: ", as a .psa's FullName
// gives it.
std::string full_name(const ColumnInfo &c) {
  const std::string d = cnv_definition(c);
  const std::size_t colon = d.find(": ");
  return colon == std::string::npos ? d : d.substr(colon + 2);
}

// A sensor pair's columns among the converted ones, and its conductivity
// unit as a factor to mS/cm.
struct PairColumns {
  std::size_t T = no_column, C = no_column;
  double to_mS_cm = 1.0;
};

struct Chosen {
  const VendorColumn *column;
  std::size_t index;  // in the schema
  std::size_t voltage = no_column;
  int oxygen = -1;  // its SBE 43, 0 or 1
  // A rate's: the column it is the slope of, and that column's values of
  // the scans before this one in its window, oldest first.
  std::size_t of = no_column;
  std::vector<double> behind;
  long n = 2;             // scans of its window
  long half = 0;          // Derive's: scans each side
  double previous = 0.0;  // an acceleration's: the descent rate of the scan before
};

bool is_descent(Quantity q) {
  return q == Quantity::descent_rate || q == Quantity::descent_feet ||
         q == Quantity::acceleration || q == Quantity::acceleration_feet;
}
bool is_rate(Quantity q) { return is_descent(q) || q == Quantity::oxygen_slope; }
bool is_depth(Quantity q) { return q == Quantity::depth || q == Quantity::depth_feet; }

// Derive's time window of its rates, seconds.
constexpr double derive_window = 2.0;

// The vendor's values of a scan for one sensor pair.
struct PairValues {
  double T90, T68, S, rho, oxsol;
};

// Data Conversion's columns of a raw file, where it converts, or Derive's of
// a converted one, at Derive's place in the vendor's chain (after Window
// Filter, before Bin Average): one stage at each place, each working on its
// own kind of input.
class VendorStage final : public Stage {
 public:
  explicit VendorStage(bool conversion) : conversion_(conversion) {}
  void configure(Context &ctx) override;
  void begin(Context & /*ctx*/) override {
    scan_ = 0;
    for (Chosen &c : chosen_) {
      c.behind.clear();
      c.previous = 0.0;
    }
    std::fill(std::begin(state_), std::end(state_), OxygenState{});
  }
  std::size_t lookahead() const override {
    long most = 0;
    for (const Chosen &c : chosen_) most = std::max(most, c.half);
    return static_cast<std::size_t>(most);
  }
  bool process(Scan &scan, const Window & /*ahead*/, Context & /*ctx*/) override;

 private:
  std::optional<Error> choose(Context &ctx);
  std::optional<Error> place(const VendorColumn &v, Context &ctx, long line);
  void find_inputs(const Context &ctx);
  void header(Context &ctx, std::size_t written) const;
  PairValues pair(const double *v, int k) const;
  double rate(Chosen &c, const double *v, const Window &ahead) const;
  void oxygen(const double *v, double P, const PairValues *pairs[2], double out[2]);

  std::vector<Chosen> chosen_;
  PairColumns pairs_[2];
  std::size_t P_ = no_column;
  Sbe43 sbe43_[2] = {};
  bool oxygen_known_[2] = {false, false};
  std::size_t voltage_[2] = {no_column, no_column};
  PlumeParameters plume_;
  double latitude_ = 0.0;  // degrees, of the depths
  double dt_ = 0.0;
  // Data Conversion's (a raw .hex: the unrounded values, windows that end
  // at the scan) or Derive's (a converted .cnv: the printed values, windows
  // centred on it).
  bool raw_ = true;
  bool conversion_;  // the stage at Data Conversion's place
  Calibration own_;  // a .cnv's sensor list
  // The SBE 43's corrections, and the trailing window of tau's slope.
  bool hysteresis_ = false, tau_ = false;
  double descent_seconds_ = 0.0, oxygen_seconds_ = 2.0;
  long oxygen_n_ = 2;
  struct OxygenState {
    Sbe43Hysteresis hysteresis{};
    std::vector<double> behind;  // the corrected voltages before this scan, for tau
  } state_[2];
  long scan_ = 0;
};

void VendorStage::find_inputs(const Context &ctx) {
  const Schema &s = ctx.schema;
  for (const char *name : {"prDM", "prdM", "prM", "prSM"})
    if (P_ == no_column) P_ = s.find(name);
  // The converted columns by the vendor's short names: t090C or tv290C, and
  // c0S/m or c0mS/cm, for each pair.
  for (int k = 0; k < 2; ++k) {
    const std::string n = std::to_string(k);
    pairs_[k].T = s.find("t" + n + "90C");
    if (k == 0 && pairs_[k].T == no_column) pairs_[k].T = s.find("tv290C");
    if (const std::size_t i = s.find("c" + n + "S/m"); i != no_column) {
      pairs_[k].C = i;
      pairs_[k].to_mS_cm = 10.0;
    } else {
      pairs_[k].C = s.find("c" + n + "mS/cm");
    }
  }
}

std::optional<Error> VendorStage::place(const VendorColumn &v, Context &ctx, long line) {
  const int k = static_cast<int>(v.ordinal);
  auto refuse = [&](const std::string &why) {
    return Error{line, line > 0 ? "" : v.name, (line > 0 ? std::string(v.name) + ": " : "") + why,
                 line > 0 ? ctx.settings.get<VendorSettings>().psa->file : ""};
  };
  if (P_ == no_column && v.quantity != Quantity::bottle && v.quantity != Quantity::oxygen_voltage)
    return refuse("the file gives no pressure");
  const bool needs_pair = v.quantity != Quantity::bottle &&
                          v.quantity != Quantity::oxygen_voltage && !is_rate(v.quantity) &&
                          !is_depth(v.quantity);
  if (needs_pair && (pairs_[k].T == no_column || pairs_[k].C == no_column))
    return refuse(std::string("needs the ") + (k == 0 ? "primary" : "secondary") +
                  " temperature and conductivity (t" + std::to_string(k) + "90C, c" +
                  std::to_string(k) + "S/m), which the file does not give");
  if (is_depth(v.quantity)) {
    // --latitude, else the .psa's (Data Conversion's own), else the header's.
    const auto &derive = ctx.settings.get<DeriveSettings>();
    const auto &setup = ctx.settings.get<VendorSettings>().psa;
    if (derive.latitude)
      latitude_ = *derive.latitude;
    else if (raw_ && setup)
      latitude_ = setup->latitude;
    else if (ctx.header.latitude)
      latitude_ = ctx.header.latitude->value;
    else
      return refuse("needs the cast's latitude: give " + spelt(ctx.settings.face, "latitude"));
  }
  Chosen c{&v, no_column, no_column, -1, no_column, {}};
  if (is_oxygen(v.quantity)) {
    if (!oxygen_known_[k]) {
      const Calibration *cal = raw_ ? ctx.header.calibration.get() : &own_;
      if (cal->empty())
        return refuse(
            "the file's header has no sensor list (# <Sensors>) with its SBE 43's "
            "coefficients");
      OxygenSensor sensor;
      if (auto bad = oxygen_sensor(*cal, static_cast<std::size_t>(k), sensor))
        return refuse(bad->message);
      // A converted file's voltage under the sensor's own name, else its vN.
      std::size_t i = raw_ ? no_column : ctx.schema.find("sbeox" + std::to_string(k) + "V");
      if (i == no_column) i = ctx.schema.find("v" + std::to_string(sensor.voltage));
      if (i == no_column)
        return refuse("its SBE 43 is on A/D voltage " + std::to_string(sensor.voltage) +
                      ", which the file does not give (v" + std::to_string(sensor.voltage) + ")");
      sbe43_[k] = sensor.coefficients;
      voltage_[k] = i;
      oxygen_known_[k] = true;
    }
    c.oxygen = k;
    c.voltage = voltage_[k];
  }
  ColumnInfo info;
  info.name = v.name;
  info.unit = v.unit;
  info.cf_unit = v.cf_unit;
  info.long_name = v.long_name;
  const std::string_view text = v.full_name;
  info.description = std::string(text.substr(0, std::min(text.find(" ["), text.size())));
  info.definition = std::string(v.name) + ": " + v.full_name;
  info.comment = raw_ ? "as the vendor's Data Conversion computes it from the unrounded "
                        "converted values"
                      : "as the vendor's Derive computes it from the values as printed";
  // Derive's windowed columns say their window.
  if (!raw_ && is_rate(v.quantity)) {
    info.definition += ", WS = ";
    append_number(info.definition, is_descent(v.quantity) ? descent_seconds_ : oxygen_seconds_, 0);
  }
  if (is_rate(v.quantity)) c.of = is_descent(v.quantity) ? P_ : c.voltage;
  info.role = Role::derived;
  info.changed = true;
  info.conversion = raw_;
  info.print = v.print;
  info.decimals = v.decimals;
  c.index = ctx.schema.add(std::move(info), "the vendor's derived one");
  // Renamed where the file has the name (sbeox0ML/L_2): its name line too.
  ColumnInfo &added = ctx.schema[c.index];
  if (added.name != v.name)
    added.definition = added.name + added.definition.substr(std::string_view(v.name).size());
  chosen_.push_back(c);
  return std::nullopt;
}

std::optional<Error> VendorStage::choose(Context &ctx) {
  const auto &settings = ctx.settings.get<VendorSettings>();
  if (raw_) dt_ = ctx.header.interval_seconds;
  if (!settings.psa) {
    // In the order named, after the converted columns but before the flag.
    const std::size_t flag = ctx.schema.find(Role::flag);
    for (const std::string &name : settings.names) {
      if (auto bad = place(*find_column(name), ctx, 0)) return bad;
      if (flag != no_column) ctx.schema.write_before(chosen_.back().index, flag);
    }
    return std::nullopt;
  }
  // The .psa's columns in its order: a converted one by its name line, or
  // one of ours by its name line and sensor.
  const DataConversionSetup &setup = *settings.psa;
  auto refuse = [&](const PsaColumn &c, const std::string &why) {
    return Error{c.line, "", "\"" + c.full_name + "\": " + why, setup.file};
  };
  std::vector<std::size_t> written;
  std::vector<bool> listed(ctx.schema.size(), false);
  for (const PsaColumn &c : setup.columns) {
    const auto *const v =
        std::find_if(std::begin(table), std::end(table), [&](const VendorColumn &t) {
          return c.full_name == t.full_name && c.ordinal == t.ordinal;
        });
    if (v != std::end(table)) {
      // The descent rate's window: 0 s, the one measured.
      const bool window = is_descent(v->quantity) &&
                          ((c.window && *c.window != 0.0) || setup.descent_rate_window != 0.0);
      if (window) return refuse(c, "a descent rate window other than 0 s is not supported");
      // The oxygen's corrections and window, the column's or the setup's.
      if (is_oxygen(v->quantity)) {
        hysteresis_ = hysteresis_ || c.hysteresis.value_or(false) || setup.oxygen_hysteresis;
        tau_ = tau_ || c.tau.value_or(false) || setup.oxygen_tau;
        if (!settings.oxygen_window) oxygen_seconds_ = c.window.value_or(setup.oxygen_window);
      }
      if (v->quantity == Quantity::plume) plume_ = c.plume.value_or(setup.plume);
      if (auto bad = place(*v, ctx, c.line)) return bad;
      written.push_back(chosen_.back().index);
      continue;
    }
    std::size_t found = no_column;
    for (std::size_t i = 0; i < listed.size() && found == no_column; ++i)
      if (!ctx.schema[i].internal && ctx.schema[i].role != Role::flag &&
          full_name(ctx.schema[i]) == c.full_name)
        found = i;
    if (found == no_column) return refuse(c, "not a column this conversion computes");
    listed[found] = true;
    written.push_back(found);
  }
  // The converted columns it does not list are left out; those it lists
  // are written in its order, the flag last.
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (!listed[i] && ctx.schema[i].role != Role::flag) ctx.schema[i].omitted = true;
  for (auto i = written.rbegin(); i != written.rend(); ++i) ctx.schema.write_first(*i);
  return std::nullopt;
}

// Data Conversion's header: its count of columns, and its oxygen lines
// where it writes oxygen.
void VendorStage::header(Context &ctx, std::size_t written) const {
  for (std::string &line : ctx.header_lines) {
    if (line.rfind("# datcnv_date = ", 0) != 0) continue;
    const std::size_t at = line.find("[datcnv_vars = ");
    if (at != std::string::npos)
      line.replace(at, std::string::npos, "[datcnv_vars = " + std::to_string(written) + "]");
  }
  if (std::none_of(chosen_.begin(), chosen_.end(), [](const Chosen &c) { return c.oxygen >= 0; }))
    return;
  auto last = std::find_if(ctx.header_lines.rbegin(), ctx.header_lines.rend(),
                           [](const std::string &l) { return l.rfind("# datcnv_", 0) == 0; });
  const auto at = last == ctx.header_lines.rend() ? ctx.header_lines.end() : last.base();
  ctx.header_lines.insert(
      at, {std::string("# datcnv_ox_hysteresis_correction = ") + (hysteresis_ ? "yes" : "no"),
           std::string("# datcnv_ox_tau_correction = ") + (tau_ ? "yes" : "no")});
}

void VendorStage::configure(Context &ctx) {
  chosen_.clear();
  const auto &settings = ctx.settings.get<VendorSettings>();
  raw_ = ctx.header.traits.raw && ctx.header.calibration;
  if (raw_ != conversion_) return;  // the other place's input
  if (!raw_ && ctx.settings.get<VendorSettings>().psa) {
    ctx.fail(Error{0, "",
                   "--psa: the vendor's Data Conversion setup is for a raw .hex; this "
                   "input is converted already"});
    return;
  }
  if (!raw_) {
    // Derive's: the coefficients of the file's own sensor list, the
    // interval of its header.
    std::string text;
    for (const std::string &line : ctx.header.lines) text += line + "\n";
    text += "*END*\n";
    if (text.find("# <Sensors") != std::string::npos)
      if (auto bad = parse_calibration(text, "", own_)) {
        ctx.fail(*bad);
        return;
      }
    if (const auto interval = seconds_between_scans(ctx.header.interval)) dt_ = *interval;
  }
  hysteresis_ = settings.hysteresis;
  tau_ = settings.tau;
  oxygen_seconds_ = settings.oxygen_window.value_or(2.0);
  descent_seconds_ = settings.descent_window.value_or(raw_ ? 0.0 : derive_window);
  if (raw_ && descent_seconds_ != 0.0) {
    ctx.fail(Error{0, "",
                   "--descent-rate-window: Data Conversion's descent rate is over this "
                   "scan and the one before (0 s); another window is not supported"});
    return;
  }
  find_inputs(ctx);
  if (auto bad = choose(ctx)) {
    ctx.fail(*bad);
    return;
  }
  const auto first_rate = std::find_if(chosen_.begin(), chosen_.end(),
                                       [](const Chosen &c) { return is_rate(c.column->quantity); });
  if (first_rate != chosen_.end() && !(dt_ > 0.0)) {
    ctx.fail(Error{0, first_rate->column->name,
                   std::string(first_rate->column->name) +
                       ": the sample interval is not known (no \"# interval = seconds: ...\" "
                       "line)"});
    return;
  }
  for (Chosen &c : chosen_) {
    if (!is_rate(c.column->quantity)) continue;
    const double window = is_descent(c.column->quantity) ? descent_seconds_ : oxygen_seconds_;
    c.n = window_scans(window, dt_);
    c.half = raw_ ? 0 : c.n / 2;
  }
  if (tau_ && !(dt_ > 0.0)) {
    ctx.fail(Error{0, "", "--oxygen-tau: the sample interval is not known"});
    return;
  }
  if (dt_ > 0.0) oxygen_n_ = window_scans(oxygen_seconds_, dt_);
  const Schema &schema = ctx.schema;
  const auto written = static_cast<std::size_t>(
      std::count_if(schema.order().begin(), schema.order().end(), [&](std::size_t i) {
        return !schema[i].internal && !schema[i].omitted && schema[i].role != Role::flag;
      }));
  if (raw_) {
    header(ctx, written);
  } else {
    // Derive's lines: its count of columns, its windows, its tau setting.
    std::vector<std::string> lines;
    const auto any = [&](bool (*kind)(Quantity)) {
      return std::any_of(chosen_.begin(), chosen_.end(),
                         [&](const Chosen &c) { return kind(c.column->quantity); });
    };
    const auto window = [](const char *name, double seconds) {
      std::string line = std::string("derive_time_window_") + name + " = seconds: ";
      append_number(line, seconds, 0);
      return line;
    };
    if (any(is_descent)) lines.push_back(window("dzdt", descent_seconds_));
    if (any([](Quantity q) { return q == Quantity::oxygen_slope; }))
      lines.push_back(window("docdt", oxygen_seconds_));
    if (any(is_oxygen))
      lines.push_back(std::string("derive_ox_tau_correction = ") + (tau_ ? "yes" : "no"));
    ctx.add_module("Derive", lines, " [derive_vars = " + std::to_string(chosen_.size()) + "]");
  }
  // Data Conversion's own padding of its header lines, when nothing else
  // runs.
  if (ctx.settings.command == kConvert) ctx.padding = data_conversion_padding;
}

PairValues VendorStage::pair(const double *v, int k) const {
  const PairColumns &p = pairs_[k];
  PairValues out{};
  // A printed 99 of no signal: its conductivity's 99 degC IPTS-68 in the
  // conversion; a .cnv's value as it stands.
  out.T90 = raw_ ? sbe::sbe3_used(v[p.T]) : v[p.T];
  out.T68 = sbe::t68_per_t90 * out.T90;
  out.S = salinity_floored(p.to_mS_cm * v[p.C], out.T68, v[P_]);
  out.rho = potential_density_surface(out.S, out.T68, v[P_]);
  out.oxsol = oxygen_solubility(out.S, out.T90);
  return out;
}

// A rate at this scan: the slope of its column over the window, from the
// scans kept behind, this one and those ahead.
double VendorStage::rate(Chosen &c, const double *v, const Window &ahead) const {
  const double x = v[c.of];
  double out = 0.0;
  const long kept = static_cast<long>(c.behind.size());
  if (raw_) {
    const long first = scan_ - kept;
    out = trailing_slope(scan_, c.n, dt_, [&](long j) {
      return j >= scan_ ? x : c.behind[static_cast<std::size_t>(std::max(j, first) - first)];
    });
    c.behind.push_back(x);
    if (static_cast<long>(c.behind.size()) == c.n) c.behind.erase(c.behind.begin());
    return out;
  }
  if (kept == c.half && static_cast<long>(ahead.size()) >= c.half) {
    const long first = scan_ - c.half;
    out = window_slope(first, 2 * c.half + 1, dt_, [&](long j) {
      if (j < scan_) return c.behind[static_cast<std::size_t>(j - first)];
      if (j == scan_) return x;
      return ahead[static_cast<std::size_t>(j - scan_)].v[c.of];
    });
  }
  c.behind.push_back(x);
  if (static_cast<long>(c.behind.size()) > c.half) c.behind.erase(c.behind.begin());
  return out;
}

// Each SBE 43's oxygen (ml/l) at this scan, with the corrections asked:
// the hysteresis recursion on its voltage (this scan's pressure, the
// sample interval), then tau times the trailing slope of the corrected
// voltage.
void VendorStage::oxygen(const double *v, double P, const PairValues *pairs[2], double out[2]) {
  for (int k = 0; k < 2; ++k) {
    if (!oxygen_known_[k] || pairs[k] == nullptr) continue;
    const Sbe43 &cal = sbe43_[k];
    OxygenState &o = state_[k];
    double V = v[voltage_[k]];
    if (hysteresis_) {
      o.hysteresis = scan_ == 0 ? sbe43_hysteresis_start(cal, V)
                                : sbe43_hysteresis_step(cal, o.hysteresis, V, P, dt_);
      V = sbe43_hysteresis_voltage(cal, o.hysteresis);
    }
    double tau_term = 0.0;
    if (tau_) {
      const long first = scan_ - static_cast<long>(o.behind.size());
      const double slope = trailing_slope(scan_, oxygen_n_, dt_, [&](long j) {
        return j >= scan_ ? V : o.behind[static_cast<std::size_t>(std::max(j, first) - first)];
      });
      o.behind.push_back(V);
      if (static_cast<long>(o.behind.size()) == oxygen_n_) o.behind.erase(o.behind.begin());
      tau_term = sbe43_tau(cal, pairs[k]->T90, P) * slope;
    }
    out[k] = sbe43_oxygen(cal, V, tau_term, pairs[k]->S, pairs[k]->T90, P);
  }
}

bool VendorStage::process(Scan &scan, const Window &ahead, Context & /*ctx*/) {
  double *v = scan.v.data();
  std::optional<PairValues> pairs[2];
  auto values = [&](int k) -> const PairValues & {
    if (!pairs[k]) pairs[k] = pair(v, k);
    return *pairs[k];
  };
  const double P = P_ == no_column ? std::numeric_limits<double>::quiet_NaN() : v[P_];
  // The oxygen of every scan, whichever columns take it: the corrections
  // carry from scan to scan.
  double ml[2] = {0.0, 0.0};
  if (oxygen_known_[0] || oxygen_known_[1]) {
    const PairValues *p[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k)
      if (oxygen_known_[k] && pairs_[k].T != no_column && pairs_[k].C != no_column)
        p[k] = &values(k);
    oxygen(v, P, p, ml);
  }
  for (Chosen &c : chosen_) {
    const int k = static_cast<int>(c.column->ordinal);
    double out = 0.0;
    switch (c.column->quantity) {
      case Quantity::oxygen_voltage:
        out = v[c.voltage];
        break;
      case Quantity::oxygen_umol_kg:
      case Quantity::oxygen_ml_l:
      case Quantity::oxygen_mg_l:
      case Quantity::oxygen_umol_l:
      case Quantity::oxygen_percent: {
        const PairValues &p = values(k);
        const Quantity q = c.column->quantity;
        out = q == Quantity::oxygen_umol_kg   ? oxygen_umol_per_kg(ml[k], p.rho)
              : q == Quantity::oxygen_mg_l    ? oxygen_mg_per_l(ml[k])
              : q == Quantity::oxygen_umol_l  ? oxygen_umol_per_l(ml[k])
              : q == Quantity::oxygen_percent ? oxygen_percent_saturation(ml[k], p.oxsol)
                                              : ml[k];
        break;
      }
      case Quantity::solubility_umol_kg:
        out = oxygen_umol_per_kg(values(0).oxsol, values(0).rho);
        break;
      case Quantity::solubility_ml_l:
        out = values(0).oxsol;
        break;
      case Quantity::weiss_umol_kg:
        out = oxygen_umol_per_kg(saturationO2Weiss(values(0).S, values(0).T68), values(0).rho);
        break;
      case Quantity::weiss_ml_l:
        out = saturationO2Weiss(values(0).S, values(0).T68);
        break;
      case Quantity::steric:
        out = 1e8 * stericAnomaly(values(0).S, values(0).T68, P);
        break;
      case Quantity::thermosteric:
        out = 1e8 * thermostericAnomaly(values(0).S, values(0).T68);
        break;
      case Quantity::descent_rate:
      case Quantity::oxygen_slope:
        out = rate(c, v, ahead);
        break;
      // True feet per second: the vendor's dz/dtF holds the m/s.
      case Quantity::descent_feet:
        out = feet_per_metre * rate(c, v, ahead);
        break;
      case Quantity::acceleration:
      case Quantity::acceleration_feet: {
        const double r = rate(c, v, ahead);
        out = acceleration(r, c.previous, dt_);
        c.previous = r;
        if (c.column->quantity == Quantity::acceleration_feet) out *= feet_per_metre;
        break;
      }
      case Quantity::plume:
        out = plumeAnomaly(values(0).S, values(0).T68, P, plume_.reference_pressure, plume_.theta_b,
                           plume_.salinity_b, plume_.ratio);
        break;
      case Quantity::bottle:
        out = 0.0;
        break;
      case Quantity::depth:
        out = depth(P, latitude_);
        break;
      case Quantity::depth_feet:
        out = feet_per_metre * depth(P, latitude_);
        break;
    }
    v[c.index] = out;
  }
  ++scan_;
  return true;
}

Refusal hysteresis(Settings &s, std::string_view text, int /*choice*/) {
  return read_switch(text, s.get<VendorSettings>().hysteresis);
}

Refusal tau(Settings &s, std::string_view text, int /*choice*/) {
  return read_switch(text, s.get<VendorSettings>().tau);
}

Refusal seconds(std::string_view text, std::optional<double> &out) {
  double v = 0.0;
  if (auto bad = read_number(text, v)) return bad;
  if (!(v >= 0.0) || !std::isfinite(v)) return std::string(text) + " is not a window in seconds";
  out = v;
  return std::nullopt;
}

Refusal oxygen_window(Settings &s, std::string_view text, int /*choice*/) {
  return seconds(text, s.get<VendorSettings>().oxygen_window);
}

Refusal descent_window(Settings &s, std::string_view text, int /*choice*/) {
  return seconds(text, s.get<VendorSettings>().descent_window);
}

Refusal psa(Settings &s, std::string_view text, int /*choice*/) {
  DataConversionSetup setup;
  if (auto bad = read_psa(std::string(text), setup)) return format_error(std::string(text), *bad);
  s.get<VendorSettings>().psa = std::move(setup);
  return std::nullopt;
}

bool asked(const Settings &settings) {
  const auto &v = settings.get<VendorSettings>();
  return v.psa || !v.names.empty();
}

std::optional<OptionError> check(const Settings &settings) {
  const auto &v = settings.get<VendorSettings>();
  if (v.psa && !v.names.empty())
    return OptionError{"psa", "the .psa lists the columns; --derive=NAME adds none to it"};
  // The oxygen's options change the vendor's columns alone.
  if (!v.psa && v.names.empty())
    for (const char *option :
         {"oxygen-hysteresis", "oxygen-tau", "oxygen-window", "descent-rate-window"})
      // cppcheck-suppress useStlAlgorithm ; a loop that returns the option it found
      if (settings.given(option))
        return OptionError{option,
                           "changes nothing here: it is for the vendor's columns, "
                           "named by --derive=NAME (sbeox0ML/L, dz/dtM, ...) or a .psa"};
  return std::nullopt;
}

}  // namespace

bool vendor_column(std::string_view name) { return find_column(name) != nullptr; }

std::vector<std::string_view> vendor_column_names() {
  std::vector<std::string_view> out;
  std::transform(std::begin(table), std::end(table), std::back_inserter(out),
                 [](const VendorColumn &c) { return std::string_view(c.name); });
  return out;
}

const StepDeclaration &vendor_step() {
  static const StepDeclaration step{
      "Data Conversion's derived columns",
      nullptr,
      "the columns the vendor's Data Conversion derives as it converts a raw .hex, by its short "
      "names, from the unrounded converted values (its Derive's, from the printed values, on a "
      ".cnv)",
      nullptr,
      place::data_conversion,
      {{"psa",
        "FILE",
        "the vendor's Data Conversion setup (DatCnv.psa): its columns in its order, with their "
        "parameters; the paths it names are not followed",
        Kind::text,
        kConvert,
        {},
        psa},
       {"oxygen-hysteresis",
        "",
        "correct the SBE 43's voltage for the membrane's hysteresis (the vendor's recursion with "
        "its H1-H3) before its oxygen is worked out; on a .cnv, of the printed voltage",
        Kind::flag,
        kCasts | kConvert,
        {},
        hysteresis},
       {"oxygen-tau",
        "",
        "correct the SBE 43's oxygen for its response time: tau (Tau20, D1, D2) times the "
        "slope of the voltage over the --oxygen-window seconds ending at each scan",
        Kind::flag,
        kCasts | kConvert,
        {},
        tau},
       {"oxygen-window",
        "SECONDS",
        "the window of the oxygen voltage's slope (sbox0dV/dT, tau): default 2",
        Kind::number,
        kCasts | kConvert,
        {},
        oxygen_window},
       {"descent-rate-window",
        "SECONDS",
        "the window of the descent rate (dz/dtM): default 2 on a .cnv (centred, the vendor's "
        "Derive), 0 on a .hex (this scan and the one before, its Data Conversion)",
        Kind::number,
        kCasts | kConvert,
        {},
        descent_window}},
      false,
      false,
      asked,
      [](const Settings &, Pipeline &chain) {
        chain.add(place::data_conversion, std::make_unique<VendorStage>(true));
        chain.add(place::vendor_derive, std::make_unique<VendorStage>(false));
      },
      check};
  return step;
}

}  // namespace seawater::cast
