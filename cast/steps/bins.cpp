/*
 * Averages the scans of a cast into bins of pressure, depth, scan count or time, and declares the
 * options that steer this. For pressure and depth bins a survey pass first leaves the deepest
 * usable scan in a Deepest that both stages share; the bin stage takes its index at begin(),
 * before the first scan is added. Each scan is then judged by ScanRule, and a usable one goes to
 * BinAverage, which keeps running sums per bin and splits the legs at the deepest scan. No row
 * leaves before finish(), when the bins are complete, filtered by their counts and, if asked,
 * interpolated. The counts of what was left out are gathered along the way and worded by notes(),
 * which therefore comes last.
 */
#include "bins.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "derived.hpp"
#include "inputs.hpp"
#include "numbers.hpp"
#include "scan_steps.hpp"
#include "split.hpp"
#include "text.hpp"
#include "vocabulary.hpp"

namespace seawater::cast {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Bins of this kind are blocks of consecutive scans: they have no centre, no legs, no surface bin
// and no interpolation, and BinAverage keeps them all in down_.
bool by_count(BinType t) { return t == BinType::scans || t == BinType::seconds; }

// The vendor's word for a bin type, in # binavg_bintype and # interval.
const char *bin_word(BinType t) {
  switch (t) {
    case BinType::depth:
      return "meters";
    case BinType::scans:
      return "scans";
    case BinType::seconds:
      return "seconds";
    case BinType::pressure:
      break;
  }
  return "decibars";
}

std::string fixed3(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// A parameter as the vendor's lines print it: "2", "0.5".
std::string parameter(double value) {
  std::string out;
  append_number(out, value, 0);
  return out;
}

// The counted phrase of a note, singular for exactly one: scans(1, " skipped") gives "1 scan
// skipped", scans(0, " skipped") gives "0 scans skipped".
std::string scans(long n, const std::string &what) {
  return std::to_string(n) + (n == 1 ? " scan" : " scans") + what;
}

}  // namespace

// Looks among the input columns alone and stops at the first with the flag role; without one flag_
// stays no_column and no scan counts as flagged.
ScanRule::ScanRule(const Schema &schema, std::size_t inputs, bool include_flagged)
    : inputs_(inputs), include_flagged_(include_flagged) {
  for (std::size_t i = 0; i < inputs && flag_ == no_column; ++i)
    if (schema[i].role == Role::flag) flag_ = i;
}

// A bad flag shows as a missing cell or a number that is NaN. A blank or text cell in the flag
// column does not flag the scan.
bool ScanRule::flagged(const Scan &scan) const {
  if (flag_ == no_column) return false;
  const Cell c = scan.cell[flag_];
  return c == Cell::missing || (c == Cell::number && std::isnan(scan.v[flag_]));
}

// Missing wins over flagged: a scan that is both is counted as missing, whether or not flagged
// scans are included. One missing input value rejects the whole scan, so that all columns of a bin
// are averaged over the same scans.
ScanRule::Verdict ScanRule::judge(const Scan &scan) const {
  for (std::size_t i = 0; i < inputs_; ++i) {
    // The flag's own missing value means "bad", not "no data", and is left to flagged() below.
    if (i == flag_) continue;
    switch (scan.cell[i]) {
      case Cell::missing:
      case Cell::blank:
        return Verdict::missing;
      case Cell::number:
        if (std::isnan(scan.v[i])) return Verdict::missing;
        break;
      case Cell::text:  // the column is left out of the bins
        break;
    }
  }
  return !include_flagged_ && flagged(scan) ? Verdict::flagged : Verdict::usable;
}

// The number k of the bin that holds x, where (k - 1/2) w < x <= (k + 1/2) w, or 0 for anything
// above the first bin (x at most w/2, negative or NaN). With w = 2, bin 1 holds 1 < x <= 3: x = 3
// gives ceil(1.0) = 1, x = 3.1 gives ceil(1.05) = 2, and x = 1 gives 0.
double bin_number(double x, double w) {
  double k = std::ceil(x / w - 0.5);
  // The edges (k -+ 1/2) w as doubles decide, not the rounding of x / w.
  if (std::fabs(k) < 0x1p52) {
    // The first loop steps down while x is on or above the lower edge's shallow side, the second
    // steps up while x is past the upper edge, so an x exactly on an edge belongs to the shallower
    // bin. The quotient is off by rounding at most, hence the small bound; from 2^52 on, k - 0.5
    // is no longer exact and the correction is skipped.
    for (int i = 0; i < 4 && (k - 0.5) * w >= x; ++i) k -= 1.0;
    for (int i = 0; i < 4 && (k + 0.5) * w < x; ++i) k += 1.0;
  }
  return k >= 1.0 ? k : 0.0;
}

// The sample interval from a header value such as "seconds: 0.0416667", matched without regard to
// case. Nothing is returned for another unit, a value that does not parse, or one that is not
// positive and finite.
std::optional<double> interval_seconds(const Header &header) {
  const std::string t = lower_trimmed(header.interval);
  if (!starts_with(t, "seconds:")) return std::nullopt;
  double v = 0.0;
  // The 8 is the length of "seconds:". The range test is written negated so that NaN fails it too.
  if (parse_number(std::string_view(t).substr(8), v) || !(v > 0.0 && std::isfinite(v)))
    return std::nullopt;
  return v;
}

BinAverage::BinAverage(const Rule &rule, std::size_t columns, std::size_t x)
    : rule_(rule), columns_(columns), x_(x) {
  // The surface bin is cut to 0 < x <= w/2 at the widest, so it cannot overlap bin 1, which starts
  // just past w/2. With w = 2 and a request of -1 to 5, it takes 0 < x <= 1.
  if (rule_.surface) {
    surface_min_ = std::max(rule_.surface->min, 0.0);
    surface_max_ = std::min(rule_.surface->max, rule_.width / 2);
  }
}

// One count serves all columns, so a NaN in a column (a derived value, say) makes that column's
// mean NaN for the whole bin instead of being passed over.
void BinAverage::add_to(Accumulator &acc, const double *values, bool flagged) const {
  // The sums get their size at the first scan; an accumulator that got none keeps an empty sum and
  // a count of 0, which rows() passes over.
  if (acc.sum.empty()) acc.sum.assign(columns_, 0.0);
  for (std::size_t c = 0; c < columns_; ++c) acc.sum[c] += values[c];
  ++acc.count;
  acc.flagged += flagged ? 1 : 0;
}

// Files a scan under its bin number in the map of the leg given. A scan above the first bin goes
// to that leg's surface bin if there is one and x lies in it, and is otherwise counted as outside.
void BinAverage::add_leg(bool down, const double *values, bool flagged) {
  const double x = values[x_];
  const double k = bin_number(x, rule_.width);
  if (k >= 1.0) {
    add_to((down ? down_ : up_)[k], values, flagged);
  } else if (rule_.surface && surface_min_ < x && x <= surface_max_) {
    add_to(down ? surface_down_ : surface_up_, values, flagged);
  } else {
    ++counts_.outside;
  }
}

// Scans must come in order of index, after set_deepest(): the bin number of the deepest scan is
// learnt when that scan passes, and the scans after it are compared with it.
void BinAverage::add(long index, const double *values, bool flagged) {
  if (by_count(rule_.type)) {
    // Blocks go by the scan's index, not by how many usable scans came before, so a rejected scan
    // leaves its block one short and does not shift the later ones. With 10 skipped and blocks of
    // 24, indexes 10 to 33 fall in block 0 and 34 starts block 1.
    add_to(down_[std::floor(static_cast<double>(index - rule_.skip) /
                            static_cast<double>(rule_.block))],
           values, flagged);
    return;
  }
  if (index <= deepest_) {
    // Noted before the part is looked at, since the upcast alone also needs it although it drops
    // this scan.
    if (index == deepest_) deepest_k_ = bin_number(values[x_], rule_.width);
    if (rule_.part == Part::up) {
      ++counts_.other_leg;
      return;
    }
    add_leg(true, values, flagged);
    return;
  }
  switch (rule_.part) {
    case Part::down:
      // The vendor's downcast takes one usable scan past the deepest.
      if (past_taken_) {
        ++counts_.other_leg;
      } else {
        // The extra scan goes to the bin of its own coordinate, which need not be the deepest:
        // with W = 1, a deepest scan at 100 and the next at 99.4, it joins bin 99.
        past_taken_ = true;
        add_leg(true, values, flagged);
      }
      return;
    case Part::up:
      // ... and its upcast leaves the deepest bin out.
      if (deepest_k_ >= 1.0 && bin_number(values[x_], rule_.width) == deepest_k_) {
        // With W = 1 and the deepest scan at 100.2, the deepest bin is 100, so upcast scans with
        // 99.5 < x <= 100.5 end here. A deepest bin number of 0 stands for no bin and excludes
        // nothing.
        ++counts_.deepest_bin;
        return;
      }
      add_leg(false, values, flagged);
      return;
    case Part::both:
      // The deepest bin is written once, with the scans of both legs, in
      // scan order.
      add_leg(deepest_k_ >= 1.0 && bin_number(values[x_], rule_.width) == deepest_k_, values,
              flagged);
      return;
  }
}

// Divides by the count, so it needs an accumulator with at least one scan; rows() passes none
// without.
void BinAverage::mean(const Accumulator &acc, std::vector<double> &out) const {
  out.resize(columns_);
  const auto n = static_cast<double>(acc.count);
  for (std::size_t c = 0; c < columns_; ++c) out[c] = acc.sum[c] / n;
}

// Hands out the finished rows in the order of the cast: the downcast's surface bin, its bins
// downwards, the upcast's bins upwards, then the upcast's surface bin. To be called once, after
// the last add(), because it adds to the counts of dropped bins. A Row's values point into a
// buffer that the next row reuses, so the callback must copy them.
void BinAverage::rows(const std::function<void(const Row &)> &out) {
  std::vector<Slot> slots;
  auto take = [&](const Accumulator &a, double centre, double at) {
    if (a.count == 0) return;
    // Bins are dropped before interpolation, so a dropped bin is no neighbour either: the next row
    // is interpolated from the nearest bin written before it.
    if (a.count < rule_.min_samples || a.count > rule_.max_samples) {
      ++counts_.dropped_bins;
      counts_.dropped_scans += a.count;
      return;
    }
    // The slot points at the accumulator inside the member or map; nothing may be added to the
    // bins while the slots are in use.
    slots.push_back({&a, centre, at});
  };
  if (by_count(rule_.type)) {
    for (const auto &[b, a] : down_) take(a, kNaN, kNaN);
  } else {
    const double w = rule_.width;
    const double value = rule_.surface ? rule_.surface->value : 0.0;
    take(surface_down_, value, value);
    for (const auto &[k, a] : down_) take(a, k * w, k * w);
    // Reversed because the map sorts by bin number, while the upcast meets the deepest bins first.
    for (auto it = up_.rbegin(); it != up_.rend(); ++it)
      take(it->second, it->first * w, it->first * w);
    // The vendor interpolates the upcast's surface row to 0, not to its value.
    take(surface_up_, value, 0.0);
  }

  // Interpolation needs a second row to draw the line through; a lone row keeps its means.
  const bool interpolate = rule_.interpolate && !by_count(rule_.type) && slots.size() > 1;
  std::vector<double> current, previous, next, row(columns_);
  for (std::size_t r = 0; r < slots.size(); ++r) {
    const Slot &s = slots[r];
    mean(*s.acc, current);
    const double *v = current.data();
    if (interpolate) {
      // The first row has nothing before it and uses the row after it instead.
      if (r == 0) mean(*slots[1].acc, next);
      const std::vector<double> &n = r == 0 ? next : previous;
      // The line runs through the neighbour's mean at pn and this row's mean at pr, and is read at
      // pc. From 10 degrees at 1.0 dbar and 9.1 at 1.9, the value at 2.0 is 10 + (9.1 - 10) * 1.0
      // / 0.9 = 9.0. Where the centre lies outside the two means, as here, this extrapolates.
      const double pc = s.at, pn = n[x_], pr = current[x_];
      for (std::size_t c = 0; c < columns_; ++c)
        row[c] = n[c] + (current[c] - n[c]) * (pc - pn) / (pr - pn);
      v = row.data();
    }
    out(Row{v, s.acc->count, s.acc->flagged == s.acc->count, s.centre, s.at, interpolate});
    // Keeps the plain means, not the interpolated row, as the next row's neighbour, so that one
    // interpolation does not feed another.
    previous.swap(current);
  }
}

namespace {

// Surveys the cast for imax among the usable scans: by pressure, or by the
// input's depth column for depth bins. Runs right after the units, so that
// the survey pass derives nothing.
class DeepestSurvey final : public Stage {
 public:
  explicit DeepestSurvey(std::shared_ptr<Deepest> out) : out_(std::move(out)) {}
  void configure(Context &ctx) override;
  bool surveys() const override { return true; }
  // The coordinate of every scan; the rest only of a scan deeper than the
  // deepest usable one so far, to judge whether it is usable.
  bool reads_first(std::vector<bool> &columns) const override;
  bool wants_all(const Scan &scan) const override;
  void survey(const Scan &scan, Context &ctx) override;
  bool process(Scan & /*scan*/, const Window & /*ahead*/, Context & /*ctx*/) override {
    return true;
  }

 private:
  // Borrowed from the context's facts, which must outlive the stage.
  const InputColumns *in_ = nullptr;
  std::shared_ptr<Deepest> out_;
  ScanRule rule_;
  std::size_t column_ = no_column;
  const char *unit_ = "dbar";
  long skip_ = 0;
};

// Bin Average in the pipeline: every numeric column of the scans that
// reach it (the derived ones too), written once the cast is read.
class BinStage final : public Stage {
 public:
  explicit BinStage(std::shared_ptr<const Deepest> deepest) : deepest_(std::move(deepest)) {}
  void configure(Context &ctx) override;
  void begin(Context &ctx) override;
  bool process(Scan &scan, const Window &ahead, Context &ctx) override;
  void finish(Context &ctx, Emit &emit) override;

  // The lines for the user on what the rows leave out, and why.
  void notes(const Context &ctx, std::vector<std::string> &out) const override;

 private:
  const InputColumns *in_ = nullptr;
  const DerivedColumns *derived_ = nullptr;  // none when nothing is derived
  // Told when the bins keep no more scans; null when the bins go by a
  // derived column (their count of missing values needs it).
  DerivedColumns *settle_ = nullptr;
  std::shared_ptr<const Deepest> deepest_;
  const BinSettings *settings_ = nullptr;
  BinAverage::Rule rule_;
  ScanRule scans_;
  std::size_t inputs_ = 0, x_ = no_column, centre_ = no_column, count_ = no_column;
  std::size_t pressure_ = no_column;  // the input's pressure column
  Units units_;                       // of the input's pressure
  std::unique_ptr<BinAverage> average_;
  std::vector<bool> numeric_;
  std::string left_out_;  // input columns that are not numbers, ", "-separated
  // A scan is counted in at most one of these, in this order: a skipped scan is not judged at all.
  long skipped_ = 0, missing_ = 0, flagged_ = 0;
  bool lone_row_ = false;  // one row, with nothing to interpolate it from
};

void DeepestSurvey::configure(Context &ctx) {
  const auto &s = ctx.settings.get<BinSettings>();
  in_ = &ctx.facts.get<InputColumns>();
  rule_ = ScanRule(ctx.schema, ctx.header.columns.size(),
                   ctx.settings.get<FlagSettings>().include_flagged);
  // The survey leaves out the same skipped scans as the bins do; otherwise the cast could turn at
  // a scan that is in no bin.
  skip_ = s.skip.value_or(0);
  column_ = in_->P;
  unit_ = "dbar";
  if (s.type == BinType::depth) {
    const std::size_t d = in_->inputs.depth;
    // Without one, the derived depth grows with the pressure.
    if (d != no_column) {
      column_ = d;
      unit_ = "m";
    }
  }
  *out_ = Deepest{};
}

bool DeepestSurvey::reads_first(std::vector<bool> &columns) const {
  // Pressure bins go by the pressure the units stage works out from the
  // input's, depth bins by the input's depth.
  const std::size_t read = column_ < columns.size() ? column_ : in_->inputs.pressure;
  if (read < columns.size()) columns[read] = true;
  return true;
}

// The strict comparison keeps the first of several scans at the same greatest depth. A NaN or
// infinite coordinate is refused, so it cannot become the deepest.
bool DeepestSurvey::wants_all(const Scan &scan) const {
  const double x = scan.v[column_];
  return scan.index >= skip_ && std::isfinite(x) && (out_->index < 0 || x > out_->value);
}

void DeepestSurvey::survey(const Scan &scan, Context & /*ctx*/) {
  // The order matters: the other cells are needed only for a scan that passes wants_all(), so
  // judge() must not be asked about the rest. A deeper scan that is flagged or lacks a value
  // leaves the deepest as it was.
  if (wants_all(scan) && rule_.judge(scan) == ScanRule::Verdict::usable)
    *out_ = Deepest{scan.index, scan.v[column_], scan.line, unit_};
}

// Turns the settings into the rule for BinAverage, finds the column the bins go by, and adds the
// bin centre and the count to the schema. It returns early after a failure, before the schema is
// touched.
void BinStage::configure(Context &ctx) {
  const auto &s = ctx.settings.get<BinSettings>();
  const bool include_flagged = ctx.settings.get<FlagSettings>().include_flagged;
  settings_ = &s;
  in_ = &ctx.facts.get<InputColumns>();
  derived_ = ctx.facts.find<DerivedColumns>();
  // Which input columns hold only numbers is known once the last scan is read, and finish() then
  // marks the others as omitted.
  ctx.late_header = true;
  inputs_ = ctx.header.columns.size();
  scans_ = ScanRule(ctx.schema, inputs_, include_flagged);
  rule_.type = s.type;
  rule_.width = s.width;
  rule_.part = part_of(ctx.settings);
  rule_.interpolate = s.interpolate;
  rule_.surface = s.surface;
  rule_.min_samples = s.min_samples.value_or(1);
  rule_.max_samples = s.max_samples.value_or(std::numeric_limits<long>::max());
  rule_.skip = s.skip.value_or(0);
  pressure_ = in_->inputs.pressure;
  units_ = in_->inputs.units;
  settle_ = derived_ != nullptr ? &ctx.facts.get<DerivedColumns>() : nullptr;

  const char *centre_name = nullptr;
  switch (s.type) {
    case BinType::pressure:
      x_ = in_->P;
      centre_name = "bin_pressure";
      break;
    case BinType::depth: {
      x_ = in_->inputs.depth;
      // Without one, the derived depth.
      if (x_ == no_column && derived_ != nullptr && derived_->plan)
        x_ = derived_->column(derived_->plan->find("depth"));
      if (x_ != in_->inputs.depth) settle_ = nullptr;
      if (x_ == no_column) {
        ctx.fail(Error{ctx.header.line, "",
                       "depth bins need a depth column (depSM or depFM in a .cnv, depth in "
                       "CSV) or a latitude for the derived depth"});
        return;
      }
      centre_name = "bin_depth";
      break;
    }
    case BinType::scans:
      // check() has already refused a width that is not whole or is above 1e15, so the conversion
      // is exact.
      rule_.block = static_cast<long>(s.width);
      break;
    case BinType::seconds: {
      const auto dt = interval_seconds(ctx.header);
      if (!dt) {
        ctx.fail(Error{ctx.header.line, "",
                       "time bins need the sample interval: the header has no \"# interval = "
                       "seconds: ...\" line"});
        return;
      }
      // Rounded because the header's interval is itself rounded: 1 s at 0.0416667 s a scan is
      // 23.99998, taken as 24 scans.
      const double n = std::round(s.width / *dt);
      // A bin shorter than half an interval rounds to no scan, for example 0.01 s at 0.0416667 s.
      // The upper limit keeps the conversion to long in range.
      if (!(n >= 1.0 && n < 1e15)) {
        ctx.fail(Error{ctx.header.line, "",
                       "a time bin of " + parameter(s.width) + " s holds no whole scan at " +
                           parameter(*dt) + " s a scan"});
        return;
      }
      rule_.block = static_cast<long>(n);
      break;
    }
  }

  // Scan and time bins have no centre, so centre_ stays no_column and finish() writes none.
  if (centre_name != nullptr) {
    const bool pressure = s.type == BinType::pressure;
    ColumnInfo centre;
    centre.name = centre_name;
    centre.unit = pressure ? "dbar" : "m";
    centre.cf_unit = centre.unit;
    centre.long_name = pressure ? "centre of the pressure bin" : "centre of the depth bin";
    centre.standard_name = pressure ? "sea_water_pressure" : "depth";
    centre.role = Role::bin_centre;
    centre.changed = true;
    centre_ = ctx.schema.add(std::move(centre), "the bin centre");
    ctx.schema.write_first(centre_);
  }
  ColumnInfo count;
  count.name = "nbin";
  count.unit = "1";
  count.cf_unit = "1";
  count.description = "number of scans per bin";
  count.definition = "nbin: number of scans per bin";  // the vendor's name line, no unit
  count.long_name = "scans averaged into the bin";
  count.role = Role::count;
  count.changed = true;
  count.print = Print::integer;
  count.decimals = 0;
  count_ = ctx.schema.add(std::move(count), "the bin count");
  // The vendor's layout: nbin just before the flag, whose name line becomes
  // "flag: flag" and which prints as %.4e in 12 characters.
  if (const std::size_t flag = scans_.flag(); flag != no_column) {
    ctx.schema.write_before(count_, flag);
    ColumnInfo &f = ctx.schema[flag];
    f.description = "flag";
    f.unit.clear();
    f.definition = "flag: flag";
    f.print = Print::exponent;
    f.decimals = 4;
    f.width = 12;
  }
  for (std::size_t i = 0; i < inputs_; ++i) ctx.schema[i].changed = true;

  const std::string size = parameter(s.width);
  // These are the limits as asked for; the ones applied may be narrower, since BinAverage cuts
  // them to 0 and half the width.
  std::string surface = "no, min = 0.000, max = 1.000, value = 0.500";
  if (s.surface)
    surface = "yes, min = " + fixed3(s.surface->min) + ", max = " + fixed3(s.surface->max) +
              ", value = " + fixed3(s.surface->value);
  ctx.add_module(bins_step().module,
                 {std::string("binavg_bintype = ") + bin_word(s.type), "binavg_binsize = " + size,
                  std::string("binavg_excl_bad_scans = ") + (include_flagged ? "no" : "yes"),
                  "binavg_skipover = " + std::to_string(rule_.skip), "binavg_omit = 0",
                  "binavg_min_scans_bin = " + std::to_string(rule_.min_samples),
                  // The vendor's "no limit".
                  "binavg_max_scans_bin = " + std::to_string(s.max_samples.value_or(2147483647)),
                  "binavg_surface_bin = " + surface});
  ctx.interval = std::string(bin_word(s.type)) + ": " + size;
  ctx.padding = module_padding;
}

// Built here and not in configure() because the deepest scan is known only after the survey. The
// number of columns is the schema's, with the centre and the count included, and must match the
// size of a scan's values.
void BinStage::begin(Context &ctx) {
  average_ = std::make_unique<BinAverage>(rule_, ctx.schema.size(), x_);
  average_->set_deepest(deepest_ ? deepest_->index : -1);
  numeric_.assign(inputs_, true);
  left_out_.clear();
  skipped_ = missing_ = flagged_ = 0;
  lone_row_ = false;
}

// Takes the scan into its bin, or counts the reason it is left out, and passes nothing on.
bool BinStage::process(Scan &scan, const Window & /*ahead*/, Context & /*ctx*/) {
  // Looks at skipped and rejected scans as well: one text cell anywhere leaves the whole column
  // out of the output.
  for (std::size_t i = 0; i < inputs_; ++i)
    if (scan.cell[i] == Cell::text) numeric_[i] = false;
  if (scan.index < rule_.skip) {
    ++skipped_;
  } else {
    ScanRule::Verdict verdict = scans_.judge(scan);
    // The judge sees the input columns and refuses NaN alone. The coordinate may be a derived
    // column, or infinite, and a scan without a finite one has no bin.
    if (verdict == ScanRule::Verdict::usable && x_ != no_column && !std::isfinite(scan.v[x_]))
      verdict = ScanRule::Verdict::missing;
    switch (verdict) {
      case ScanRule::Verdict::missing:
        ++missing_;
        break;
      case ScanRule::Verdict::flagged:
        ++flagged_;
        break;
      case ScanRule::Verdict::usable:
        average_->add(scan.index, scan.v.data(), scans_.flagged(scan));
        if (settle_ != nullptr && average_->closed()) settle_->settled = true;
        break;
    }
  }
  return false;  // its rows are the bins
}

// Marks the text columns as omitted before the first row is emitted, then writes a row per bin
// kept.
void BinStage::finish(Context &ctx, Emit &emit) {
  if (ctx.aborted) return;
  for (std::size_t i = 0; i < inputs_; ++i) {
    if (numeric_[i]) continue;
    ctx.schema[i].omitted = true;
    left_out_ += (left_out_.empty() ? "" : ", ") + ctx.header.columns[i].name;
  }
  const std::size_t flag = scans_.flag();
  const bool pressure = rule_.type == BinType::pressure;
  long index = 0;
  average_->rows([&](const BinAverage::Row &r) {
    // A scan from the pool is filled and handed on with emit(). The copy takes as many values as
    // the scan holds, which relies on BinAverage having been made with the schema's size.
    Scan *row = ctx.pool.get();
    std::copy(r.v, r.v + row->v.size(), row->v.begin());
    if (pressure) {
      // The quantities along the cast stand at the centres (or where the
      // row was interpolated to).
      row->v[in_->P] = r.interpolated ? r.at : r.centre;
      // The input's own pressure column may be in another unit, so the row's pressure is converted
      // back to it.
      if (r.interpolated) row->v[pressure_] = units_.pressure_out(r.at);
    } else if (r.interpolated) {
      // Interpolating the coordinate itself gives this value up to rounding; setting it makes it
      // exact.
      row->v[x_] = r.at;
    }
    // The two differ for the upcast's surface row alone, which is interpolated to 0 while its
    // centre is the VALUE asked for.
    if (centre_ != no_column) row->v[centre_] = r.interpolated ? r.at : r.centre;
    row->v[count_] = static_cast<double>(r.count);
    // Replaces the averaged flag: a row is bad only if all its scans were flagged. Two flagged
    // scans out of three give 0, three out of three give NaN; with flagged scans excluded it is 0
    // throughout.
    if (flag != no_column) row->v[flag] = r.all_flagged ? kNaN : 0.0;
    row->index = index++;
    emit(row);
  });
  // After the loop the index equals the number of rows written.
  lone_row_ = rule_.interpolate && !by_count(rule_.type) && index == 1;
}

// Words the counts gathered by process() and BinAverage, leaving out those that are zero. The
// dropped bins are counted while the rows are written, so the notes are complete only after
// finish().
void BinStage::notes(const Context &ctx, std::vector<std::string> &out) const {
  if (!average_) return;
  const Face face = ctx.settings.face;
  if (!left_out_.empty())
    out.push_back("left out of the bins, not numbers: " + printable(left_out_));
  const BinAverage::Counts &c = average_->counts();
  const char *unit = rule_.type == BinType::depth ? " m" : " dbar";
  std::string deepest;
  if (deepest_ && deepest_->index >= 0) {
    deepest = "the deepest scan, ";
    append_number(deepest, deepest_->value, 0);
    deepest += std::string(" ") + deepest_->unit + " at line " + std::to_string(deepest_->line);
  }
  std::vector<std::string> items;
  if (skipped_ > 0) items.push_back(scans(skipped_, " skipped (" + spelt(face, "skip") + ")"));
  if (missing_ > 0) items.push_back(scans(missing_, " with a missing value"));
  if (flagged_ > 0)
    items.push_back(
        scans(flagged_, " flagged (" + spelt(face, "include-flagged") + " takes them)"));
  if (c.other_leg > 0)
    items.push_back(
        rule_.part == Part::down
            ? scans(c.other_leg,
                    " of the upcast (the downcast runs to one scan past " + deepest + ")")
            : scans(c.other_leg, " of the downcast (the upcast starts after " + deepest + ")"));
  if (c.deepest_bin > 0) {
    std::string k;
    // The bin number times the width is the bin's centre: bin 50 at W = 2 prints as 100.
    append_number(k, average_->deepest_bin() * rule_.width, 0);
    items.push_back(scans(c.deepest_bin, " of the upcast in the deepest bin (" + k + unit +
                                             "), as the vendor's upcast leaves it out"));
  }
  if (c.outside > 0) {
    std::string half;
    append_number(half, rule_.width / 2, 0);
    items.push_back(scans(c.outside, rule_.surface
                                         ? " above the first bin, outside the surface bin"
                                         : " above the first bin (at most " + half + unit + ")"));
  }
  if (c.dropped_bins > 0) {
    // Not empty when used below: the defaults are 1 and the largest long, and bins without scans
    // are not counted, so a bin is dropped only if a limit was given.
    std::string limits;
    if (settings_->min_samples) limits = "fewer than " + std::to_string(*settings_->min_samples);
    if (settings_->max_samples)
      limits += (limits.empty() ? "more than " : " or more than ") +
                std::to_string(*settings_->max_samples);
    items.push_back(scans(c.dropped_scans, " in " + std::to_string(c.dropped_bins) +
                                               (c.dropped_bins == 1 ? " bin" : " bins") + " of " +
                                               limits + " scans"));
  }
  if (!items.empty()) {
    std::string line = "left out of the bins: ";
    for (std::size_t i = 0; i < items.size(); ++i) line += (i == 0 ? "" : "; ") + items[i];
    out.push_back(line);
  }
  if (lone_row_) out.emplace_back("one bin: nothing to interpolate it from; its means are written");
}

// ---- The options ----

constexpr int value(BinType t) { return static_cast<int>(t); }

// Sets the width, which also turns the step on: a width above 0 is what marks bins as asked for,
// so zero has to be refused here. The negated test refuses NaN as well.
Refusal bin(Settings &s, std::string_view text, int /*choice*/) {
  double v = 0.0;
  if (auto bad = read_number(text, v)) return bad;
  if (!(v > 0.0 && std::isfinite(v))) return std::string(text) + " is not a positive bin size";
  s.get<BinSettings>().width = v;
  return std::nullopt;
}

// The choice is the BinType's own value, as the option table lists it; the vendor's words share
// the values of the plain ones, so "meters" and "depth" set the same type.
Refusal bin_type(Settings &s, std::string_view /*text*/, int choice) {
  s.get<BinSettings>().type = static_cast<BinType>(choice);
  return std::nullopt;
}

Refusal interpolate(Settings &s, std::string_view text, int /*choice*/) {
  return read_switch(text, s.get<BinSettings>().interpolate);
}

// Splits at the first two commas and stores the bin only when all three numbers are good.
// "0,1,0.5" gives 0, 1 and 0.5; in "0,1,0.5,2" the last part is "0.5,2", which is refused as a
// number.
Refusal surface_bin(Settings &s, std::string_view text, int /*choice*/) {
  double v[3] = {0.0, 0.0, 0.0};
  std::string_view rest = text;
  for (int k = 0; k < 3; ++k) {
    // The last takes the rest: a fourth part is not a number.
    const std::size_t comma = k < 2 ? rest.find(',') : std::string_view::npos;
    if (k < 2 && comma == std::string_view::npos)
      return "\"" + printable(text) + "\" is not MIN,MAX,VALUE";
    if (auto bad = read_number(rest.substr(0, comma), v[k])) return bad;
    if (!std::isfinite(v[k])) return "\"" + printable(text) + "\" is not three finite numbers";
    if (k < 2) rest.remove_prefix(comma + 1);
  }
  // Only the order is checked; limits outside 0 to W/2 are accepted and cut by BinAverage, since
  // the width may not be known yet.
  if (!(v[0] < v[1])) return "\"" + printable(text) + "\": MIN is not below MAX";
  s.get<BinSettings>().surface = SurfaceBin{v[0], v[1], v[2]};
  return std::nullopt;
}

// Leaves the setting empty unless the option is given, so that check() and the notes can tell a
// given value from the default. The least is 1 for the limits on a bin's scans and 0 for the scans
// to skip.
Refusal samples(std::string_view text, long least, std::optional<long> &out) {
  long v = 0;
  if (auto bad = read_integer(text, least, std::numeric_limits<long>::max(), v)) return bad;
  out = v;
  return std::nullopt;
}
Refusal min_samples(Settings &s, std::string_view text, int /*choice*/) {
  return samples(text, 1, s.get<BinSettings>().min_samples);
}
Refusal max_samples(Settings &s, std::string_view text, int /*choice*/) {
  return samples(text, 1, s.get<BinSettings>().max_samples);
}
Refusal skip(Settings &s, std::string_view text, int /*choice*/) {
  return samples(text, 0, s.get<BinSettings>().skip);
}

// Tests what depends on several options together and reports the first conflict: bin options
// without a width, crossed limits, then options that make no sense for blocks of scans.
std::optional<OptionError> check(const Settings &settings) {
  const auto &s = settings.get<BinSettings>();
  const bool binned = s.width > 0.0;
  const bool counted = by_count(s.type);
  const bool cast = settings.get<SplitSettings>().cast.has_value();
  struct Given {
    const char *option;  // cppcheck-suppress unusedStructMember
    bool given;
  };
  // The first of these options that was given.
  const auto first = [](std::initializer_list<Given> options) -> const char * {
    const auto *const g =
        std::find_if(options.begin(), options.end(), [](const Given &o) { return o.given; });
    return g == options.end() ? nullptr : g->option;
  };
  if (!binned)
    if (const char *o = first({{"min-samples", s.min_samples.has_value()},
                               {"max-samples", s.max_samples.has_value()},
                               {"skip", s.skip.has_value()},
                               {"interpolate", s.interpolate},
                               {"surface-bin", s.surface.has_value()},
                               {"bin-type", s.type != BinType::pressure}}))
      return OptionError{o, "needs a bin width (" + spelt(settings.face, "bin") + ")" +
                                (std::string_view(o).find("samples") != std::string_view::npos
                                     ? ": only bins count samples"
                                     : "")};
  // Equal limits pass and keep the bins with exactly that many scans.
  if (s.min_samples && s.max_samples && *s.min_samples > *s.max_samples)
    return OptionError{"max-samples", "is below " + spelt(settings.face, "min-samples") +
                                          ": no bin could be written"};
  if (binned && counted) {
    const char *what = s.type == BinType::scans ? "scan" : "time";
    if (const char *o = first({{"cast", cast},
                               {"interpolate", s.interpolate},
                               {"surface-bin", s.surface.has_value()}}))
      return OptionError{o, std::string("is for pressure and depth bins; ") + what +
                                " bins are blocks of consecutive scans"};
    // Time bins may have a fractional width, as configure() turns it into whole scans with the
    // header's interval; a scan bin's width is used as the count itself.
    if (s.type == BinType::scans && (s.width != std::floor(s.width) || s.width > 1e15))
      return OptionError{"bin", "scan bins take a whole number of scans"};
  }
  return std::nullopt;
}

}  // namespace

// The step's declaration, built at the first call and shared from then on: its texts, its option
// table, the test that it is wanted, and the function that adds its stages to the pipeline.
const StepDeclaration &bins_step() {
  static const StepDeclaration step{
      "Bin Average",
      "binavg",
      "the vendor's Bin Average: every numeric column averaged into bins of W dbar (or m, "
      "scans or seconds as the bin type says), the downcast unless the cast part says, the "
      "rows in the vendor's layout; a scan with a missing value is in no bin, nor, unless "
      "flagged scans are included, one flagged bad",
      "bin_average",
      place::bins,
      {{"bin",
        "W",
        "average into bins this wide: dbar, or m, scans or seconds as --bin-type says",
        Kind::number,
        kCasts,
        {},
        bin},
       {"bin-type",
        "TYPE",
        "with --bin: pressure (default), depth, scans or seconds",
        Kind::choice,
        kCasts,
        {{"pressure", value(BinType::pressure), true},
         {"depth", value(BinType::depth), true},
         {"scans", value(BinType::scans), true},
         {"seconds", value(BinType::seconds), true},
         // The vendor's words.
         {"decibars", value(BinType::pressure), false},
         {"meters", value(BinType::depth), false},
         {"scan", value(BinType::scans), false},
         {"time", value(BinType::seconds), false}},
        bin_type},
       {"interpolate",
        "",
        "with pressure or depth bins: each row interpolated to its bin's centre",
        Kind::flag,
        kCasts,
        {},
        interpolate},
       {"surface-bin",
        "MIN,MAX,VALUE",
        "with pressure or depth bins: a bin of MIN < p <= MAX (MAX at most W/2), its row at VALUE",
        Kind::parts,
        kCasts,
        {},
        surface_bin},
       {"min-samples",
        "N",
        "with --bin: leave out bins with fewer scans",
        Kind::integer,
        kCasts,
        {},
        min_samples},
       {"max-samples",
        "N",
        "with --bin: leave out bins with more scans",
        Kind::integer,
        kCasts,
        {},
        max_samples},
       {"skip", "N", "with --bin: ignore the first N scans", Kind::integer, kCasts, {}, skip}},
      true,
      true,
      [](const Settings &s) { return s.get<BinSettings>().width > 0.0; },
      [](const Settings &s, Pipeline &chain) {
        // Pressure and depth bins turn at the deepest scan: a survey finds
        // it before anything is derived.
        auto deepest = std::make_shared<Deepest>();
        // Blocks of scans have no turning point, so they are spared the survey; the Deepest then
        // keeps its initial state, which BinAverage does not consult for them.
        if (!by_count(s.get<BinSettings>().type))
          chain.add(place::deepest, std::make_unique<DeepestSurvey>(deepest));
        chain.add(place::bins, std::make_unique<BinStage>(deepest));
      },
      check};
  return step;
}

}  // namespace seawater::cast
