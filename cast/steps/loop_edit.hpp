// Loop Edit, the vendor's marking of the scans where the instrument went
// too slowly or back over water it had measured (the ship's roll): those
// scans get the bad value in the flag column; no data value changes. With
// a surface soak, the scans before the downcast starts are marked too.
#ifndef SEAWATER_CAST_STEPS_LOOP_EDIT_HPP
#define SEAWATER_CAST_STEPS_LOOP_EDIT_HPP

#include <memory>

#include "options.hpp"
#include "pipeline.hpp"

namespace seawater::cast {

// The stage of --loop-edit, or null when not asked for.
std::unique_ptr<Stage> make_loop_edit(const Settings &settings);

}  // namespace seawater::cast

#endif
