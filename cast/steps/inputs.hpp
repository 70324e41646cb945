// The inputs stage: finds the formulas' inputs among the columns (their
// roles), requires their fields to be numbers, and puts them in the
// formulas' units for the stages after it: sea pressure in dbar,
// temperature in degC on the IPTS-68 scale, conductivity in mS/cm.
#ifndef SEAWATER_CAST_STEPS_INPUTS_HPP
#define SEAWATER_CAST_STEPS_INPUTS_HPP

#include <cstddef>

#include "read/roles.hpp"
#include "step.hpp"

namespace seawater::cast {

// The inputs of the formulas as the stages after this one find them:
// internal columns in the formulas' units.
struct InputColumns {
  Inputs inputs;
  std::size_t P = no_column;    // sea pressure, dbar
  std::size_t T = no_column;    // degC, IPTS-68 (none when nothing is derived and no column)
  std::size_t X = no_column;    // conductivity in mS/cm, or practical salinity (the same)
  std::size_t lat = no_column;  // degrees, when the file has a latitude column
};

// The stage that finds them, and puts them in the formulas' units for the
// stages after it (in ctx.facts), when a unit asked needs them.
const StepDeclaration &inputs_step();

}  // namespace seawater::cast

#endif
