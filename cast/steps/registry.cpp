#include "registry.hpp"

namespace seawater::cast {

const std::vector<Step> &processing_steps() {
  // In the order the vendor's chain runs them.
  static const std::vector<Step> steps{};
  return steps;
}

}  // namespace seawater::cast
