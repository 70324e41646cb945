#include "registry.hpp"

#include "wild_edit.hpp"
#include "window_filter.hpp"

namespace seawater::cast {

const std::vector<Step> &processing_steps() {
  // In the order the vendor's chain runs them.
  static const std::vector<Step> steps{
      {"wildedit", make_wild_edit},
      {"wfilter", make_window_filter},
  };
  return steps;
}

}  // namespace seawater::cast
