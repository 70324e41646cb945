/*
 * Holds the list of step declarations and derives from it a run's stages, the checks on its
 * options and the order shown in help. The list comes from steps.def, which is included twice
 * under different meanings of SEAWATER_STEP: once to declare each step's function, once to collect
 * the addresses they return. Steps with an asked function are made when the settings call for
 * them; those without one supply inputs and are made only when an asked step needs them.
 */
#include "registry.hpp"

#include <algorithm>

#include "scan_steps.hpp"

// Every unit's declaration, as steps.def lists them.
#define SEAWATER_STEP(name)             \
  namespace seawater::cast {            \
  const StepDeclaration &name##_step(); \
  }
#include "steps.def"
#undef SEAWATER_STEP

namespace seawater::cast {

namespace {

// Built on the first call, so the declarations exist whenever the list is used, whatever order
// static objects start in.
std::vector<const StepDeclaration *> &registry() {
  static std::vector<const StepDeclaration *> all{
#define SEAWATER_STEP(name) &name##_step(),
#include "steps.def"
#undef SEAWATER_STEP
  };
  return all;
}

Refusal include_flagged(Settings &s, std::string_view text, int /*choice*/) {
  return read_switch(text, s.get<FlagSettings>().include_flagged);
}

}  // namespace

const std::vector<const StepDeclaration *> &steps() { return registry(); }

// Only the address is kept, so the declaration must outlive the list. Growing the list can
// invalidate iterators, so this must not happen while a loop over steps() is running.
void add_step(const StepDeclaration &step) { registry().push_back(&step); }

const std::vector<Option> &chain_options() {
  static const std::vector<Option> options{
      {"include-flagged",
       "",
       "use the scans whose flag holds the bad value like the others (the vendor's \"exclude "
       "scans marked bad = no\"; default: left out)",
       Kind::flag,
       kCasts,
       {},
       include_flagged}};
  return options;
}

std::vector<const StepDeclaration *> build_chain(const Settings &settings, Pipeline &chain) {
  std::vector<const StepDeclaration *> asked;
  bool inputs = false;
  for (const StepDeclaration *step : steps())
    if (step->asked != nullptr && step->asked(settings)) {
      step->make(settings, chain);
      asked.push_back(step);
      inputs = inputs || step->needs_inputs;
    }
  // Needs a second pass, because whether inputs are wanted is known only after the last step has
  // been asked. These units are not in the returned list.
  if (inputs)
    for (const StepDeclaration *step : steps())
      if (step->asked == nullptr) step->make(settings, chain);
  return asked;
}

std::optional<OptionError> check_chain(const Settings &settings) {
  for (const StepDeclaration *step : steps())
    if (step->check != nullptr)
      if (auto bad = step->check(settings)) return bad;
  // The rest concerns only --include-flagged, which is refused if no flag-reading step was asked
  // for by its first option.
  if (!settings.get<FlagSettings>().include_flagged) return std::nullopt;
  // The units that read the flags, by the option that asks for each.
  std::vector<const char *> readers;
  for (const StepDeclaration *step : steps())
    if (step->reads_flags && !step->options.empty()) readers.push_back(step->options[0].name);
  if (std::any_of(readers.begin(), readers.end(),
                  [&](const char *option) { return settings.given(option); }))
    return std::nullopt;
  std::string list;
  // Three readers are joined as "a, b and c", two as "a and b".
  for (std::size_t i = 0; i < readers.size(); ++i)
    list += std::string(i == 0                    ? ""
                        : i + 1 == readers.size() ? " and "
                                                  : ", ") +
            spelt(settings.face, readers[i]);
  return OptionError{"include-flagged", "changes nothing here: flags are read by " + list};
}

std::string chain_order(Face face) {
  std::vector<const StepDeclaration *> vendor;
  std::copy_if(
      steps().begin(), steps().end(), std::back_inserter(vendor),
      [](const StepDeclaration *s) { return s->module != nullptr && !s->options.empty(); });
  // Stable, so steps sharing a place keep the registry's order.
  std::stable_sort(
      vendor.begin(), vendor.end(),
      [](const StepDeclaration *a, const StepDeclaration *b) { return a->place < b->place; });
  std::string out;
  for (std::size_t i = 0; i < vendor.size(); ++i)
    out += std::string(i == 0 ? "" : ", ") + vendor[i]->name + " (" +
           spelt(face, vendor[i]->options[0].name) + ")";
  return out;
}

}  // namespace seawater::cast
