#include "thermal_mass.hpp"

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "inputs.hpp"
#include "scan_steps.hpp"
#include "text.hpp"

namespace seawater::cast {

ThermalMass::ThermalMass(double alpha, double tau, double dt) {
  const double beta = 1.0 / tau;
  a = 2.0 * alpha / (dt * beta + 2.0);
  b = 1.0 - 2.0 * a / alpha;
}

namespace {

// Sea-Bird short names of a sensor pair: the digit is 0 (or none, for the
// one temperature of a 19plus or SBE 49) for the primary sensor, 1 for the
// secondary.
const std::regex &conductivity_name() {
  static const std::regex r("c(ond)?([01])(S/m|mS/cm|uS/cm)");
  return r;
}
const std::regex &temperature_name() {
  static const std::regex r("t(v2|49)?([01]?)(90|68)([CF])");
  return r;
}

struct Pair {
  std::size_t C, T;
  double per_S_m;  // the conductivity's unit in S/m: 1, 10 (mS/cm), 10^4 (uS/cm)
  bool ipts68, fahrenheit;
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
    std::smatch m;
    for (const std::size_t c : schema.order()) {
      const std::string &name = schema[c].name;
      if (!schema[c].input || !std::regex_match(name, m, conductivity_name())) continue;
      const std::string sensor = m[2];
      const std::string unit = m[3];
      std::size_t T = no_column;
      bool ipts68 = false, fahrenheit = false;
      for (const std::size_t t : schema.order()) {
        std::smatch n;
        if (!schema[t].input || !std::regex_match(schema[t].name, n, temperature_name())) continue;
        if ((n[2].length() == 0 ? std::string("0") : std::string(n[2])) != sensor) continue;
        T = t;
        ipts68 = n[3] == "68";
        fahrenheit = n[4] == "F";
        break;
      }
      if (T == no_column) {
        std::string why = "--cell-thermal-mass: conductivity " + name;
        why += " has no temperature of its own sensor (t" + sensor;
        why += "90C); the columns are " + column_list(schema);
        ctx.fail(Error{0, "", why});
        return;
      }
      const double per_S_m = unit == "S/m" ? 1.0 : unit == "mS/cm" ? 10.0 : 1e4;
      pairs_.push_back({c, T, per_S_m, ipts68, fahrenheit});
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

  void push(Scan *scan, Context &ctx, Next &next) override {
    // Alpha 0 leaves the sensors alone.
    if (m_.alpha == 0.0) {
      next(scan);
      return;
    }
    double *v = scan->v.data();
    for (Pair &p : pairs_) {
      double T = v[p.T];
      if (p.fahrenheit) T = (T - 32.0) / 1.8;
      if (p.ipts68) T /= its90_to_ipts68;
      // A bad temperature or conductivity: a bad conductivity, and the
      // recursion stays where it was.
      if (std::isnan(T) || std::isnan(v[p.C])) {
        v[p.C] = std::nan("");
        continue;
      }
      p.ctm = p.started ? (*f_)(p.ctm, T, p.T_before) : 0.0;
      p.started = true;
      p.T_before = T;
      v[p.C] = as_printed(ctx.schema[p.C], v[p.C] + p.ctm * p.per_S_m);
    }
    next(scan);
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
