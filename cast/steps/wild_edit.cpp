#include "wild_edit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "numbers.hpp"
#include "scan_steps.hpp"
#include "step_text.hpp"
#include "text.hpp"

namespace seawater::cast {

namespace {

constexpr const char *kForm = "NSTD1,NSTD2,NPOINTS[,MINDELTA]";

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The mean and sample standard deviation (n - 1) of the numbers among x;
// false for fewer than two.
bool moments(const std::vector<double> &x, double &mean, double &sd) {
  std::size_t n = 0;
  double sum = 0.0;
  for (const double v : x)
    if (!std::isnan(v)) {
      sum += v;
      ++n;
    }
  if (n < 2) return false;
  mean = sum / static_cast<double>(n);
  double squares = 0.0;
  for (const double v : x)
    if (!std::isnan(v)) squares += (v - mean) * (v - mean);
  sd = std::sqrt(squares / static_cast<double>(n - 1));
  return true;
}

class WildEditStage final : public Stage {
 public:
  explicit WildEditStage(const WildEditSettings::Given &w)
      : w_(w), npoint_(static_cast<std::size_t>(w.npoint)) {}

  void configure(Context &ctx) override {
    const Schema &schema = ctx.schema;
    const std::size_t inputs = ctx.header.columns.size();
    flag_ = schema.find(Role::flag);
    exclude_ = !ctx.settings.get<FlagSettings>().include_flagged;
    const std::vector<std::string> &named = ctx.settings.get<WildEditSettings>().columns;
    if (named.empty()) {
      for (std::size_t i = 0; i < inputs; ++i)
        if (i != flag_) columns_.push_back(i);
    } else {
      for (const std::string &name : named) {
        const std::size_t c = schema.find(name);
        if (c == flag_ && c != no_column) {
          ctx.fail(Error{0, name, "Wild Edit edits data columns, not the flag"});
          return;
        }
        if (c == no_column || c >= inputs) {
          ctx.fail(Error{0, name, "Wild Edit: no such column; " + column_list(ctx)});
          return;
        }
        if (std::find(columns_.begin(), columns_.end(), c) != columns_.end()) {
          ctx.fail(Error{0, name, "Wild Edit: the column is named twice"});
          return;
        }
        columns_.push_back(c);
      }
    }
    std::string vars;
    for (const std::size_t c : columns_) {
      ctx.schema[c].changed = true;
      vars += (vars.empty() ? "" : " ") + schema[c].name;
    }
    if (flag_ != no_column) {
      // The vendor's Wild Edit writes the flag's name line anew and its span
      // with three digits; the rows keep the input's form.
      ctx.schema[flag_].definition = "flag:   0.000e+00";
      ctx.schema[flag_].span_decimals = 3;
    }
    ctx.add_module(wild_edit_step().module,
                   {"wildedit_pass1_nstd = " + decimal_text(w_.nstd1),
                    "wildedit_pass2_nstd = " + decimal_text(w_.nstd2),
                    "wildedit_pass2_mindelta = " + exponent_text(w_.min_delta),
                    "wildedit_npoint = " + std::to_string(w_.npoint), "wildedit_vars = " + vars,
                    std::string("wildedit_excl_bad_scans = ") + (exclude_ ? "yes" : "no")});
    previous_.assign(columns_.size(), std::vector<double>(npoint_, nan));
  }

  void begin(Context & /*ctx*/) override {
    count_ = 0;
    have_previous_ = false;
  }

  bool arrive(Scan &scan, Context &ctx) override {
    const auto text = std::find_if(columns_.begin(), columns_.end(),
                                   [&](std::size_t c) { return scan.cell[c] == Cell::text; });
    if (text == columns_.end()) return true;
    ctx.fail(not_a_number(scan, *text, ctx, "Wild Edit"));
    return false;
  }

  bool process(Scan &scan, const Window &ahead, Context & /*ctx*/) override {
    // The first scan of a block edits the block: the scans of the block
    // are in its window.
    if (count_++ % npoint_ != 0) return true;
    block_.assign(1, &scan);
    for (std::size_t j = 1; j <= ahead.size(); ++j) block_.push_back(&ahead[j]);
    if (block_.size() == npoint_) {
      // A whole block: its own statistics, kept for a block left over at
      // the end.
      for (std::size_t k = 0; k < columns_.size(); ++k) {
        for (std::size_t i = 0; i < npoint_; ++i) previous_[k][i] = usable(*block_[i], columns_[k]);
        edit(k, previous_[k]);
      }
      have_previous_ = true;
      return true;
    }
    // The scans left over: the statistics of the last npoint scans of the
    // file, as the input has them. After an error, the cast ends before
    // the scan that failed.
    const std::size_t r = block_.size();
    const std::size_t before = have_previous_ ? npoint_ - r : 0;
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      values_.assign(previous_[k].end() - static_cast<std::ptrdiff_t>(before), previous_[k].end());
      std::transform(block_.begin(), block_.end(), std::back_inserter(values_),
                     [&](const Scan *s) { return usable(*s, columns_[k]); });
      edit(k, values_);
    }
    return true;
  }

  // The rest of a block, for its first scan.
  std::size_t lookahead() const override { return npoint_ - 1; }

 private:
  // The value of column c on a scan if it counts, else NaN.
  double usable(const Scan &s, std::size_t c) const {
    if (exclude_ && flag_ != no_column && std::isnan(s.v[flag_])) return nan;
    return s.v[c];
  }

  // Edits column k of the block's scans by the statistics of `values`.
  void edit(std::size_t k, const std::vector<double> &values) {
    double m1 = 0.0, s1 = 0.0, m2 = 0.0, s2 = 0.0;
    if (!moments(values, m1, s1)) return;
    rest_.clear();
    std::copy_if(values.begin(), values.end(), std::back_inserter(rest_),
                 [&](double x) { return !(std::fabs(x - m1) > w_.nstd1 * s1); });
    if (!moments(rest_, m2, s2)) return;
    const std::size_t c = columns_[k];
    for (Scan *s : block_) {
      const double d = std::fabs(usable(*s, c) - m2);
      if (d > w_.nstd2 * s2 && d > w_.min_delta) s->v[c] = nan;
    }
  }

  WildEditSettings::Given w_;
  std::size_t npoint_;
  bool exclude_ = true;
  std::size_t flag_ = no_column;
  std::vector<std::size_t> columns_;
  std::size_t count_ = 0;      // scans of the pass so far
  std::vector<Scan *> block_;  // the block being edited
  // The input's usable values of the last whole block (NaN where not), a
  // vector a column.
  std::vector<std::vector<double>> previous_;
  bool have_previous_ = false;
  std::vector<double> values_, rest_;
};

// A finite number above 0 (`zero` false) or of at least 0 (`zero` true).
Refusal sign_checked(std::string_view text, bool zero, const char *what, double &value) {
  if (auto bad = read_number(text, value)) return std::string(what) + ": " + *bad;
  if (!std::isfinite(value) || value < 0.0 || (!zero && value == 0.0))
    return std::string(what) + " " + std::string(trim(text)) + " is not a finite number " +
           (zero ? "of at least 0" : "above 0");
  return std::nullopt;
}

Refusal wild_edit(Settings &s, std::string_view text, int /*choice*/) {
  const std::vector<std::string_view> p = split_parts(text);
  if (p.size() != 3 && p.size() != 4)
    return "\"" + printable(text) + "\" is not " + kForm + " (as 2,20,100)";
  WildEditSettings::Given w;
  if (auto bad = sign_checked(p[0], false, "NSTD1", w.nstd1)) return bad;
  if (auto bad = sign_checked(p[1], false, "NSTD2", w.nstd2)) return bad;
  // A sample standard deviation needs two values; a block is held in memory.
  if (auto bad = read_integer(p[2], 2, 1000000, w.npoint)) return "NPOINTS: " + *bad;
  if (p.size() == 4)
    if (auto bad = sign_checked(p[3], true, "MINDELTA", w.min_delta)) return bad;
  s.get<WildEditSettings>().given = w;
  return std::nullopt;
}

Refusal wild_edit_columns(Settings &s, std::string_view text, int /*choice*/) {
  for (const std::string_view name : split_parts(text)) {
    if (name.empty()) return "\"" + printable(text) + "\" has an empty column name";
    s.get<WildEditSettings>().columns.emplace_back(name);
  }
  return std::nullopt;
}

std::optional<OptionError> check(const Settings &s) {
  const auto &w = s.get<WildEditSettings>();
  if (!w.columns.empty() && !w.given)
    return OptionError{"wild-edit-columns",
                       "needs " + spelt(s.face, "wild-edit") + ", the step that edits them"};
  return std::nullopt;
}

}  // namespace

const StepDeclaration &wild_edit_step() {
  static const StepDeclaration step{
      "Wild Edit",
      "wildedit",
      "the vendor's Wild Edit: spikes become the bad value; in blocks of NPOINTS scans from the "
      "first (the scans left over at the end judged by the last NPOINTS scans), each column on "
      "its own: the values more than NSTD1 standard deviations from the block's mean are set "
      "aside, and a value more than NSTD2 standard deviations of the rest and more than "
      "MINDELTA (the column's unit) from their mean becomes the bad value; bad values are not "
      "counted, nor (unless flagged scans are included) the scans flagged bad, which are not "
      "edited either",
      "wild_edit",
      place::wild_edit,
      {{"wild-edit",
        kForm,
        "Wild Edit: in blocks of NPOINTS scans, a value more than NSTD2 standard deviations "
        "(of the values within NSTD1 of the block's mean) and more than MINDELTA (default 0) "
        "from their mean becomes the bad value",
        Kind::parts,
        kCasts,
        {},
        wild_edit},
       {"wild-edit-columns",
        "A,B,...",
        "the columns Wild Edit edits (default: every column but the flag)",
        Kind::repeated,
        kCasts,
        {},
        wild_edit_columns}},
      true,
      false,
      [](const Settings &s) { return s.get<WildEditSettings>().given.has_value(); },
      [](const Settings &s, Pipeline &chain) {
        chain.add(place::wild_edit,
                  std::make_unique<WildEditStage>(*s.get<WildEditSettings>().given));
      },
      check};
  return step;
}

}  // namespace seawater::cast
