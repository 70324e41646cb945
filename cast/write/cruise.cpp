/*
 * Puts several casts into one netCDF file. A CruiseMember takes one cast's rows: the first row
 * makes it plan its columns and offer the plan to join, which may refuse; rows then go to take
 * until end calls done. CruiseLayout merges the plans into one list of shared variables, and
 * finish settles between a grid of profile by bin and rows laid end to end. The methods that
 * describe the file read what finish leaves, so they come after the last join and after each
 * profile's count and centres are filled in.
 */
#include "cruise.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "steps/bins.hpp"

namespace seawater::cast {

namespace {

// netCDF's default fill value of ints: what a stretch of an int variable
// that no cast wrote reads as.
constexpr double kIntFill = -2147483647.0;

// An absent attribute and one with empty text both give "", so in join two variables without units
// agree, while one with and one without do not.
std::string attribute(const CfVariable &v, const char *name) {
  const auto a = std::find_if(v.attributes.begin(), v.attributes.end(),
                              [&](const Attribute &u) { return u.name == name; });
  return a == v.attributes.end() ? std::string() : a->text;
}

}  // namespace

// Bins by pressure or depth have centres that casts can share, so only these ask for the grid;
// finish still falls back to rows if a cast's centres do not suit it.
bool cruise_holds(const Settings &settings) {
  const auto &bins = settings.get<BinSettings>();
  return bins.width > 0.0 && (bins.type == BinType::pressure || bins.type == BinType::depth);
}

CruiseMember::CruiseMember(const Settings &settings, std::string name)
    : settings_(settings), name_(std::move(name)) {}

// The plan is made once, at the first row. errno_ is tested again after it because join may have
// refused, and then columns_ is empty and take must not run.
void CruiseMember::row(const Scan &scan, const Context &ctx) {
  if (errno_ != 0) return;
  if (!planned_) plan(ctx);
  if (errno_ != 0) return;
  ++rows_;
  // text_ runs parallel to columns_; the size test passes over a column this scan has no cell mark
  // for.
  for (std::size_t k = 0; k < columns_.size(); ++k)
    if (columns_[k] < scan.cell.size() && scan.cell[columns_[k]] == Cell::text) ++text_[k];
  take(scan);
}

// A cast without a single row is planned here, so it still joins. An aborted or refused one ends
// without done and without the notes on text fields.
void CruiseMember::end(const Context &ctx) {
  if (ctx.aborted || errno_ != 0) return;
  if (!planned_) plan(ctx);
  if (errno_ != 0) return;
  done();
  for (std::size_t k = 0; k < columns_.size(); ++k)
    if (text_[k] > 0) notes_.push_back(text_fields_note(ctx.schema[columns_[k]].name, text_[k]));
}

void CruiseMember::plan(const Context &ctx) {
  planned_ = true;
  const CastInfo info = cast_info(ctx.header, name_, ctx.clock);
  const CfPlan plan = cf_plan(ctx.schema, written_columns(ctx.schema), ctx.header, info, settings_,
                              "", cruise_holds(settings_));
  // A refusal leaves columns_ and text_ unfilled; errno_ is what makes row and end return early
  // from here on.
  if (auto why = join(ctx, info, plan)) {
    refusal_ = Error{0, "", *why};
    errno_ = EINVAL;
    return;
  }
  notes_.insert(notes_.end(), plan.notes.begin(), plan.notes.end());
  if (!plan.missing.empty()) notes_.push_back(feature_note(plan.missing, true));
  // Variables without a column carry one value for the whole cast, so there is nothing to read for
  // them in a row.
  for (const CfVariable &v : plan.variables)
    if (v.column != no_column) columns_.push_back(v.column);
  text_.assign(columns_.size(), 0);
}

CruiseLayout::CruiseLayout(const Settings &settings, std::vector<std::string> casts)
    : settings_(settings),
      casts_(std::move(casts)),
      held_(cruise_holds(settings)),
      profiles_(casts_.size()),
      used_{"profile_name", "obs", "rowsize"} {}

// Merges cast i's plan into the shared variables, or returns why it cannot. A shared variable
// keeps the attributes of the first cast that brought it; later casts are held to its type, units
// and temperature scale. Nothing merged before a refusal is undone.
std::optional<std::string> CruiseLayout::join(std::size_t i, const CastInfo &info,
                                              const CfPlan &plan) {
  CruiseProfile &p = profiles_[i];
  p.name = info.name;
  p.history = info.history;
  p.instrument = info.instrument;
  p.complete = plan.missing.empty();
  if (along_.empty()) along_ = plan.vertical;
  if (plan.vertical != along_)
    return "its profile runs along " + plan.vertical + ", the cruise's along " + along_ +
           (held_ ? ""
                  : ": one file of casts of scans needs one pressure variable; bin them "
                    "(--bin) or write a file each (--output-dir)");
  for (const CfVariable &v : plan.variables) {
    if (v.column == no_column) {
      if (v.name == "latitude") p.latitude = v.value;
      if (v.name == "longitude") p.longitude = v.value;
      if (v.name == "time") p.time = v.value;
      continue;
    }
    // Taken before the push at the end of the loop, so it is the place in p.vars that the vertical
    // is about to get.
    if (held_ && v.name == plan.vertical) p.centre = p.vars.size();
    // Keyed by the cast's own spelling, though the variable may be written under another name: a
    // later cast with prdM then finds the renamed variable instead of adding a third. The index is
    // vars_.size() before the push, the place the new variable takes.
    auto [it, added] = by_name_.try_emplace(v.name, vars_.size());
    if (added) {
      // Another cast's variable of this name in another case (prDM and
      // prdM) is another variable: CF tells names apart ignoring case.
      CfVariable var = v;
      var.name = free_name(v.name, used_);
      if (var.name != v.name && attribute(v, "original_name").empty())
        var.attributes.push_back({"original_name", v.name, 0.0, false});
      vars_.push_back(std::move(var));
    } else {
      const CfVariable &first = vars_[it->second];
      if (attribute(first, "units") != attribute(v, "units") || first.type != v.type)
        return "its " + v.name + " is in \"" + attribute(v, "units") + "\", the cruise's in \"" +
               attribute(first, "units") + "\": they cannot share a variable";
      // Equal units do not settle this: ITS-90 and IPTS-68 temperatures are both in degrees
      // Celsius, yet their values differ.
      if (attribute(first, "temperature_scale") != attribute(v, "temperature_scale"))
        return "its " + v.name + " is on the " + attribute(v, "temperature_scale") +
               " scale, the cruise's on " + attribute(first, "temperature_scale") +
               ": they cannot share a variable; write a file each (--output-dir)";
    }
    // In plan order with the variables without a column skipped, just as CruiseMember::plan fills
    // columns_, so for one plan entry k of both is the same column.
    p.vars.push_back(it->second);
  }
  return std::nullopt;
}

void CruiseLayout::finish() {
  feature_ = std::all_of(profiles_.begin(), profiles_.end(),
                         [](const CruiseProfile &p) { return p.complete; });
  // Every cast's bins one row a centre, each way: the union of the
  // centres is the coordinate variable.
  binned_ = held_ && std::all_of(profiles_.begin(), profiles_.end(), [](const CruiseProfile &p) {
              return p.centre != no_column && strictly_monotonic(p.centres.data(), p.count);
            });
  centres_.clear();
  if (!binned_) return;
  // The set sorts and drops repeats: casts with centres 1, 2, 3 and 4, 3, 2 give 1, 2, 3, 4.
  // Equality is exact, so centres that differ in the last bit make two bins.
  std::set<double> all;
  for (const CruiseProfile &p : profiles_) all.insert(p.centres.begin(), p.centres.end());
  centres_.assign(all.begin(), all.end());
}

// With centres 1, 2, 3, 4, centre 3 is bin 2. A value not in the union gets the place of the next
// greater one, or centres_.size() beyond the last, so ask only for centres that finish has
// collected.
std::size_t CruiseLayout::bin_of(double centre) const {
  return static_cast<std::size_t>(std::lower_bound(centres_.begin(), centres_.end(), centre) -
                                  centres_.begin());
}

std::string CruiseLayout::profile_coordinates() const {
  // Sorted, as xarray writes them.
  std::set<std::string> names{"profile_name"};
  for (const char *n : {"latitude", "longitude", "time"})
    if (has_profile_value(n)) names.insert(n);
  // In the grid the vertical is the dimension's own coordinate variable and needs no mention;
  // along obs it is a variable like the others and has to be named.
  if (!binned_ && !along_.empty()) names.insert(along_name());
  std::string out;
  for (const std::string &n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

// The vertical may have been renamed in join, so its written name is looked up; along_ itself
// serves when no variable came from it.
std::string CruiseLayout::along_name() const {
  const auto it = by_name_.find(along_);
  return it == by_name_.end() ? along_ : vars_[it->second].name;
}

// One cast with the value is enough for the variable to be written; casts without it get cf_fill
// in profile_values.
bool CruiseLayout::has_profile_value(const std::string &name) const {
  // A cast's column of that name, in any case, is the position.
  if (used_.count(name) > 0) return false;
  return std::any_of(profiles_.begin(), profiles_.end(), [&](const CruiseProfile &p) {
    return name == "latitude"    ? p.latitude.has_value()
           : name == "longitude" ? p.longitude.has_value()
                                 : p.time.has_value();
  });
}

// Works from casts_ and an empty header, so it does not depend on any cast having joined. Starting
// at 1 keeps the dimension from having length 0.
std::size_t CruiseLayout::name_length() const {
  std::size_t n = 1;
  for (const std::string &c : casts_) n = std::max(n, cast_info(Header{}, c, 0).name.size());
  return n;
}

std::vector<double> CruiseLayout::profile_values(const std::string &name) const {
  std::vector<double> out(profiles_.size(), cf_fill);
  for (std::size_t i = 0; i < profiles_.size(); ++i) {
    const CruiseProfile &p = profiles_[i];
    const std::optional<double> &v = name == "latitude"    ? p.latitude
                                     : name == "longitude" ? p.longitude
                                                           : p.time;
    if (v) out[i] = *v;
  }
  return out;
}

// v.fill is tested first, so an integer variable that has it gives NaN too. Other integers give 0
// in the grid and the netCDF default fill in rows.
double CruiseLayout::missing(const CfVariable &v) const {
  if (v.fill) return std::numeric_limits<double>::quiet_NaN();
  if (v.type == CfVariable::Type::integer) return binned_ ? 0.0 : kIntFill;
  return cf_fill;
}

// The dimension the columns run along must stay last: file takes its name with back().
std::vector<CruiseDimension> CruiseLayout::dimensions() const {
  std::vector<CruiseDimension> out{{"profile", profiles_.size(), false},
                                   {"name_strlen", name_length(), false}};
  if (binned_) {
    out.push_back({along_.empty() ? "bin_pressure" : along_name(), centres_.size(), false});
    return out;
  }
  std::size_t rows = 0;
  // cppcheck-suppress useStlAlgorithm
  for (const CruiseProfile &p : profiles_) rows += p.count;
  out.push_back({"obs", rows, true});
  return out;
}

std::vector<CruiseVariable> CruiseLayout::file() const {
  using Kind = CruiseVariable::Kind;
  std::vector<CruiseVariable> out;
  auto profile_variables = [&] {
    CfVariable name;
    name.name = "profile_name";
    name.type = CfVariable::Type::text;
    name.attributes = profile_attributes(name.name, feature_);
    out.push_back({Kind::profile, 0, std::move(name), {"profile", "name_strlen"}, ""});
    for (const char *n : {"latitude", "longitude", "time"}) {
      if (!has_profile_value(n)) continue;
      CfVariable v;
      v.name = n;
      v.fill = true;
      v.attributes = profile_attributes(n, feature_);
      out.push_back({Kind::profile, 0, std::move(v), {"profile"}, ""});
    }
  };
  if (binned_) {
    const std::string dimension = dimensions().back().name;
    const std::string coordinates = profile_coordinates();
    profile_variables();
    for (std::size_t u = 0; u < vars_.size(); ++u) {
      // The axis of the grid has one dimension and holds the union of the centres; every other
      // column has a line of bins for each profile.
      if (vars_[u].name == dimension)
        out.push_back({Kind::centres, u, vars_[u], {dimension}, ""});
      else
        out.push_back({Kind::column, u, vars_[u], {"profile", dimension}, coordinates});
    }
    return out;
  }
  // CF's contiguous ragged array where every cast is a CF profile; else
  // the same layout said in words, each row's coordinate its pressure.
  const std::string coordinates = feature_ ? profile_coordinates() : along_name();
  for (std::size_t u = 0; u < vars_.size(); ++u)
    out.push_back(
        {Kind::column, u, vars_[u], {"obs"}, vars_[u].coordinate ? std::string() : coordinates});
  profile_variables();
  // A profile's rows start at the sum of the sizes before it: with sizes 3, 0, 2 the third profile
  // has rows 3 and 4 of obs. This holds only while rows lie in profile order.
  CfVariable count;
  count.name = "rowSize";
  count.type = CfVariable::Type::integer;
  count.attributes = {{"long_name", "number of rows of each profile", 0.0, false}};
  if (feature_)
    count.attributes.push_back({"sample_dimension", "obs", 0.0, false});
  else
    count.attributes.push_back(
        {"comment", "the rows of each profile in turn along obs, in the order of profile", 0.0,
         false});
  out.push_back({Kind::row_size, 0, std::move(count), {"profile"}, ""});
  return out;
}

std::vector<Attribute> CruiseLayout::globals() const {
  std::vector<Attribute> out{{"Conventions", "CF-1.8", 0.0, false}};
  if (feature_) out.push_back({"featureType", "profile", 0.0, false});
  std::vector<std::string> instruments;
  std::string history;
  for (const CruiseProfile &p : profiles_) {
    if (!p.instrument.empty() &&
        std::find(instruments.begin(), instruments.end(), p.instrument) == instruments.end())
      instruments.push_back(p.instrument);
    for (const std::string &line : p.history) history += p.name + ": " + line + "\n";
  }
  std::string instrument;
  for (const std::string &s : instruments) instrument += (instrument.empty() ? "" : ", ") + s;
  if (!instrument.empty()) out.push_back({"instrument", instrument, 0.0, false});
  // Depends on the width alone, so it is also written when the bins end up as rows along obs.
  if (const double width = settings_.get<BinSettings>().width; width > 0.0)
    out.push_back({"bin_width", "", width, true});
  // This run's own line follows those of the casts, which carry their cast's name in front; the
  // last newline is then dropped.
  history += history_line(settings_, clock_);
  if (!history.empty() && history.back() == '\n') history.pop_back();
  if (!history.empty()) out.push_back({"history", history, 0.0, false});
  return out;
}

}  // namespace seawater::cast
