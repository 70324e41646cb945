// How a unit of the chain of stages declares itself: a step of the vendor's
// (Filter, Align CTD, ...), or a stage a run needs of its own (the inputs
// in the formulas' units, Split, the derived columns, the bins, the
// quantities along the cast). A unit's file holds its declaration; the
// registry (steps.def) lists them, one line each.
#ifndef SEAWATER_CAST_STEPS_STEP_HPP
#define SEAWATER_CAST_STEPS_STEP_HPP

#include <optional>
#include <vector>

#include "options.hpp"
#include "pipeline.hpp"

namespace seawater::cast {

// Where a stage stands in the chain: the vendor's modules in the order its
// chain runs them, then the stages of a run of its own. A unit may add
// stages at several places (the bins: the survey of the deepest scan, then
// the bins).
namespace place {
constexpr int data_conversion = 50;  // the columns a .hex's conversion derives
// Where the vendor's modules start: a raw file's values (and the columns its
// conversion derives from them unrounded) are rounded as its .cnv prints
// them before any stage after this (the reduction adds it).
constexpr int printed = 60;
constexpr int filter = 100;
constexpr int align = 200;
constexpr int cell_thermal_mass = 300;
constexpr int loop_edit = 400;
constexpr int wild_edit = 500;
constexpr int window_filter = 600;
constexpr int vendor_derive = 700;  // the vendor's Derive of a converted .cnv
constexpr int inputs = 1000;        // the formulas' inputs in their units
constexpr int split = 1100;
constexpr int deepest = 1200;  // the survey of the deepest scan, before anything is derived
constexpr int derive = 1300;
constexpr int bins = 1400;
constexpr int after_bins = 1450;  // the derived columns of each bin's means
constexpr int along = 1500;       // after the bins: along the rows written
}  // namespace place

struct StepDeclaration {
  const char *name;     // as messages name it: "Filter", "Wild Edit"
  const char *module;   // the vendor module's header prefix ("filter"), or null
  const char *summary;  // what it does: help, the manual page, Python's docstrings
  const char *python;   // the Python function that runs it alone ("low_pass"), or null
  int place;            // of its (first) stage in the chain
  // Its options, the first the one that asks for it.
  std::vector<Option> options;
  bool reads_flags;   // it leaves out the scans flagged bad unless --include-flagged
  bool needs_inputs;  // it works on the formulas' inputs (the inputs unit runs)
  // Whether the settings ask for it; null for a unit that runs when another
  // needs it (the inputs).
  bool (*asked)(const Settings &settings);
  // Adds its stages to the chain, each at its place.
  void (*make)(const Settings &settings, Pipeline &chain);
  // What its options cannot say alone (--surface-soak needs --loop-edit).
  std::optional<OptionError> (*check)(const Settings &settings) = nullptr;
};

}  // namespace seawater::cast

#endif
