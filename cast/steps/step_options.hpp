// The values of the options of the vendor's steps over scans (--filter,
// --align, --cell-thermal-mass, --loop-edit, --surface-soak,
// --deck-pressure), parsed and checked for the table in options.cpp. The
// columns they name are looked for in the input when the steps start.
#ifndef SEAWATER_CAST_STEPS_STEP_OPTIONS_HPP
#define SEAWATER_CAST_STEPS_STEP_OPTIONS_HPP

#include <optional>
#include <string>
#include <string_view>

#include "options.hpp"

namespace seawater::cast::step_options {

using Refusal = std::optional<std::string>;

Refusal filter(Settings &s, std::string_view text, int choice);
Refusal align(Settings &s, std::string_view text, int choice);
Refusal cell_thermal_mass(Settings &s, std::string_view text, int choice);
Refusal loop_edit(Settings &s, std::string_view text, int choice);
Refusal surface_soak(Settings &s, std::string_view text, int choice);
Refusal deck_pressure(Settings &s, std::string_view text, int choice);

// What the step options cannot say alone: --surface-soak needs --loop-edit, ...
std::optional<OptionError> check(const Settings &s);

}  // namespace seawater::cast::step_options

#endif
