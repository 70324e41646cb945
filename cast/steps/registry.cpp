/*
 * Builds one table of step factories on the first call and hands out the same table afterwards; a
 * factory such as make_loop_edit returns null when its option is unset.
 */
#include "registry.hpp"

#include "align.hpp"
#include "filter.hpp"
#include "loop_edit.hpp"
#include "thermal_mass.hpp"
#include "wild_edit.hpp"
#include "window_filter.hpp"

namespace seawater::cast {

const std::vector<Step> &processing_steps() {
  // In the order the vendor's chain runs them.
  static const std::vector<Step> steps{
      {"filter", make_filter},
      {"alignctd", make_align},
      {"celltm", make_cell_thermal_mass},
      {"loopedit", make_loop_edit},
      {"wildedit", make_wild_edit},
      {"wfilter", make_window_filter},
  };
  return steps;
}

}  // namespace seawater::cast
