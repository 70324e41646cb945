#include "window_filter.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "numbers.hpp"
#include "scan_steps.hpp"
#include "step_text.hpp"
#include "text.hpp"

namespace seawater::cast {

namespace {

namespace cast = seawater::cast;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double pi = 3.141592653589793;
constexpr double ln2 = 0.6931471805599453;

using Window = WindowFilterSettings::Kind;
using Asked = WindowFilterSettings::Filter;

constexpr const char *kForm = "COLUMN=KIND,LENGTH[,HALFWIDTH,OFFSET]";

// The kinds of window, by the names the vendor gives them.
constexpr std::pair<const char *, Window> kKinds[] = {{"boxcar", Window::boxcar},
                                                      {"cosine", Window::cosine},
                                                      {"triangle", Window::triangle},
                                                      {"gaussian", Window::gaussian},
                                                      {"median", Window::median}};

const char *kind_name(Window kind) {
  const auto *k = std::find_if(std::begin(kKinds), std::end(kKinds),
                               [&](const auto &e) { return e.second == kind; });
  return k->first;
}

// The sample interval in seconds from "seconds: 0.25"; NaN when the header
// gives none (or gives it in other units).
double seconds_of(const std::string &interval) {
  const std::string t = lower_trimmed(interval);
  constexpr std::string_view key = "seconds:";
  double dt = nan;
  if (!starts_with(t, key) || parse_number(std::string_view(t).substr(key.size()), dt)) return nan;
  return dt > 0.0 && std::isfinite(dt) ? dt : nan;
}

// One filtered column.
struct Filtered {
  std::size_t column = no_column;
  Window kind = Window::boxcar;
  std::size_t h = 0;  // scans either side
  // The weights oldest scan first (w[j] for x[n - h + j], k = h - j), and
  // divided by their sum, for a window whose every value is valid.
  std::vector<double> w, normalised;
  std::string action;  // the header line's value
};

class WindowFilterStage final : public Stage {
 public:
  explicit WindowFilterStage(std::vector<Asked> asked) : asked_(std::move(asked)) {}

  void configure(Context &ctx) override {
    const std::size_t inputs = ctx.header.columns.size();
    flag_ = ctx.schema.find(Role::flag);
    exclude_ = !ctx.settings.get<FlagSettings>().include_flagged;
    const double dt = seconds_of(ctx.header.interval);
    for (const Asked &a : asked_) {
      Filtered f;
      f.column = ctx.schema.find(a.column);
      f.kind = a.kind;
      if (f.column == flag_ && f.column != no_column) {
        ctx.fail(Error{0, a.column, "Window Filter filters data columns, not the flag"});
        return;
      }
      if (f.column == no_column || f.column >= inputs) {
        ctx.fail(Error{0, a.column, "Window Filter: no such column; " + column_list(ctx)});
        return;
      }
      long length = a.length;
      if (length % 2 == 0) {
        ++length;
        ctx.notes.push_back("Window Filter: " + a.column + ": the length " +
                            std::to_string(a.length) + " is even; it is raised to " +
                            std::to_string(length) + ", as the vendor's Window Filter does");
      }
      f.h = static_cast<std::size_t>(length - 1) / 2;
      f.action = std::string(kind_name(a.kind)) + ", " + std::to_string(length);
      if (a.kind == Window::gaussian) {
        if (std::isnan(dt)) {
          ctx.fail(Error{0, a.column,
                         "Window Filter: a gaussian window needs the sample interval in seconds, "
                         "and the header has " +
                             (ctx.header.interval.empty()
                                  ? std::string("no \"# interval = seconds: ...\" line")
                                  : "the interval \"" + printable(ctx.header.interval) + "\"")});
          return;
        }
        f.action += ", ";
        append_number(f.action, a.half_width, 0);
        f.action += ", ";
        append_number(f.action, a.offset, 0);
      }
      if (!weights(f, a, dt)) {
        ctx.fail(Error{0, a.column,
                       "Window Filter: every weight of the gaussian window is 0 (its offset is "
                       "far outside the window)"});
        return;
      }
      ctx.schema[f.column].changed = true;
      filtered_.push_back(std::move(f));
    }
    std::sort(filtered_.begin(), filtered_.end(),
              [](const Filtered &x, const Filtered &y) { return x.column < y.column; });
    std::vector<std::string> lines{std::string("wfilter_excl_bad_scans = ") +
                                   (exclude_ ? "yes" : "no")};
    for (const Filtered &f : filtered_) {
      lines.push_back("wfilter_action " + ctx.schema[f.column].name + " = " + f.action);
      H_ = std::max(H_, f.h);
    }
    ctx.add_module(window_filter_step().module, lines);
    if (flag_ != no_column) {
      // The vendor's Window Filter writes the flag %.4e in 12 characters.
      ColumnInfo &flag = ctx.schema[flag_];
      flag.print = Print::exponent;
      flag.decimals = 4;
      flag.width = 12;
      flag.span_decimals = -1;
    }
    R_ = 2 * H_ + 1;
    ring_.assign(filtered_.size(), std::vector<double>(2 * R_, nan));
  }

  void begin(Context & /*ctx*/) override { count_ = processed_ = 0; }

  // Each scan's valid values go into the ring as it reaches the stage.
  bool arrive(Scan &scan, Context &ctx) override {
    const bool flagged = exclude_ && flag_ != no_column && std::isnan(scan.v[flag_]);
    const std::size_t at = count_ % R_;
    for (std::size_t k = 0; k < filtered_.size(); ++k) {
      const std::size_t c = filtered_[k].column;
      if (scan.cell[c] == Cell::text) {
        ctx.fail(not_a_number(scan, c, ctx, "Window Filter"));
        return false;
      }
      ring_[k][at] = ring_[k][at + R_] = flagged ? nan : scan.v[c];
    }
    ++count_;
    return true;
  }

  // Scan m, with the scans its windows reach ahead (fewer at the end of
  // the cast, or after an error: the cast ends before the scan that failed).
  bool process(Scan &scan, const cast::Window &ahead, Context &ctx) override {
    // Without a look-ahead, no scan arrives before it is the current one.
    if (H_ == 0 && !arrive(scan, ctx)) return false;
    const std::size_t m = processed_++;
    filter(scan, m, m + 1 + ahead.size());
    return true;
  }

  std::size_t lookahead() const override { return H_; }

 private:
  static bool weights(Filtered &f, const Asked &a, double dt) {
    const std::size_t L = 2 * f.h + 1;
    const auto n1 = static_cast<double>(L + 1);
    for (std::size_t j = 0; j < L; ++j) {
      const double k = static_cast<double>(f.h) - static_cast<double>(j);
      double w = 1.0;
      if (f.kind == Window::cosine) w = std::cos(k * pi / n1);
      if (f.kind == Window::triangle) w = 1.0 - std::fabs(2.0 * k) / n1;
      if (f.kind == Window::gaussian) {
        const double d = k - a.offset / dt;
        const double b = 2.0 * dt / a.half_width;
        // At the centre 1, even for a half width so small that b*b is inf.
        w = d == 0.0 ? 1.0 : std::exp(-(d * d) * ln2 * (b * b));
      }
      f.w.push_back(w);
    }
    const double sum = std::accumulate(f.w.begin(), f.w.end(), 0.0);
    if (!(sum > 0.0)) return false;
    for (const double w : f.w) f.normalised.push_back(w / sum);
    return true;
  }

  // Filters scan m (of n scans read so far, or of the whole cast at the
  // end) in each column whose window lies within those.
  void filter(Scan &scan, std::size_t m, std::size_t n) {
    for (std::size_t k = 0; k < filtered_.size(); ++k) {
      const Filtered &f = filtered_[k];
      if (m < f.h || m + f.h >= n) continue;
      const double *x = ring_[k].data() + (m - f.h) % R_;
      const double y = f.kind == Window::median ? median(x, 2 * f.h + 1) : weighted(f, x);
      if (!std::isnan(y)) scan.v[f.column] = y;
    }
  }

  static double weighted(const Filtered &f, const double *x) {
    const std::size_t L = f.w.size();
    double y = 0.0;
    std::size_t j = 0;
    for (; j < L && !std::isnan(x[j]); ++j) y += f.normalised[j] * x[j];
    if (j == L) return y;
    // Some are not valid: the weights of those that are.
    double sum = 0.0;
    for (j = 0; j < L; ++j)
      if (!std::isnan(x[j])) sum += f.w[j];
    if (!(sum > 0.0)) return nan;
    y = 0.0;
    for (j = 0; j < L; ++j)
      if (!std::isnan(x[j])) y += f.w[j] / sum * x[j];
    return y;
  }

  double median(const double *x, std::size_t L) {
    values_.clear();
    for (std::size_t j = 0; j < L; ++j)
      if (!std::isnan(x[j])) values_.push_back(x[j]);
    const std::size_t n = values_.size();
    if (n == 0) return nan;
    const auto mid = values_.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(values_.begin(), mid, values_.end());
    if (n % 2 == 1) return *mid;
    const double below = *std::max_element(values_.begin(), mid);
    return (below + *mid) / 2.0;
  }

  std::vector<Asked> asked_;
  std::vector<Filtered> filtered_;
  bool exclude_ = true;
  std::size_t flag_ = no_column;
  std::size_t H_ = 0, R_ = 1;  // the widest half window; the ring's length
  // The input's valid values of the last R scans a column, each twice
  // (at i % R and i % R + R) so that a window is contiguous.
  std::vector<std::vector<double>> ring_;
  std::size_t count_ = 0;      // scans arrived in the pass
  std::size_t processed_ = 0;  // and filtered
  std::vector<double> values_;
};

Refusal window_filter(Settings &s, std::string_view text, int /*choice*/) {
  const std::size_t eq = text.rfind('=');
  if (eq == std::string_view::npos || trim(text.substr(0, eq)).empty())
    return "\"" + printable(text) + "\" is not " + kForm +
           " (as c0S/m=boxcar,5 or c0S/m=gaussian,5,1,0.25)";
  Asked f;
  f.column = trim(text.substr(0, eq));
  const std::vector<std::string_view> p = split_parts(text.substr(eq + 1));
  const std::string kind = lower(p[0]);
  const auto *k = std::find_if(std::begin(kKinds), std::end(kKinds),
                               [&](const auto &e) { return kind == e.first; });
  if (k == std::end(kKinds)) {
    std::string names;
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
      names += std::string(i == 0                       ? ""
                           : i + 1 == std::size(kKinds) ? " or "
                                                        : ", ") +
               kKinds[i].first;
    return f.column + ": \"" + printable(p[0]) + "\" is not " + names;
  }
  f.kind = k->second;
  const bool gaussian = f.kind == Window::gaussian;
  if (gaussian && p.size() != 4)
    return f.column + ": a gaussian window takes its length, half width and offset (seconds), as " +
           f.column + "=gaussian,5,1,0.25";
  if (!gaussian && p.size() != 2)
    return f.column + ": a " + kind + " window takes its length alone, as " + f.column + "=" +
           kind + ",5";
  // The window is held in memory, as many scans ahead as behind.
  if (auto bad = read_integer(p[1], 1, 100001, f.length)) return f.column + ": length " + *bad;
  if (gaussian) {
    if (auto bad = read_number(p[2], f.half_width)) return f.column + ": half width: " + *bad;
    if (!std::isfinite(f.half_width) || f.half_width <= 0.0)
      return f.column + ": half width " + std::string(p[2]) + " is not a finite number above 0";
    if (auto bad = read_number(p[3], f.offset)) return f.column + ": offset: " + *bad;
    if (!std::isfinite(f.offset))
      return f.column + ": offset " + std::string(p[3]) + " is not finite";
  }
  std::vector<Asked> &given = s.get<WindowFilterSettings>().filters;
  if (std::any_of(given.begin(), given.end(), [&](const Asked &g) { return g.column == f.column; }))
    return f.column + " is given twice";
  given.push_back(std::move(f));
  return std::nullopt;
}

}  // namespace

const StepDeclaration &window_filter_step() {
  static const StepDeclaration step{
      "Window Filter",
      "wfilter",
      "the vendor's Window Filter: each column named smoothed by a window of LENGTH scans (odd; "
      "an even one is raised by one), boxcar, cosine, triangle, median, or gaussian with its "
      "half width (the full width at half maximum) and offset in seconds (a positive offset "
      "delays the data); bad values, and unless flagged scans are included the scans flagged "
      "bad, enter no window and take the window of their valid neighbours; the first and last "
      "(LENGTH - 1)/2 scans are copied",
      "window_filter",
      place::window_filter,
      {{"window-filter",
        kForm,
        "Window Filter: a window of LENGTH scans (odd; an even one is raised by one) over the "
        "column: boxcar, cosine, triangle, median, or gaussian with its half width and offset in "
        "seconds; repeatable",
        Kind::repeated,
        kCasts,
        {},
        window_filter}},
      true,
      false,
      [](const Settings &s) { return !s.get<WindowFilterSettings>().filters.empty(); },
      [](const Settings &s, Pipeline &chain) {
        chain.add(place::window_filter,
                  std::make_unique<WindowFilterStage>(s.get<WindowFilterSettings>().filters));
      }};
  return step;
}

}  // namespace seawater::cast
