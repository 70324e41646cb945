// Cell Thermal Mass, the vendor's correction of a conductivity cell's
// thermal inertia: the heat the cell's glass gives up or takes from the
// water after a temperature change, as a recursive filter of the
// temperature's steps, added to the conductivity (a sharp thermocline
// otherwise leaves a salinity spike of 0.01-0.1).
#ifndef SEAWATER_CAST_STEPS_THERMAL_MASS_HPP
#define SEAWATER_CAST_STEPS_THERMAL_MASS_HPP

#include <optional>

#include "step.hpp"

namespace seawater::cast {

// With beta = 1/tau: a = 2 alpha/(dt beta + 2), b = 1 - 2a/alpha; each
// scan, ctm = -b ctm + a dc/dT (T - T_before), dc/dT = 0.1 (1 + 0.006 (T -
// 20)) S/m per degC at this scan's ITS-90 temperature, and C += ctm (S/m).
struct ThermalMass {
  double a, b;
  ThermalMass(double alpha, double tau, double dt);
  // The next correction, S/m.
  double operator()(double ctm, double T, double T_before) const {
    const double dcdT = 0.1 * (1.0 + 0.006 * (T - 20.0));
    return -b * ctm + a * dcdT * (T - T_before);
  }
};

// --cell-thermal-mass ALPHA,TAU.
struct CellThermalMassSettings {
  struct Given {
    double alpha;  // amplitude
    double tau;    // time constant, s (1/beta)
  };
  std::optional<Given> given;
};

const StepDeclaration &cell_thermal_mass_step();

}  // namespace seawater::cast

#endif
