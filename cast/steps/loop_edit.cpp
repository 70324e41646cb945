/*
 * Marks slow or reversing scans by writing NaN into the flag column, and 0 for the scans that
 * pass. The cast is read twice: the survey settles where the downcast starts, where the bottom is
 * and which scan is last, and the second reading decides each scan with those indices fixed. A
 * decision takes the pressures just before and after the scan, hence the lookahead of one, and for
 * the percent test a ring of recent pressures. The option readers only fill LoopEditSettings, and
 * check then refuses options whose companion was not given.
 */
#include "loop_edit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scan_steps.hpp"
#include "text.hpp"
#include "vocabulary.hpp"

namespace seawater::cast {

namespace {

constexpr const char *kOption = "loop-edit";
constexpr const char *kForm = "MIN_VELOCITY|PERCENT%,WINDOW,MIN_VELOCITY";
constexpr const char *kSoakForm = "MIN,MAX";

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The vendor pads these lines of its Loop Edit header to 122 characters.
std::string padded(std::string line) {
  if (line.size() < 120) line.resize(120, ' ');
  return line;
}

class LoopEditStage final : public Stage {
 public:
  // Dereferences the edit without testing it: the declaration's asked function must have found one
  // before this stage is made.
  explicit LoopEditStage(const Settings &s)
      : edit_(*s.get<LoopEditSettings>().edit),
        soak_(s.get<LoopEditSettings>().surface_soak),
        deck_(s.get<LoopEditSettings>().deck_pressure),
        exclude_(!s.get<FlagSettings>().include_flagged) {}

  void configure(Context &ctx) override {
    if (!sample_interval(ctx, kOption, dt_)) return;
    Schema &schema = ctx.schema;
    // Takes the first input column whose short name means pressure. The lookup is done here,
    // without InputColumns, so Loop Edit also works in a run that has no inputs stage.
    for (const std::size_t c : schema.order()) {
      if (!schema[c].input || short_name(schema[c].name).role != Role::pressure) continue;
      p_ = c;
      break;
    }
    if (p_ == no_column) {
      ctx.fail(Error{0, "",
                     subject(ctx.settings.face, kOption) + " needs a pressure column (" +
                         pressure_names() + "); the columns are " + column_list(schema)});
      return;
    }
    // Its unit as the reader reads it: the brackets', else the name's.
    if (auto bad = column_units(Role::pressure, schema[p_].name, schema[p_].unit, units_)) {
      ctx.fail(Error{0, schema[p_].name, subject(ctx.settings.face, kOption) + ": " + *bad});
      return;
    }
    flag_ = schema.find(Role::flag);
    if (flag_ == no_column) {
      // The vendor's flag column, as Data Conversion writes it.
      ColumnInfo f;
      f.name = flag_name;
      f.long_name = flag_name;
      f.role = Role::flag;
      f.print = Print::exponent;
      f.decimals = 3;
      f.definition = flag_definition;
      flag_ = schema.add(std::move(f), "the flag column Loop Edit adds");
      // An added column holds no earlier flags, so flagged() must not read its contents as such.
      added_flag_ = true;
    }
    schema[flag_].changed = true;
    if (edit_.percent) {
      // The window in whole scans, to the nearest: 10 s at 0.25 s a scan gives 40. At that
      // interval 0.1 s gives 0.4, which rounds to 0 and is refused, since the mean speed divides
      // by this count.
      window_ = std::lround(edit_.window / dt_);
      if (window_ < 1) {
        ctx.fail(Error{0, "",
                       subject(ctx.settings.face, kOption) + ": a window of " +
                           short_text(edit_.window) + " s is less than one scan (" +
                           short_text(dt_) + " s)"});
        return;
      }
    }

    std::vector<std::string> lines;
    if (edit_.percent)
      lines.push_back(padded(
          "loopedit_percentMeanSpeed: minV = " + fixed_text(edit_.min_velocity, 3) +
          ", ws = " + short_text(edit_.window) + ", percent = " + fixed_text(*edit_.percent, 2)));
    else
      lines.push_back(padded("loopedit_minVelocity = " + fixed_text(edit_.min_velocity, 3)));
    if (soak_) {
      std::string min = short_text(soak_->min_depth);
      // A whole number gets a decimal, so 5 is written as 5.0; text that already has a point or an
      // exponent is left alone.
      if (min.find_first_of(".e") == std::string::npos) min += ".0";
      lines.push_back(padded("loopedit_surfaceSoak: minDepth = " + min +
                             ", maxDepth = " + short_text(soak_->max_depth) +
                             ", useDeckPress = " + (deck_ ? "1" : "0")));
    } else {
      lines.push_back(padded("loopedit_surfaceSoak: do not remove"));
    }
    lines.push_back(std::string("loopedit_excl_bad_scans = ") + (exclude_ ? "yes" : "no"));
    ctx.add_module(loop_edit_step().module, lines);
  }

  // The survey finds where the downcast starts and the bottom.
  bool surveys() const override { return true; }

  void survey(const Scan &scan, Context & /*ctx*/) override {
    // Only the search for the bottom asks whether a scan is usable. The soak's limits and its
    // shallowest scan go by pressure alone, so a flagged scan counts there, while a NaN pressure
    // fails each comparison and changes nothing.
    const long i = surveyed_++;
    const double p = pressure(scan);
    const bool usable = !std::isnan(p) && !(exclude_ && flagged(scan));
    if (i == 0 && soak_) {
      // With deck pressure, the soak's depths are shifted by the first scan's pressure: limits of
      // 5 and 20 become 5.3 and 20.3 if the cast starts at 0.3 dbar.
      const double deck = deck_ ? p : 0.0;
      min_depth_ = soak_->min_depth + deck;
      max_depth_ = soak_->max_depth + deck;
    }
    // The deepest usable scan from scan 0, for a cast with no soak found.
    consider(any_, i, p, usable);
    // For limits 5 and 20 and pressures 1, 6, 10, 4, 12, 25: scan 1 sets lo_, scan 3 (4 dbar)
    // becomes the shallowest, and scan 5 sets hi_. The downcast then starts at scan 2.
    if (soak_) {
      // lo: the first scan deeper than the soak's minimum depth; hi: the
      // first from lo on deeper than its maximum. The downcast starts one
      // scan before the first shallowest scan of lo .. hi - 1; the bottom
      // is sought from there.
      if (!lo_ && p > min_depth_) {
        lo_ = true;
        shallowest_ = i;
        shallowest_p_ = p;
        from_start_ = Deepest{};
        consider(from_start_, i - 1, before_p_, before_usable_);
        consider(from_start_, i, p, usable);
        hi_ = p > max_depth_;
      } else if (lo_) {
        // Tested before the shallowest scan is updated, and not undone within the survey: once the
        // cast has passed the maximum, shallow water met on the way up cannot move the start.
        if (!hi_ && p > max_depth_) hi_ = true;
        if (!hi_ && p < shallowest_p_) {
          shallowest_ = i;
          shallowest_p_ = p;
          // A new shallowest scan moves the start to i - 1, so a deepest scan found earlier may
          // lie before it. The search begins again from i - 1, and scan i itself is considered
          // just below.
          from_start_ = Deepest{};
          consider(from_start_, i - 1, before_p_, before_usable_);
        }
        consider(from_start_, i, p, usable);
      }
    }
    before_p_ = p;
    before_usable_ = usable;
  }

  void surveyed(Context &ctx) override {
    start_ = 0;
    bottom_ = any_.index;
    if (soak_ && lo_) {
      // The shallowest scan may be scan 0, which has none before it.
      start_ = shallowest_ > 0 ? shallowest_ - 1 : 0;
      bottom_ = from_start_.index;
    } else if (soak_) {
      ctx.notes.push_back("Loop Edit: no scan deeper than the surface soak's minimum depth (" +
                          short_text(min_depth_) + " dbar): no soak marked");
    }
    // No usable scan: the whole cast is one downcast.
    if (bottom_ < 0) bottom_ = surveyed_;
    last_ = surveyed_ - 1;
  }

  void begin(Context & /*ctx*/) override {
    pushed_ = 0;
    first_p_ = kNaN;
    // The infinities let the first scan of either leg that passes the speed test pass the reversal
    // test as well, whatever its finite pressure.
    deepest_ = -std::numeric_limits<double>::infinity();
    shallowest_good_ = std::numeric_limits<double>::infinity();
    // Scan i is decided with the next scan's pressure: the window reaches
    // back to i - window_.
    recent_.assign(static_cast<std::size_t>(window_ + 2), kNaN);
  }

  bool process(Scan &scan, const Window &ahead, Context & /*ctx*/) override {
    const long i = pushed_++;
    const double p = pressure(scan);
    // The ring is indexed by scan number modulo its size. Having window_ + 2 places, it still
    // holds scan i - window_ when scan i is decided.
    recent_[static_cast<std::size_t>(i) % recent_.size()] = p;
    if (i == 0) first_p_ = p;
    decide(scan, i, p, ahead.size() > 0 ? pressure(ahead[1]) : kNaN);
    return true;
  }

  std::size_t lookahead() const override { return 1; }
  void reads(std::vector<bool> &read) const override {
    for (const std::size_t c : {p_, flag_})
      if (c < read.size()) read[c] = true;
  }

 private:
  // The deepest usable scan so far; an index of -1 means none yet, and p has no meaning then.
  struct Deepest {
    long index = -1;
    double p = 0.0;
  };
  static void consider(Deepest &d, long i, double p, bool usable) {
    if (i < 0 || !usable) return;
    // Strictly deeper, so of several equally deep scans the first is kept as the bottom.
    if (d.index < 0 || p > d.p) d = {i, p};
  }

  double pressure(const Scan &scan) const { return units_.pressure_dbar(scan.v[p_]); }
  bool flagged(const Scan &scan) const { return !added_flag_ && std::isnan(scan.v[flag_]); }

  // The pressure of scan j, one of the last window_ + 2 pushed.
  double recent(long j) const { return recent_[static_cast<std::size_t>(j) % recent_.size()]; }

  // Scan i of pressure p, the next scan's pressure `after` (NaN for
  // none): good or bad.
  void decide(Scan &scan, long i, double p, double after) {
    // Scans before the start of the downcast, and flagged ones when these are excluded, skip the
    // tests and stay bad.
    bool good = false;
    if (i >= start_ && !(exclude_ && flagged(scan))) {
      // The bottom scan opens the upcast leg: the downcast is start_ to bottom_ - 1, the upcast
      // bottom_ to last_. Steps across the turn are left out of the speeds on both sides.
      const bool down = i < bottom_;
      const long first = down ? start_ : bottom_;
      const long last = down ? bottom_ - 1 : last_;
      // Makes progress positive on both legs, so one minimum velocity serves going down and coming
      // up.
      const double sign = down ? 1.0 : -1.0;
      // The slower of the steps to its neighbours inside its own leg.
      double v = kNaN;
      bool any = false;
      if (i > first) {
        // At 0.25 s a scan, going down through 10.0, 10.1 and 10.3 dbar, the middle scan has 0.4
        // behind it and 0.8 ahead, and v is 0.4.
        v = sign * ((p - before_) / dt_);
        any = true;
      }
      if (i < last) {
        const double forward = sign * ((after - p) / dt_);
        // NaN is handled first because what std::min returns for a NaN depends on the order of its
        // arguments.
        v = !any ? forward : std::isnan(v) || std::isnan(forward) ? kNaN : std::min(v, forward);
        any = true;
      }
      // A leg of a single scan has no neighbour to give a speed, so that scan is bad.
      bool pass = any && passes(i, p, v);
      // Reversals: deeper than every earlier good downcast scan, or
      // shallower than every earlier good upcast scan.
      if (pass && down) {
        // The limit moves only with good scans. After a good scan at 10.0 dbar, a slip back to 9.8
        // stays bad until the pressure is above 10.0 again; an equal pressure is bad too.
        pass = p > deepest_;
        if (pass) deepest_ = p;
      } else if (pass) {
        pass = p < shallowest_good_;
        if (pass) shallowest_good_ = p;
      }
      good = pass;
    }
    // Overwrites the flag, so flagged() has to be asked above this line. When flagged scans are
    // included, an old flag is replaced by the new verdict.
    scan.v[flag_] = good ? 0.0 : kNaN;
    // Kept for bad scans too: the next speed is measured from the neighbouring scan, not from the
    // last good one.
    before_ = p;
  }

  bool passes(long i, double p, double v) const {
    // With a window of 40 scans, scans 0 to 37 are held to the minimum velocity. A NaN speed fails
    // this comparison.
    if (!edit_.percent || i < window_ - 2) return v >= edit_.min_velocity;
    // The mean speed over the window before, on either leg as it is
    // (positive going down).
    const double D = i < window_ ? (p - first_p_) / (static_cast<double>(i) * dt_)
                                 : (p - recent(i - window_)) / (static_cast<double>(window_) * dt_);
    // At 20 percent and a mean of 1.0, a speed below 0.2 fails. Where the mean is not above zero,
    // the scan goes on to the reversal test whatever its speed.
    return !(D > 0.0 && v < *edit_.percent / 100.0 * D);
  }

  LoopEditSettings::Edit edit_;
  std::optional<LoopEditSettings::Soak> soak_;
  bool deck_, exclude_;
  double dt_ = 0.0;
  std::size_t p_ = no_column, flag_ = no_column;
  Units units_;  // of the pressure
  bool added_flag_ = false;
  long window_ = 0;

  // Survey.
  long surveyed_ = 0;
  double min_depth_ = 0.0, max_depth_ = 0.0;
  bool lo_ = false, hi_ = false;
  long shallowest_ = 0;
  double shallowest_p_ = 0.0;
  double before_p_ = kNaN;
  bool before_usable_ = false;
  Deepest any_, from_start_;
  long start_ = 0, bottom_ = 0, last_ = 0;

  // The pass that marks.
  double before_ = kNaN, first_p_ = kNaN;
  long pushed_ = 0;
  double deepest_ = 0.0, shallowest_good_ = 0.0;
  std::vector<double> recent_;
};

Refusal loop_edit(Settings &s, std::string_view text, int /*choice*/) {
  // Everything is read into a local value and stored at the end, so a refused text leaves the
  // settings as they were.
  LoopEditSettings::Edit e{};
  // A comma tells the two forms apart: "0.25" gives a velocity alone and leaves percent empty,
  // which later selects the plain test, while "20%,10,0.25" gives percent 20, a 10 s window and
  // velocity 0.25.
  if (text.find(',') == std::string_view::npos) {
    if (auto bad = read_finite(text, e.min_velocity)) return bad;
  } else {
    // The form's alternatives, as a sentence says them.
    std::string form = kForm;
    form.replace(form.find('|'), 1, " or ");
    std::vector<std::string_view> p;
    if (read_parts(text, 3, form, p)) return "\"" + printable(text) + "\" is not " + form;
    const std::string_view percent = p[0];
    if (percent.empty() || percent.back() != '%')
      return "\"" + printable(text) + "\" is not " + form + " (the percent with its %)";
    double v = 0.0;
    if (auto bad = read_finite(percent.substr(0, percent.size() - 1), v)) return bad;
    if (v < 0.0) return std::string(percent) + " is negative";
    e.percent = v;
    if (auto bad = read_finite(p[1], e.window)) return bad;
    // Written as a negation so that anything not above zero is refused, zero included.
    if (!(e.window > 0.0))
      return "window " + std::string(p[1]) + " is not a positive time in seconds";
    if (auto bad = read_finite(p[2], e.min_velocity)) return bad;
  }
  if (e.min_velocity < 0.0) return std::string("the minimum velocity is negative");
  s.get<LoopEditSettings>().edit = e;
  return std::nullopt;
}

Refusal surface_soak(Settings &s, std::string_view text, int /*choice*/) {
  std::vector<std::string_view> p;
  if (auto bad = read_parts(text, 2, std::string(kSoakForm) + " (dbar)", p)) return bad;
  LoopEditSettings::Soak soak{};
  if (auto bad = read_finite(p[0], soak.min_depth)) return bad;
  if (auto bad = read_finite(p[1], soak.max_depth)) return bad;
  // Equal depths are accepted.
  if (soak.min_depth > soak.max_depth)
    return "the minimum depth " + std::string(p[0]) + " is greater than the maximum " +
           std::string(p[1]);
  s.get<LoopEditSettings>().surface_soak = soak;
  return std::nullopt;
}

Refusal deck_pressure(Settings &s, std::string_view text, int /*choice*/) {
  return read_switch(text, s.get<LoopEditSettings>().deck_pressure);
}

// The dependencies form a chain: deck pressure needs a soak, and a soak needs the edit. Deck
// pressure alone is therefore answered by asking for the soak first.
std::optional<OptionError> check(const Settings &s) {
  const auto &e = s.get<LoopEditSettings>();
  if (e.surface_soak && !e.edit)
    return OptionError{"surface-soak", "is Loop Edit's: it needs " + spelt(s.face, kOption)};
  if (e.deck_pressure && !e.surface_soak)
    return OptionError{"deck-pressure", "moves the surface soak's depths: it needs " +
                                            spelt(s.face, "surface-soak")};
  return std::nullopt;
}

}  // namespace

const StepDeclaration &loop_edit_step() {
  static const StepDeclaration step{
      "Loop Edit",
      "loopedit",
      "the vendor's Loop Edit: the scans where the instrument went slower than MIN_VELOCITY "
      "(m/s), or slower than PERCENT of the mean speed over WINDOW seconds, or back over water "
      "it had measured (the ship's roll), get the bad value in the flag column, which is added "
      "when the cast has none; no data value changes; with a surface soak, the scans before the "
      "downcast starts (one scan before the shallowest between the soak's two depths) too; "
      "scans flagged already stay flagged and are not tested; needs the sample interval",
      "loop_edit",
      place::loop_edit,
      {{kOption,
        kForm,
        "the vendor's Loop Edit: flag the scans slower than MIN_VELOCITY (m/s), or than PERCENT of "
        "the mean speed over WINDOW seconds, or going back",
        Kind::parts,
        kCasts,
        {},
        loop_edit},
       {"surface-soak",
        kSoakForm,
        "Loop Edit: flag the surface soak, which ends at the shallowest scan between MIN and MAX "
        "dbar",
        Kind::parts,
        kCasts,
        {},
        surface_soak},
       {"deck-pressure",
        "",
        "Loop Edit: the soak's depths are below the first scan's pressure",
        Kind::flag,
        kCasts,
        {},
        deck_pressure}},
      true,
      false,
      [](const Settings &s) { return s.get<LoopEditSettings>().edit.has_value(); },
      [](const Settings &s, Pipeline &chain) {
        chain.add(place::loop_edit, std::make_unique<LoopEditStage>(s));
      },
      check};
  return step;
}

}  // namespace seawater::cast
