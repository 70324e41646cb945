/*
 * Adds to each conductivity a correction that a recursive filter builds from the steps of its own
 * sensor's temperature. The option's text becomes settings, and the declaration builds the stage
 * from them. There configure works out the coefficients from the sample interval and pairs the
 * columns, and process carries one filter state per pair from scan to scan. Scans therefore have
 * to come in order, and begin has to run before a new pass so that no state is carried over.
 */
#include "thermal_mass.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "scan_steps.hpp"
#include "text.hpp"
#include "vocabulary.hpp"

namespace seawater::cast {

// For alpha 0.03, tau 7 and dt 1/24 s, a is about 0.02991 and b about -0.99407. As b is negative,
// -b * ctm keeps about 99.4 % of the last correction at each scan, which is the slow decay.
ThermalMass::ThermalMass(double alpha, double tau, double dt) {
  const double beta = 1.0 / tau;
  a = 2.0 * alpha / (dt * beta + 2.0);
  // Alpha 0 makes this 0/0, a NaN; process returns before using the filter in that case.
  b = 1.0 - 2.0 * a / alpha;
}

namespace {

constexpr const char *kOption = "cell-thermal-mass";
constexpr const char *kForm = "ALPHA,TAU";

struct Pair {
  std::size_t C, T;
  Units units;  // of the conductivity and the temperature
  // The recursion: where it stands after the last good scan.
  bool started = false;
  // The last correction, in S/m, and the last good temperature, on ITS-90. Both mean something
  // only once started is true.
  double ctm = 0.0, T_before = 0.0;
};

class ThermalMassStage final : public Stage {
 public:
  explicit ThermalMassStage(CellThermalMassSettings::Given m) : m_(m) {}

  void configure(Context &ctx) override {
    double dt = 0.0;
    if (!sample_interval(ctx, kOption, dt)) return;
    f_.emplace(m_.alpha, m_.tau, dt);
    const Schema &schema = ctx.schema;
    // A conductivity with the temperature of its own sensor: the digit is 0
    // (or none, for the one temperature of a 19plus or SBE 49) for the
    // primary sensor, 1 for the secondary.
    for (const std::size_t c : schema.order()) {
      const std::string &name = schema[c].name;
      const ShortName sc = short_name(name);
      if (!schema[c].input || sc.role != Role::conductivity) continue;
      // A temperature without a sensor digit counts as sensor 0. Where several of one sensor
      // qualify, the first in the schema's order is taken.
      const auto T = std::find_if(schema.order().begin(), schema.order().end(), [&](std::size_t t) {
        const ShortName st = short_name(schema[t].name);
        return schema[t].input && st.role == Role::temperature &&
               std::max(st.sensor, 0) == sc.sensor;
      });
      if (T == schema.order().end()) {
        std::string why = subject(ctx.settings.face, kOption) + ": conductivity " + name;
        why += " has no temperature of its own sensor (t" + std::to_string(sc.sensor);
        why += "90C); the columns are " + column_list(schema);
        ctx.fail(Error{0, "", why});
        return;
      }
      Pair p{c, *T, {}};
      // The units as the reader reads them: the brackets', else the names'.
      std::size_t at = p.C;
      // The index moves on with the check, so that the error below names the column whose unit was
      // refused.
      std::optional<std::string> bad =
          column_units(Role::conductivity, schema[at].name, schema[at].unit, p.units);
      if (!bad) {
        at = p.T;
        bad = column_units(Role::temperature, schema[at].name, schema[at].unit, p.units);
      }
      if (bad) {
        ctx.fail(Error{0, schema[at].name, subject(ctx.settings.face, kOption) + ": " + *bad});
        return;
      }
      pairs_.push_back(p);
      // Only the conductivity is marked, as the temperature is read but never written.
      ctx.schema[c].changed = true;
    }
    if (pairs_.empty()) {
      ctx.fail(Error{0, "",
                     subject(ctx.settings.face, kOption) +
                         ": no conductivity column (c0S/m, c1mS/cm, ...); the columns are " +
                         column_list(schema)});
      return;
    }
    // Primary and secondary, as the vendor writes them: one setting for both.
    const std::string alpha = fixed_text(m_.alpha, 4), tau = fixed_text(m_.tau, 4);
    ctx.add_module(cell_thermal_mass_step().module,
                   {"celltm_alpha = " + alpha + ", " + alpha, "celltm_tau = " + tau + ", " + tau});
  }

  // Both columns of a pair are needed, since the correction is added to the conductivity's own
  // value. Indices beyond the vector are skipped.
  void reads(std::vector<bool> &read) const override {
    for (const Pair &p : pairs_)
      for (const std::size_t c : {p.C, p.T})
        if (c < read.size()) read[c] = true;
  }

  void begin(Context & /*ctx*/) override {
    // Clearing the mark is enough: the next good scan sets ctm to 0 and overwrites T_before.
    for (Pair &p : pairs_) p.started = false;
  }

  bool process(Scan &scan, const Window & /*ahead*/, Context &ctx) override {
    // Alpha 0 leaves the sensors alone.
    if (m_.alpha == 0.0) return true;
    double *v = scan.v.data();
    for (Pair &p : pairs_) {
      const double T = p.units.temperature_90(v[p.T]);
      // A bad temperature or conductivity: a bad conductivity, and the
      // recursion stays where it was.
      if (std::isnan(T) || std::isnan(v[p.C])) {
        v[p.C] = std::nan("");
        // The next good scan takes its step across the gap: temperatures 10, NaN, 12 give one step
        // of 2 degrees.
        continue;
      }
      // The first good scan has no earlier temperature and gets no correction. With the
      // coefficients above, a fall from 20 to 19 then gives 0.02991 * 0.0994 * -1, about -0.00297
      // S/m.
      p.ctm = p.started ? (*f_)(p.ctm, T, p.T_before) : 0.0;
      p.started = true;
      p.T_before = T;
      // The correction is scaled from S/m to the column's unit. Only the stored conductivity goes
      // through as_printed; p.ctm stays as computed, so that rounding does not feed back into the
      // recursion.
      v[p.C] = as_printed(ctx.schema[p.C], v[p.C] + p.ctm * p.units.per_S_m());
    }
    return true;
  }

 private:
  CellThermalMassSettings::Given m_;
  // Empty until configure knows the sample interval, without which there are no coefficients.
  std::optional<ThermalMass> f_;
  std::vector<Pair> pairs_;
};

// The settings are written last, so a refused text leaves them as they were. Alpha may be 0, which
// turns the correction off, but tau may not, since the filter divides by it.
Refusal cell_thermal_mass(Settings &s, std::string_view text, int /*choice*/) {
  std::vector<std::string_view> p;
  if (auto bad = read_parts(text, 2, kForm, p)) return bad;
  CellThermalMassSettings::Given m{};
  if (auto bad = read_finite(p[0], m.alpha)) return bad;
  if (auto bad = read_finite(p[1], m.tau)) return bad;
  if (m.alpha < 0.0) return "alpha " + std::string(p[0]) + " is negative";
  if (!(m.tau > 0.0)) return "tau " + std::string(p[1]) + " is not a positive time in seconds";
  s.get<CellThermalMassSettings>().given = m;
  return std::nullopt;
}

}  // namespace

const StepDeclaration &cell_thermal_mass_step() {
  static const StepDeclaration step{
      "Cell Thermal Mass",
      "celltm",
      "the vendor's Cell Thermal Mass: each conductivity corrected with its own sensor's "
      "temperature for the heat the cell's glass gives up or takes after a temperature change, "
      "amplitude ALPHA and time constant TAU in seconds (the vendor's 1/beta; 0.03 and 7 for an "
      "SBE 911plus, 0.04 and 8 for a 19plus); needs the sample interval",
      "cell_thermal_mass",
      place::cell_thermal_mass,
      {{kOption,
        kForm,
        "the vendor's Cell Thermal Mass: correct each conductivity with its own sensor's "
        "temperature (amplitude ALPHA, time constant TAU seconds)",
        Kind::parts,
        kCasts,
        {},
        cell_thermal_mass}},
      false,
      false,
      [](const Settings &s) { return s.get<CellThermalMassSettings>().given.has_value(); },
      [](const Settings &s, Pipeline &chain) {
        // The dereference needs a given value, which is what the condition above tests.
        chain.add(place::cell_thermal_mass,
                  std::make_unique<ThermalMassStage>(*s.get<CellThermalMassSettings>().given));
      }};
  return step;
}

}  // namespace seawater::cast
