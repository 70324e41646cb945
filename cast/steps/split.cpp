#include "split.hpp"

#include <cmath>

#include "numbers.hpp"

namespace seawater::cast {

void SplitStage::configure(Context &ctx) {
  const Settings &s = ctx.settings;
  include_flagged_ = s.include_flagged;
  rule_ = ScanRule(ctx.schema, ctx.header.columns.size(), s.include_flagged);
  deepest_ = Deepest{};
  // The vendor's Split writes the flag as Bin Average does.
  if (const std::size_t flag = rule_.flag(); flag != no_column) {
    ColumnInfo &f = ctx.schema[flag];
    f.print = Print::exponent;
    f.decimals = 4;
    f.width = 12;
  }
  ctx.add_module("split",
                 {std::string("split_excl_bad_scans = ") + (s.include_flagged ? "no" : "yes")});
  ctx.padding = 40;
}

void SplitStage::survey(const Scan &scan, Context & /*ctx*/) {
  const double P = scan.v[in_->P];
  if (std::isnan(P) || (!include_flagged_ && rule_.flagged(scan))) return;
  if (deepest_.index < 0 || P > deepest_.value)
    deepest_ = Deepest{scan.index, P, scan.line, "dbar"};
}

bool SplitStage::process(Scan &scan, const Window & /*ahead*/, Context & /*ctx*/) {
  const bool down = deepest_.index >= 0 && scan.index <= deepest_.index;
  const bool kept = down == (part_ == Part::down);
  ++(kept ? kept_ : left_);
  return kept;
}

std::vector<std::string> SplitStage::notes() const {
  const bool down = part_ == Part::down;
  std::string line = std::string(down ? "the downcast: " : "the upcast: ") + std::to_string(kept_) +
                     (kept_ == 1 ? " scan " : " scans ");
  if (deepest_.index < 0) {
    line += "(no scan has a pressure";
    line += include_flagged_ ? ")" : " and no flag left clear)";
  } else {
    line += down ? "to the deepest, " : "after the deepest, ";
    append_number(line, deepest_.value, 0);
    line += " dbar at line " + std::to_string(deepest_.line);
  }
  line += "; " + std::to_string(left_) + " of the " + (down ? "upcast" : "downcast") + " left out";
  return {line};
}

}  // namespace seawater::cast
