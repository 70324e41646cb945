#include "thermal_mass.hpp"

#include <cmath>
#include <algorithm>
#include <string>
#include <vector>

#include "scan_steps.hpp"
#include "text.hpp"
#include "vocabulary.hpp"

namespace seawater::cast {

ThermalMass::ThermalMass(double alpha, double tau, double dt) {
  const double beta = 1.0 / tau;
  a = 2.0 * alpha / (dt * beta + 2.0);
  b = 1.0 - 2.0 * a / alpha;
}

namespace {

struct Pair {
  std::size_t C, T;
  Units units;  // of the conductivity and the temperature
  // The recursion: where it stands after the last good scan.
  bool started = false;
  double ctm = 0.0, T_before = 0.0;
};

class ThermalMassStage final : public Stage {
 public:
  explicit ThermalMassStage(Settings::ThermalMass m) : m_(m) {}

  void configure(Context &ctx) override {
    double dt = 0.0;
    if (!sample_interval(ctx, "cell-thermal-mass", dt)) return;
    f_.emplace(m_.alpha, m_.tau, dt);
    const Schema &schema = ctx.schema;
    // A conductivity with the temperature of its own sensor: the digit is 0
    // (or none, for the one temperature of a 19plus or SBE 49) for the
    // primary sensor, 1 for the secondary.
    for (const std::size_t c : schema.order()) {
      const std::string &name = schema[c].name;
      const ShortName sc = short_name(name);
      if (!schema[c].input || sc.role != Role::conductivity) continue;
      const auto T = std::find_if(schema.order().begin(), schema.order().end(), [&](std::size_t t) {
        const ShortName st = short_name(schema[t].name);
        return schema[t].input && st.role == Role::temperature &&
               std::max(st.sensor, 0) == sc.sensor;
      });
      if (T == schema.order().end()) {
        std::string why = "--cell-thermal-mass: conductivity " + name;
        why += " has no temperature of its own sensor (t" + std::to_string(sc.sensor);
        why += "90C); the columns are " + column_list(schema);
        ctx.fail(Error{0, "", why});
        return;
      }
      Pair p{c, *T, {}};
      // The units as the reader reads them: the brackets', else the names'.
      for (const std::size_t i : {p.C, p.T})
        if (auto bad = column_units(i == p.T ? Role::temperature : Role::conductivity,
                                    schema[i].name, schema[i].unit, p.units)) {
          ctx.fail(Error{0, schema[i].name, "--cell-thermal-mass: " + *bad});
          return;
        }
      pairs_.push_back(p);
      ctx.schema[c].changed = true;
    }
    if (pairs_.empty()) {
      ctx.fail(Error{0, "",
                     "--cell-thermal-mass: no conductivity column (c0S/m, c1mS/cm, ...); the "
                     "columns are " +
                         column_list(schema)});
      return;
    }
    // Primary and secondary, as the vendor writes them: one setting for both.
    const std::string alpha = fixed_text(m_.alpha, 4), tau = fixed_text(m_.tau, 4);
    ctx.add_module("celltm",
                   {"celltm_alpha = " + alpha + ", " + alpha, "celltm_tau = " + tau + ", " + tau});
  }

  void reads(std::vector<bool> &read) const override {
    for (const Pair &p : pairs_)
      for (const std::size_t c : {p.C, p.T})
        if (c < read.size()) read[c] = true;
  }

  void begin(Context & /*ctx*/) override {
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
        continue;
      }
      p.ctm = p.started ? (*f_)(p.ctm, T, p.T_before) : 0.0;
      p.started = true;
      p.T_before = T;
      v[p.C] = as_printed(ctx.schema[p.C], v[p.C] + p.ctm * p.units.per_S_m());
    }
    return true;
  }

 private:
  Settings::ThermalMass m_;
  std::optional<ThermalMass> f_;
  std::vector<Pair> pairs_;
};

}  // namespace

std::unique_ptr<Stage> make_cell_thermal_mass(const Settings &settings) {
  if (!settings.cell_thermal_mass) return nullptr;
  return std::make_unique<ThermalMassStage>(*settings.cell_thermal_mass);
}

}  // namespace seawater::cast
