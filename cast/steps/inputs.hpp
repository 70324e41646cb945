// The inputs stage: finds the formulas' inputs among the columns (their
// roles), requires their fields to be numbers, and puts them in the
// formulas' units for the stages after it: sea pressure in dbar,
// temperature in degC on the IPTS-68 scale, conductivity in mS/cm.
#ifndef SEAWATER_CAST_STEPS_INPUTS_HPP
#define SEAWATER_CAST_STEPS_INPUTS_HPP

#include <cstddef>
#include <memory>

#include "pipeline.hpp"
#include "read/roles.hpp"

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

// Finds the inputs, requires their fields to be numbers, and puts them in
// the formulas' units; a latitude outside [-90, 90] stops the run.
class UnitsStage final : public Stage {
 public:
  explicit UnitsStage(std::shared_ptr<InputColumns> columns) : c_(std::move(columns)) {}
  void configure(Context &ctx) override;
  bool process(Scan &scan, const Window &ahead, Context &ctx) override;

 private:
  std::shared_ptr<InputColumns> c_;
};

}  // namespace seawater::cast

#endif
