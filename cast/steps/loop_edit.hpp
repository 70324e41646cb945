// Loop Edit, the vendor's marking of the scans where the instrument went
// too slowly or back over water it had measured (the ship's roll): those
// scans get the bad value in the flag column; no data value changes. With
// a surface soak, the scans before the downcast starts are marked too.
#ifndef SEAWATER_CAST_STEPS_LOOP_EDIT_HPP
#define SEAWATER_CAST_STEPS_LOOP_EDIT_HPP

#include <optional>

#include "step.hpp"

namespace seawater::cast {

// --loop-edit, --surface-soak, --deck-pressure.
struct LoopEditSettings {
  struct Edit {
    double min_velocity;            // m/s (dbar/s)
    std::optional<double> percent;  // of the mean speed over `window` seconds
    double window = 0.0;
  };
  struct Soak {
    double min_depth, max_depth;  // dbar
  };
  std::optional<Edit> edit;
  std::optional<Soak> surface_soak;
  bool deck_pressure = false;  // the soak's depths from the first scan's pressure
};

const StepDeclaration &loop_edit_step();

}  // namespace seawater::cast

#endif
