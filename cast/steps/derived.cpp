/*
 * Turns each scan's pressure, temperature and conductivity (or salinity) into further seawater
 * quantities, written as extra columns of the scan. A constant table describes the columns, a
 * registry lists them with those added later, and Plan keeps the ones that the cast's inputs and
 * the user's choice allow. DeriveStage::configure chooses the latitude, builds the plan and
 * extends the schema; its process fills blocks of scans, for which Samples first works out
 * salinity, gravity and potential temperature, since the formulas read them. AfterBinsStage starts
 * again from the S and gravity columns that DeriveStage stored, so it depends on that stage having
 * been configured and run first. The option readers near the end fill the settings that configure
 * reads.
 */
#include "derived.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <string_view>

#include "cast_quantities.hpp"
#include "catalog.hpp"
#include "formulas.hpp"
#include "numbers.hpp"
#include "text.hpp"
#include "vendor.hpp"

namespace seawater::cast {

namespace {

// Both indices are found at compile time, and the assertion after them stops the build if either
// lies outside the catalogue.
constexpr std::size_t kSalinity = catalog::index_of("salinity");
constexpr std::size_t kTheta = catalog::index_of("potentialTemperature");
static_assert(kSalinity < catalog::functions.size() && kTheta < catalog::functions.size());

// The catalogue's loop of its function I, built for each vector unit, over
// arrays that do not overlap.
template <std::size_t I>
[[gnu::noinline]] void catalogue_baseline(const double *__restrict a, const double *__restrict b,
                                          const double *__restrict c, const double *__restrict d,
                                          double *__restrict out, std::size_t n) {
  batch::run<I, true>(a, b, c, d, out, n);
}
// Same body as the baseline, so a change to one belongs in the other too; noinline keeps each
// build a function of its own that can be chosen at run time.
template <std::size_t I>
[[gnu::noinline]] SEAWATER_AVX2 void catalogue_avx2(const double *__restrict a,
                                                    const double *__restrict b,
                                                    const double *__restrict c,
                                                    const double *__restrict d,
                                                    double *__restrict out, std::size_t n) {
  batch::run<I, true>(a, b, c, d, out, n);
}
// Chooses the build at run time. Pass avx2 as true only on a processor that has those
// instructions, since the other build is the one meant for the rest.
template <std::size_t I>
void catalogue(bool avx2, const double *a, const double *b, const double *c, const double *d,
               double *out, std::size_t n) {
  (avx2 ? catalogue_avx2<I> : catalogue_baseline<I>)(a, b, c, d, out, n);
}

}  // namespace

// Completes a block whose size, T and P the caller has already filled: gravity and Pr for each
// sample, then S, then theta. X holds conductivity or salinity, depending on how the object was
// constructed.
void Samples::operator()(SampleBlock &b, const double *X, const double *latitude, bool avx2) {
  const std::size_t n = b.size;
  for (std::size_t k = 0; k < n; ++k) {
    // Gravity is worked out again only when the latitude differs from the last one, and the cache
    // outlives the block: latitudes 45, 45, 46 cost two calls. A nan latitude equals nothing,
    // itself included, so it can't pick up the gravity of an earlier sample. cached_ covers the
    // first sample, when latitude_ holds no real value yet.
    if (!cached_ || !(latitude[k] == latitude_)) {
      gravity_ = surface_gravity(latitude[k]);
      latitude_ = latitude[k];
      cached_ = true;
    }
    b.gravity[k] = gravity_;
    b.Pr[k] = reference_pressure_;
  }
  // Salinity takes three arguments, hence the null fourth. Without conductivity X already is the
  // salinity and is only copied, so b.S is filled either way.
  if (conductivity_)
    catalogue<kSalinity>(avx2, X, b.T, b.P, nullptr, b.S, n);
  else
    std::copy(X, X + n, b.S);
  // Has to follow the salinity step, because it reads b.S, and the loop above, because it reads
  // b.Pr.
  catalogue<kTheta>(avx2, b.S, b.T, b.P, b.Pr, b.theta, n);
}

namespace {

// A column of the vendor's Derive: its names for each sensor, the rest of
// its name line, its decimals; and none.
constexpr VendorName vendor(const char *primary, const char *secondary, const char *text,
                            int decimals, bool latitude = false) {
  return {primary, secondary, text, decimals, latitude};
}
// The null primary name is what vendor_form tests to leave a column under our own name.
constexpr VendorName ours{nullptr, nullptr, nullptr, 0};

// The rows of each sample, and of none along the cast.
constexpr AlongFormula none{nullptr, 0, nullptr};
constexpr When scan = When::per_scan;
// No need bits at all, so the test in Plan's constructor can't exclude such a column, whatever the
// cast offers.
constexpr unsigned all = 0;

// The geopotential anomaly: the integral of the specific volume anomaly
// over the rows in order.
std::function<double(const Around &)> geopotential() {
  // The running integral is held by shared_ptr, so copies of the returned function continue one
  // and the same sum. Each call of geopotential() starts a fresh integral, so every cast or pass
  // needs its own call.
  auto integral = std::make_shared<GeopotentialIntegral>();
  return [integral](const Around &rows) {
    const Point &p = *rows.at(0);
    // next() carries state from row to row, so the function must be called once a row and in the
    // order of the cast.
    return integral->next(p.delta, p.P);
  };
}
// N^2 from the rows just before and after; none at the first and the last.
std::function<double(const Around &)> n2() {
  // Keeps no state, unlike the integral above: each value depends on three rows only. A null
  // neighbour marks an end of the cast and gives nan, while row 0 is dereferenced untested and
  // must exist.
  return [](const Around &rows) {
    const Point *a = rows.at(-1), *b = rows.at(1);
    return a == nullptr || b == nullptr ? std::numeric_limits<double>::quiet_NaN()
                                        : n2_between(*a, *rows.at(0), *b);
  };
}

// The formulas of the columns of each scan.
double salinity_of(const Sample &s) { return s.S; }
double density_of(const Sample &s) { return seawater::density(s.S, s.T, s.P); }
double sigma_of(const Sample &s) { return seawater::densitySigma(s.S, s.T, s.P); }
double volume_anomaly_of(const Sample &s) { return seawater::volumeAnomaly(s.S, s.T, s.P); }
double sound_speed_of(const Sample &s) { return seawater::soundVelocity(s.S, s.T, s.P); }
double freezing_point_of(const Sample &s) { return seawater::fusionTemperature(s.S, s.P); }
double specific_heat_of(const Sample &s) { return seawater::specificHeat(s.S, s.T, s.P); }
double adiabatic_gradient_of(const Sample &s) {
  return seawater::adiabaticTemperatureGradient(s.S, s.T, s.P);
}
double oxygen_saturation_of(const Sample &s) { return seawater::saturationO2(s.S, s.T); }
// Uses the gravity that Samples worked out, so the latitude enters once a sample and is not needed
// here.
double depth_of(const Sample &s) { return seawater::depth_at_gravity(s.P, s.gravity); }
double potential_temperature_of(const Sample &s) { return s.theta; }
// Density at the potential temperature and the reference pressure Pr, less 1000: 1027.5 kg/m^3
// becomes 27.5. sigma_of above uses the sample's own T and P instead, and sigma_t_of below its own
// T at zero pressure.
double sigma_theta_of(const Sample &s) { return seawater::density(s.S, s.theta, s.Pr) - 1000.0; }
double sigma_t_of(const Sample &s) { return seawater::density(s.S, s.T, 0.0) - 1000.0; }

// The library's columns, in the order they are written. Constant data: the
// functions are only taken as pointers, never called here.
// NOLINTNEXTLINE(cert-err58-cpp)
const DerivedColumn table[] = {
    {"salinity", nullptr, "1", "1", "practical salinity", "sea_water_practical_salinity",
     "salinity(C, T, P), PSS-78", kNeedsConductivity, scan, false, vectorized<salinity_of>(), none,
     vendor("sal00", "sal11", "Salinity, Practical [PSU]", 4)},
    {"density", nullptr, "kg/m^3", "kg m-3", "in-situ density", "sea_water_density",
     "density(S, T, P), EOS-80", all, scan, false, vectorized<density_of>(), none,
     vendor("density00", "density11", "Density [density, Kg/m^3 ]", 4)},
    {"sigma", nullptr, "kg/m^3", "kg m-3", "in-situ density less 1000", "",
     "densitySigma(S, T, P): at the sample's own pressure, not sigma-theta", all, scan, false,
     vectorized<sigma_of>(), none, ours},
    {"specific_volume_anomaly", nullptr, "m^3/kg", "m3 kg-1", "specific volume anomaly", "",
     "volumeAnomaly(S, T, P): against S 35, 0 degC at the same pressure", all, scan, false,
     vectorized<volume_anomaly_of>(), none, ours},
    {"sound_speed", nullptr, "m/s", "m s-1", "speed of sound", "speed_of_sound_in_sea_water",
     "soundVelocity(S, T, P), Chen and Millero", all, scan, false, vectorized<sound_speed_of>(),
     none, vendor("svCM", "svCM1", "Sound Velocity [Chen-Millero, m/s]", 2)},
    {"freezing_point", nullptr, "degC", "degree_Celsius", "freezing point", "",
     "fusionTemperature(S, P)", all, scan, true, vectorized<freezing_point_of>(), none, ours},
    {"specific_heat", nullptr, "J/(kg degC)", "J kg-1 K-1", "specific heat at constant pressure",
     "", "specificHeat(S, T, P)", all, scan, false, vectorized<specific_heat_of>(), none, ours},
    {"adiabatic_gradient", nullptr, "degC/dbar", "K dbar-1", "adiabatic lapse rate", "",
     "adiabaticTemperatureGradient(S, T, P)", all, scan, false, vectorized<adiabatic_gradient_of>(),
     none, ours},
    {"oxygen_saturation", nullptr, "umol/kg", "umol kg-1", "oxygen saturation concentration", "",
     "saturationO2(S, T)", all, scan, false, vectorized<oxygen_saturation_of>(), none, ours},
    {"depth", nullptr, "m", "m", "depth below the sea surface", "depth", "depth(P, latitude)",
     kNeedsLatitude, scan, false, vectorized<depth_of>(), none,
     vendor("depSM", "depSM", "Depth [salt water, m]", 3, true)},
    {"potential_temperature", "potential_temperature_", "degC", "degree_Celsius",
     "potential temperature", "sea_water_potential_temperature",
     "potentialTemperature(S, T, P, Pr): one Runge-Kutta step of the adiabatic gradient from P "
     "to Pr",
     all, scan, true, vectorized<potential_temperature_of>(), none,
     vendor("potemp090C", "potemp190C", "Potential Temperature [ITS-90, deg C]", 4)},
    {"sigma_theta", "sigma_", "kg/m^3", "kg m-3", "potential density less 1000",
     "sea_water_sigma_theta", "potentialDensity(S, T, P, Pr) - 1000: density(S, theta, Pr) - 1000",
     all, scan, false, vectorized<sigma_theta_of>(), none,
     vendor("sigma-\xE9"
            "00",
            "sigma-\xE9"
            "11",
            "Density [sigma-theta, Kg/m^3 ]", 4)},
    {"sigma_t", nullptr, "kg/m^3", "kg m-3",
     "density less 1000 at the surface, in-situ temperature", "sea_water_sigma_t",
     "density(S, T, 0) - 1000", all, scan, false, vectorized<sigma_t_of>(), none,
     vendor("sigma-t00", "sigma-t11", "Density [sigma-t, Kg/m^3 ]", 4)},
    {"geopotential_anomaly",
     nullptr,
     "J/kg",
     "J kg-1",
     "geopotential anomaly",
     "",
     "trapezoid integral of specific_volume_anomaly over pressure (Pa) from the first sample",
     all,
     When::along_cast,
     false,
     nullptr,
     {"specific_volume_anomaly", 0, geopotential},
     vendor("gpa", "gpa", "Geopotential Anomaly [J/kg]", 3)},
    {"n2",
     nullptr,
     "s^-2",
     "s-2",
     "square of the buoyancy frequency",
     "square_of_brunt_vaisala_frequency_in_sea_water",
     "g^2 (rho2 - rho1) / (P2 - P1), P in Pa: the samples before and after, brought "
     "adiabatically to this sample's pressure",
     kNeedsLatitude,
     When::along_cast,
     false,
     nullptr,
     {nullptr, 1, n2},
     ours},
};

// The list is built on the first call, so a caller that runs early, such as add_derived_column,
// still finds the table's rows in it. It holds pointers, not copies, and the table's rows come
// first, in the order they are written.
std::vector<const DerivedColumn *> &registry() {
  static std::vector<const DerivedColumn *> rows = [] {
    std::vector<const DerivedColumn *> out(std::size(table));
    std::transform(std::begin(table), std::end(table), out.begin(),
                   [](const DerivedColumn &c) { return &c; });
    return out;
  }();
  return rows;
}

// What a need says, for help.
const char *need_text(unsigned needs) {
  // Conductivity is tested first, so a column with both needs would show only that one.
  if (needs & kNeedsConductivity) return " (input has conductivity)";
  if (needs & kNeedsLatitude) return " (latitude known)";
  return "";
}

}  // namespace

const std::vector<const DerivedColumn *> &derived_columns() { return registry(); }

// Only the address is kept, so the column must live as long as the registry is in use. Add it
// before a Plan is built: a Plan makes its selection in its constructor and doesn't look again.
void add_derived_column(const DerivedColumn &column) { registry().push_back(&column); }

std::string describe_columns() {
  std::string out;
  for (const DerivedColumn *c : derived_columns()) {
    std::string name = c->name;
    // resize pads a short name with blanks but would cut a longer one. The longest name in the
    // table, specific_volume_anomaly, has 23 characters, which leaves one blank before the unit.
    // The 13 for the unit works the same way.
    name.resize(24, ' ');
    std::string unit = c->unit;
    unit.resize(13, ' ');
    out += "  " + name;
    out += unit;
    out += c->definition;
    out += std::string(need_text(c->needs)) + "\n";
  }
  return out;
}

Latitude choose_latitude(const Inputs &inputs, std::optional<double> option,
                         const std::optional<HeaderValue> &header, Face face) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (inputs.latitude != no_column && option)
    return {nan, false, false,
            Error{0, "latitude",
                  "the file has a latitude column and " + spelt(face, "latitude") +
                      " was given; use one"}};
  if (option) return {*option, true, false, std::nullopt};
  // Known but nan: the value differs from row to row, so readers must take it from the column.
  // Code that wants a single number has to test for nan as well as for known.
  if (inputs.latitude != no_column) return {nan, true, false, std::nullopt};
  if (header) return {header->value, true, true, std::nullopt};
  return {nan, false, false, std::nullopt};
}

// Selects the columns in registry order; the order of the names in `only` has no effect, and a
// null `only` means every column the cast allows. A column whose needs aren't met is left out
// without a message, so a caller that was given names must check them with find().
Plan::Plan(const Inputs &inputs, bool latitude_known, double reference_pressure,
           const std::vector<std::string> *only)
    : inputs_(inputs), reference_pressure_(reference_pressure) {
  // What the cast offers of what the columns may need.
  unsigned offered = 0;
  if (inputs.has_conductivity()) offered |= kNeedsConductivity;
  if (latitude_known) offered |= kNeedsLatitude;
  for (const DerivedColumn *c : derived_columns()) {
    // Nonzero when the column needs something that the cast does not offer; one missing need is
    // enough to leave it out.
    if ((c->needs & ~offered) != 0) continue;
    // Compared with the base name, so a request says potential_temperature even when the column
    // will be written with a reference pressure in its name.
    if (only != nullptr && std::find(only->begin(), only->end(), c->name) == only->end()) continue;
    Active a{c, c->name, c->standard_name};
    if (c->referenced_name != nullptr && reference_pressure != 0.0) {
      // sigma_2000: the name says the reference; CF's names are for the surface.
      a.name = c->referenced_name;
      append_number(a.name, reference_pressure, 0);
      a.standard_name.clear();
    }
    // size() is the index this column is about to get, so both lists must be filled before the
    // push_back. Columns worked out along the cast enter neither list, and the derive methods
    // leave their cells untouched.
    if (c->when == When::per_scan) per_scan_.push_back(columns_.size());
    if (c->when == When::after_bins) after_bins_.push_back(columns_.size());
    columns_.push_back(std::move(a));
  }
}

// Looks for the base name, not the one with the reference pressure appended, and returns the
// position within the plan, not within the schema.
std::size_t Plan::find(std::string_view name) const {
  const auto c = std::find_if(columns_.begin(), columns_.end(),
                              [&](const Active &a) { return name == a.column->name; });
  return c == columns_.end() ? no_column : static_cast<std::size_t>(c - columns_.begin());
}

// One sample at a time. `out` points at the first derived column of a row, and only the cells of
// the chosen list are written. Any `when` other than per_scan selects the columns after the bins.
void Plan::derive(When when, const Sample &s, double *out) const {
  for (const std::size_t i : when == When::per_scan ? per_scan_ : after_bins_) {
    const DerivedColumn &c = *columns_[i].column;
    const double v = c.formula(s);
    // The formulas work on the internal temperature scale, so results that are temperatures are
    // brought back to the input's units; the other columns pass unchanged.
    out[i] = c.temperature ? inputs_.units.temperature_out(v) : v;
  }
}

// Block form of the per-scan columns: rows[k] points at the first derived cell of scan k. Each
// formula fills the contiguous array `out`, whose values are then spread over the rows, because
// the scans have separate storage. b.size must not exceed the capacity.
void Plan::derive(const SampleBlock &b, double *const *rows, bool avx2) const {
  double out[SampleBlock::capacity];
  const std::size_t n = b.size;
  for (const std::size_t i : per_scan_) {
    const DerivedColumn &c = *columns_[i].column;
    c.formula(b, out, avx2);
    if (c.temperature)
      for (std::size_t k = 0; k < n; ++k) out[k] = inputs_.units.temperature_out(out[k]);
    for (std::size_t k = 0; k < n; ++k) rows[k][i] = out[k];
  }
}

// Single-sample counterpart of operator(): it takes salinity, not conductivity, and a gravity
// already known. theta starts as a placeholder and is set once the other fields it depends on are
// in place.
Sample Samples::of(double S, double T68, double P, double gravity) const {
  Sample s{S, T68, P, gravity, reference_pressure_, 0.0};
  s.theta = potentialTemperature(s.S, s.T, s.P, s.Pr);
  return s;
}

namespace {

// A derived column in a .cnv: the vendor's short name, name line and
// decimals where the vendor has such a column and its name is free (the
// potential quantities at the surface only; the sensor pair the settings
// choose; "potemp068C" for an IPTS-68 input), else ours.
void vendor_form(const DerivedColumn &d, const Inputs &inputs, const Context &ctx, double Pr,
                 const Latitude &latitude, ColumnInfo &c) {
  // Leaving early, here or at the name check below, keeps c untouched, so the column is written in
  // our own form.
  if (d.cnv.primary == nullptr || (d.referenced_name != nullptr && Pr != 0.0)) return;
  std::string name = ctx.settings.get<ReadSettings>().sensor == 2 ? d.cnv.secondary : d.cnv.primary;
  std::string text = d.cnv.text;
  if (d.temperature && inputs.units.scale == Scale::ipts68) {
    // Swaps the two digits before the last letter: in "potemp090C", ten characters long, positions
    // 7 and 8 change from 90 to 68. A temperature column with a vendor name must therefore end in
    // 90 and one letter, and its text must contain "ITS-90", or the replace below throws.
    name.replace(name.size() - 3, 2, "68");
    text.replace(text.find("ITS-90"), 6, "ITS-68");
  }
  // Tested after the change of scale, so that the name compared is the one that would really be
  // written.
  if (ctx.schema.find(name) != no_column) return;
  // With a latitude column the value is nan and no single latitude can be quoted. Otherwise 45.5
  // adds ", lat = 45.50".
  if (d.cnv.latitude && latitude.known && !std::isnan(latitude.value)) {
    char lat[64];
    std::snprintf(lat, sizeof lat, ", lat = %.2f", latitude.value);
    text += lat;
  }
  c.definition = name + ": " + text;
  c.print = Print::fixed;
  c.decimals = d.cnv.decimals;
}

// Chooses the latitude, adds the derived columns and works out those of
// each scan, a block at a time: the scan that starts a block and the scans
// after it, which it holds for that; counts the samples with a missing
// input.
class DeriveStage final : public Stage {
 public:
  void configure(Context &ctx) override;
  // The current scan and this many after it make one full block.
  std::size_t lookahead() const override { return SampleBlock::capacity - 1; }
  // Each pass starts clean: a leftover worked_ would make process skip the first scans, and
  // missing_ would count rows twice. Clearing settled makes process compute the columns again, as
  // it only counts while that is set.
  void begin(Context & /*ctx*/) override {
    missing_ = 0, worked_ = 0;
    out_->settled = false;
  }
  bool process(Scan &scan, const Window &ahead, Context &ctx) override;
  // The samples of the last pass with a missing pressure, temperature,
  // conductivity (or salinity) or latitude.
  void notes(const Context &ctx, std::vector<std::string> &out) const override;

 private:
  const InputColumns *in_ = nullptr;
  DerivedColumns *out_ = nullptr;
  std::optional<Samples> samples_;
  SampleBlock block_{};
  long missing_ = 0;
  std::size_t worked_ = 0;  // scans ahead whose columns their block worked out
};

// Settles everything that process relies on. The input columns must already be among the facts. On
// an error it returns before the plan or the schema columns exist.
void DeriveStage::configure(Context &ctx) {
  in_ = &ctx.facts.get<InputColumns>();
  out_ = &ctx.facts.get<DerivedColumns>();
  *out_ = DerivedColumns{};
  const auto &s = ctx.settings.get<DeriveSettings>();
  const Inputs &inputs = in_->inputs;
  const Header &h = ctx.header;
  const Latitude position = choose_latitude(inputs, s.latitude, h.latitude, ctx.settings.face);
  if (position.error) {
    Error e = *position.error;
    // choose_latitude doesn't know the header, so its error gets the header's line here.
    e.line = h.line;
    ctx.fail(std::move(e));
    return;
  }
  // nan here when the latitude comes from a column; process then reads each row's own.
  out_->latitude = position.value;
  if (position.from_header) {
    std::string value;
    append_number(value, position.value, 8);
    ctx.notes.push_back("latitude " + value + " from line " + std::to_string(h.latitude->line) +
                        " of the header: " + printable(h.latitude->text, 200));
  }
  if (!position.known)
    ctx.notes.push_back(std::string(h.traits.header_position ? "no latitude column or header line"
                                                             : "no latitude column") +
                        " and no " + spelt(ctx.settings.face, "latitude") +
                        ": depth and n2 left out");
  const double Pr = s.reference_pressure;
  // A null list asks for every column the cast allows; a given one restricts the plan to those
  // names.
  out_->plan.emplace(inputs, position.known, Pr, s.names ? &*s.names : nullptr);
  // A column named that the cast cannot give is refused, not left out.
  if (s.names)
    for (const std::string &name : *s.names)
      if (out_->plan->find(name) == no_column) {
        // The name is in the registry but its needs were not met. The row is dereferenced without
        // a test for the end, so the names in the settings must have been checked against the
        // registry, as the derive option does.
        const auto &rows = derived_columns();
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const DerivedColumn *c) { return name == c->name; });
        const unsigned needs = (*row)->needs;
        ctx.fail(Error{h.line, name,
                       name + " cannot be derived from this cast: it needs " +
                           (needs & kNeedsConductivity
                                ? "a conductivity"
                                : "a latitude (" + spelt(ctx.settings.face, "latitude") +
                                      ", a column or the header's)")});
        return;
      }
  samples_.emplace(inputs.has_conductivity(), Pr);
  // Plan column i must stand at out_->first + i in the schema, because process and AfterBinsStage
  // hand the plan a pointer to the first cell and it indexes from there. Add nothing else to the
  // schema inside this loop.
  for (const Active &a : out_->plan->columns()) {
    ColumnInfo c;
    vendor_form(*a.column, inputs, ctx, Pr, position, c);
    c.name = a.name;
    c.unit = a.column->unit;
    c.cf_unit = a.column->cf_unit;
    c.long_name = a.column->long_name;
    c.standard_name = a.standard_name;
    c.comment = a.column->definition;
    c.role = Role::derived;
    c.changed = true;
    c.temperature_scale = a.column->temperature;
    const std::size_t i = ctx.schema.add(std::move(c));
    if (out_->first == no_column) out_->first = i;
  }
  // Salinity and gravity travel with each scan as internal columns, so that the stage after the
  // bins can read them without conductivity or latitude.
  out_->S = ctx.schema.add_internal("S");
  out_->gravity = ctx.schema.add_internal("gravity");
}

// The first scan of a block does the work for the whole block, and the calls for the others return
// at once. The scans ahead must therefore already hold their final inputs, as their columns are
// not computed again.
bool DeriveStage::process(Scan &scan, const Window &ahead, Context & /*ctx*/) {
  if (worked_ > 0) {
    --worked_;
    return true;
  }
  constexpr std::size_t capacity = SampleBlock::capacity;
  // The window may be short, as near the end of a cast: with two scans ahead, n is 3 and worked_
  // becomes 2, so the next two calls only count down.
  const std::size_t n = std::min(ahead.size(), capacity - 1) + 1;
  const InputColumns &c = *in_;
  SampleBlock &b = block_;
  double X[capacity], latitudes[capacity];
  double *rows[capacity];
  for (std::size_t k = 0; k < n; ++k) {
    double *v = (k == 0 ? scan : ahead[k]).v.data();
    const double lat = c.lat == no_column ? out_->latitude : v[c.lat];
    // A scan counts once however many of its inputs are missing. A nan latitude counts only when
    // it comes from a column.
    if (std::isnan(v[c.P]) || std::isnan(v[c.T]) || std::isnan(v[c.X]) ||
        (c.lat != no_column && std::isnan(lat)))
      ++missing_;
    b.P[k] = v[c.P];
    b.T[k] = v[c.T];
    X[k] = v[c.X];
    latitudes[k] = lat;
    rows[k] = v + out_->first;
  }
  // Set before the early return below, so that a settled pass doesn't count the missing values of
  // the scans ahead a second time.
  worked_ = n - 1;
  if (out_->settled) return true;
  // Samples reads the size, P and T from the block and fills in S, theta and gravity, so it has to
  // run before the plan's formulas.
  b.size = n;
  (*samples_)(b, X, latitudes);
  out_->plan->derive(b, rows);
  for (std::size_t k = 0; k < n; ++k) {
    // Steps back from the first derived cell to the start of the scan, since S and gravity are
    // indexed over the whole schema.
    double *v = rows[k] - out_->first;
    v[out_->S] = b.S[k];
    v[out_->gravity] = b.gravity[k];
  }
  return true;
}

// Reports the count of the last pass only, as begin clears it, and says nothing when no row lacked
// an input.
void DeriveStage::notes(const Context &ctx, std::vector<std::string> &out) const {
  if (missing_ == 0) return;
  std::string flag = "nan";
  if (const auto &bad = ctx.source->bad_value()) {
    flag.clear();
    append_number(flag, *bad, 0);
    flag += " or nan";
  }
  out.push_back(std::to_string(missing_) + (missing_ == 1 ? " row has" : " rows have") +
                " a missing value (" + flag + "): nan in the derived columns that need it");
}

// The columns of each row after the bins (each bin's, from its means):
// those of each scan when there are none.
class AfterBinsStage final : public Stage {
 public:
  // Dereferences the plan, so DeriveStage::configure must have built it first.
  void configure(Context &ctx) override {
    in_ = &ctx.facts.get<InputColumns>();
    out_ = &ctx.facts.get<DerivedColumns>();
    samples_.emplace(in_->inputs.has_conductivity(), out_->plan->reference_pressure());
  }
  bool process(Scan &scan, const Window & /*ahead*/, Context & /*ctx*/) override {
    double *v = scan.v.data();
    // Takes the S already in the row, which for a bin is the mean of the scans' salinities, rather
    // than working salinity out from a mean conductivity. With no bins the row is a plain scan and
    // the same code serves.
    const Sample s = samples_->of(v[out_->S], v[in_->T], v[in_->P], v[out_->gravity]);
    out_->plan->derive(When::after_bins, s, v + out_->first);
    return true;
  }

 private:
  const InputColumns *in_ = nullptr;
  const DerivedColumns *out_ = nullptr;
  std::optional<Samples> samples_;
};

// Like the other option readers, returns the reason for a refusal, or nothing when the text is
// accepted. The setting is written only after all the checks, so a refused value leaves it as it
// was.
Refusal latitude(Settings &s, std::string_view text, int /*choice*/) {
  double v = 0.0;
  if (auto bad = read_number(text, v)) return bad;
  if (!valid_latitude(v)) return std::string(text) + " is outside [-90, 90]";
  s.get<DeriveSettings>().latitude = v;
  return std::nullopt;
}

Refusal reference_pressure(Settings &s, std::string_view text, int /*choice*/) {
  double v = 0.0;
  if (auto bad = read_number(text, v)) return bad;
  // Refuses nan and the infinities; any finite pressure passes, and one other than 0 renames the
  // potential quantities.
  if (!std::isfinite(v)) return std::string(text) + " is not a finite pressure";
  s.get<DeriveSettings>().reference_pressure = v;
  return std::nullopt;
}

// Alone: every column of ours the cast allows. With names (a,b,...): ours
// and the vendor's, each once.
Refusal derive(Settings &s, std::string_view text, int /*choice*/) {
  auto &d = s.get<DeriveSettings>();
  // Leaves the list of names unset, which configure passes on as "every column the cast allows".
  if (text.empty()) {
    d.asked = true;
    return std::nullopt;
  }
  std::vector<std::string> ours;
  // A reference into the settings: vendor names are appended there as they are read, while ours
  // gather in a local list and are stored at the end.
  auto &vendor = s.get<VendorSettings>().names;
  std::size_t at = 0;
  // The <= lets a trailing comma be seen as an empty name. For "depth," the size is 6: the first
  // turn ends with at = 6, and the second reads "" and refuses it. For "depth" the first turn sets
  // at = 6, past the size of 5, and the loop ends.
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string name(trim(text.substr(at, comma - at)));
    at = comma + 1;
    const auto &rows = derived_columns();
    const bool our = std::any_of(rows.begin(), rows.end(),
                                 [&](const DerivedColumn *c) { return name == c->name; });
    if (!our && !vendor_column(name)) {
      std::vector<std::string_view> names;
      names.reserve(rows.size());
      // cppcheck-suppress useStlAlgorithm
      for (const DerivedColumn *c : rows) names.emplace_back(c->name);
      const std::vector<std::string_view> theirs = vendor_column_names();
      names.insert(names.end(), theirs.begin(), theirs.end());
      return (name.empty() ? std::string("an empty name") : "\"" + name + "\"") +
             " is no column derived: " + or_list(names);
    }
    // A name known to both goes to our list, since ours is the first test.
    auto &list = our ? ours : vendor;
    if (std::find(list.begin(), list.end(), name) != list.end()) return name + " is named twice";
    list.push_back(name);
  }
  // Set even when only the vendor's names were given. The empty list then means "none of ours",
  // unlike an unset one, and asked becomes false to match.
  d.names = std::move(ours);
  d.asked = !d.names->empty();
  return std::nullopt;
}

}  // namespace

// A list of names settles the matter, even for the profile command: one with no names of ours
// turns the step off. Without a list, profile derives by default and other commands only when
// asked.
bool derive_of(const Settings &settings) {
  const auto &d = settings.get<DeriveSettings>();
  if (d.names) return !d.names->empty();
  return settings.command == kProfile || d.asked;
}

const StepDeclaration &derive_step() {
  static const StepDeclaration step{
      "the derived columns",
      nullptr,
      "the columns derived from the inputs, each scan's (or each bin's, averaged)",
      nullptr,
      place::derive,
      {{"latitude",
        "DEG",
        "latitude in degrees for every row (for depth and n2); overrides a .cnv header",
        Kind::number,
        kCasts,
        {},
        latitude},
       {"reference-pressure",
        "P",
        "dbar, for the potential temperature and density (default 0; the columns are then "
        "named potential_temperature_P, sigma_P)",
        Kind::number,
        kCasts,
        {},
        reference_pressure},
       {"derive",
        "NAME,...",
        "add the columns of seawater profile (process and convert derive nothing unless asked); "
        "=NAME,... only those named: ours, or the vendor's short names (sbeox0Mm/Kg, "
        "sbeox1Mm/Kg, sbeox0ML/L, oxsolMm/Kg, oxsatMm/Kg, sva, tsa, dz/dtM, accM, pla, bpos, "
        "sbeox0V, ...), as its Data Conversion computes them on a .hex and its Derive on a .cnv",
        Kind::flag_or_list,
        kCasts | kConvert,
        {},
        derive}},
      false,
      true,
      derive_of,
      [](const Settings &, Pipeline &chain) {
        chain.add(place::derive, std::make_unique<DeriveStage>());
        // The second stage is added only when some registered column is worked out after the bins.
        // The table has none, so this takes a column from add_derived_column. The registry is
        // tested, not the plan, which doesn't exist yet.
        const auto &rows = derived_columns();
        if (std::any_of(rows.begin(), rows.end(),
                        [](const DerivedColumn *c) { return c->when == When::after_bins; }))
          chain.add(place::after_bins, std::make_unique<AfterBinsStage>());
      }};
  return step;
}

}  // namespace seawater::cast
