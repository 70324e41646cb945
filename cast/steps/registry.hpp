// The registry of the units of the chain (steps.def, one line a unit), and
// what is made from their declarations: a run's chain of stages, the flags
// switch they share and its check, the order help gives the steps in.
#ifndef SEAWATER_CAST_STEPS_REGISTRY_HPP
#define SEAWATER_CAST_STEPS_REGISTRY_HPP

#include <optional>
#include <string>
#include <vector>

#include "options.hpp"
#include "pipeline.hpp"
#include "step.hpp"

namespace seawater::cast {

// The units: those of steps.def, in its order, then those a program added.
const std::vector<const StepDeclaration *> &steps();
// A program's own unit (a test's, a face's): added before any run, and
// from then on a unit like the others (its options in the table, its
// stages in the chain at its place).
void add_step(const StepDeclaration &step);

// The options of the chain as a whole: --include-flagged.
const std::vector<Option> &chain_options();

// The stages the settings ask for, each at its place in `chain` (the
// inputs' units too when a unit asked works on them); the units asked, in
// the registry's order.
std::vector<const StepDeclaration *> build_chain(const Settings &settings, Pipeline &chain);

// Each unit's check of its options, then that --include-flagged changes
// something: it needs a unit that reads the flags.
std::optional<OptionError> check_chain(const Settings &settings);

// The vendor's steps in the order they run, for help: "Filter (--filter),
// Align CTD (--align), ...".
std::string chain_order(Face face);

}  // namespace seawater::cast

#endif
