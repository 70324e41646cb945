/*
 * Cuts a cast at its deepest scan and passes on the scans of one side. The survey has to see the
 * scans first, because the cut is known only once the greatest pressure has been found; process
 * then compares each scan's index with that of the deepest and counts what it keeps and leaves.
 * The same counts and the deepest scan feed the line for the user. The declaration at the end ties
 * the option to the stage, and part_of settles which part is meant both when deciding whether to
 * run and when building the stage.
 */
#include "split.hpp"

#include <cmath>

#include "inputs.hpp"
#include "numbers.hpp"
#include "scan_steps.hpp"
#include "vocabulary.hpp"

namespace seawater::cast {

// A given choice wins even when it is both: with a bin width of 1, --cast both yields both, while
// no --cast yields down.
Part part_of(const Settings &settings) {
  return settings.get<SplitSettings>().cast.value_or(
      settings.get<BinSettings>().width > 0.0 ? Part::down : Part::both);
}

namespace {

class SplitStage final : public Stage {
 public:
  explicit SplitStage(Part part) : part_(part) {}
  void configure(Context &ctx) override;
  bool surveys() const override { return true; }
  void survey(const Scan &scan, Context &ctx) override;
  // Only the counts restart here. deepest_ is reset in configure instead, since process needs what
  // the survey found.
  void begin(Context & /*ctx*/) override { kept_ = left_ = 0; }
  bool process(Scan &scan, const Window &ahead, Context &ctx) override;
  // The line for the user on where the cast was split.
  void notes(const Context &ctx, std::vector<std::string> &out) const override;

 private:
  Part part_;
  const InputColumns *in_ = nullptr;
  ScanRule rule_;
  bool include_flagged_ = false;
  Deepest deepest_;
  long kept_ = 0, left_ = 0;
};

void SplitStage::configure(Context &ctx) {
  in_ = &ctx.facts.get<InputColumns>();
  include_flagged_ = ctx.settings.get<FlagSettings>().include_flagged;
  rule_ = ScanRule(ctx.schema, ctx.header.columns.size(), include_flagged_);
  deepest_ = Deepest{};
  // The vendor's Split writes the flag as Bin Average does.
  if (const std::size_t flag = rule_.flag(); flag != no_column) {
    ColumnInfo &f = ctx.schema[flag];
    f.print = Print::exponent;
    f.decimals = 4;
    f.width = 12;
  }
  // The header line speaks of excluding and the setting of including, hence the inverted yes and
  // no.
  ctx.add_module(split_step().module,
                 {std::string("split_excl_bad_scans = ") + (include_flagged_ ? "no" : "yes")});
  ctx.padding = module_padding;
}

void SplitStage::survey(const Scan &scan, Context & /*ctx*/) {
  const double P = scan.v[in_->P];
  // A NaN must not get through: taken as the first deepest, it would stay, since no pressure
  // compares greater than NaN.
  if (std::isnan(P) || (!include_flagged_ && rule_.flagged(scan))) return;
  // The index test admits the first usable scan whatever its pressure. The strict comparison keeps
  // the earliest of equals: 10, 50, 50, 20 at indices 0 to 3 gives index 1.
  if (deepest_.index < 0 || P > deepest_.value)
    deepest_ = Deepest{scan.index, P, scan.line, "dbar"};
}

bool SplitStage::process(Scan &scan, const Window & /*ahead*/, Context & /*ctx*/) {
  // With the deepest at index 1, scans 0 and 1 are down and the rest up. If none was found, every
  // scan counts as up, so the downcast comes out empty.
  const bool down = deepest_.index >= 0 && scan.index <= deepest_.index;
  // Part::both would act as up here; the declaration adds the stage only for one part.
  const bool kept = down == (part_ == Part::down);
  ++(kept ? kept_ : left_);
  return kept;
}

void SplitStage::notes(const Context & /*ctx*/, std::vector<std::string> &out) const {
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
  out.push_back(line);
}

// The choice is the number that value() put in the option table, so the two casts must stay
// inverses.
Refusal cast_part(Settings &s, std::string_view /*text*/, int choice) {
  s.get<SplitSettings>().cast = static_cast<Part>(choice);
  return std::nullopt;
}

constexpr int value(Part p) { return static_cast<int>(p); }

}  // namespace

const StepDeclaration &split_step() {
  static const StepDeclaration step{
      "Split",
      "split",
      "the vendor's Split: the downcast (the scans from the first to the first at the greatest "
      "pressure, inclusive) or the upcast (the scans after it), every column as it was; with "
      "flagged scans excluded the deepest is sought among the scans not flagged bad, but "
      "flagged scans stay in either part; no loop is removed",
      "split",
      place::split,
      {{"cast",
        "PART",
        "both legs, the downcast or the upcast: both, down or up (default: down with --bin, "
        "both without)",
        Kind::choice,
        kCasts,
        {{"both", value(Part::both), true},
         {"down", value(Part::down), true},
         {"up", value(Part::up), true},
         {"all", value(Part::both), false}},
        cast_part}},
      true,
      true,
      // With bins the bins take the part; both parts is the whole cast.
      [](const Settings &s) {
        return s.get<BinSettings>().width <= 0.0 && part_of(s) != Part::both;
      },
      [](const Settings &s, Pipeline &chain) {
        chain.add(place::split, std::make_unique<SplitStage>(part_of(s)));
      }};
  return step;
}

}  // namespace seawater::cast
