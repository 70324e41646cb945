// The vendor's processing steps, in the fixed order they run: one line a
// step in registry.cpp. Each makes its stage from the settings, or nothing
// when the settings do not ask for it.
#ifndef SEAWATER_CAST_STEPS_REGISTRY_HPP
#define SEAWATER_CAST_STEPS_REGISTRY_HPP

#include <memory>
#include <vector>

#include "options.hpp"
#include "pipeline.hpp"

namespace seawater::cast {

struct Step {
  const char *module;  // the vendor module's header prefix: "filter", "alignctd", "celltm", ...
  std::unique_ptr<Stage> (*make)(const Settings &settings);
};

const std::vector<Step> &processing_steps();

}  // namespace seawater::cast

#endif
