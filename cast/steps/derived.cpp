#include "derived.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "cast_quantities.hpp"
#include "catalog.hpp"
#include "formulas.hpp"
#include "numbers.hpp"
#include "text.hpp"

namespace seawater::cast {

Sample Samples::operator()(double P, double T68, double conductivity_or_salinity, double latitude) {
  if (!cached_ || !(latitude == latitude_)) {
    gravity_ = surface_gravity(latitude);
    latitude_ = latitude;
    cached_ = true;
  }
  Sample s{conductivity_or_salinity, T68, P, gravity_, reference_pressure_, 0.0};
  if (conductivity_) s.S = catalog::salinity_of_sample(conductivity_or_salinity, s.T, s.P);
  s.theta = potentialTemperature(s.S, s.T, s.P, s.Pr);
  return s;
}

// A column of the vendor's Derive: its names for each sensor, the rest of
// its name line, its decimals; and none.
constexpr VendorName vendor(const char *primary, const char *secondary, const char *text,
                            int decimals) {
  return {primary, secondary, text, decimals};
}
constexpr VendorName ours{nullptr, nullptr, nullptr, 0};

// Constant data: the lambdas are only converted to pointers, never called here.
// NOLINTNEXTLINE(cert-err58-cpp)
const std::array<DerivedColumn, 15> derived_columns{{
    {"salinity", nullptr, "1", "1", "practical salinity", "sea_water_practical_salinity",
     "salinity(C, T, P), PSS-78", When::conductivity_input, false,
     [](const Sample &s) { return s.S; }, vendor("sal00", "sal11", "Salinity, Practical [PSU]", 4)},
    {"density", nullptr, "kg/m^3", "kg m-3", "in-situ density", "sea_water_density",
     "density(S, T, P), EOS-80", When::always, false,
     [](const Sample &s) { return seawater::density(s.S, s.T, s.P); },
     vendor("density00", "density11", "Density [density, Kg/m^3 ]", 4)},
    {"sigma", nullptr, "kg/m^3", "kg m-3", "in-situ density less 1000", "",
     "densitySigma(S, T, P): at the sample's own pressure, not sigma-theta", When::always, false,
     [](const Sample &s) { return seawater::densitySigma(s.S, s.T, s.P); }, ours},
    {"specific_volume_anomaly", nullptr, "m^3/kg", "m3 kg-1", "specific volume anomaly", "",
     "volumeAnomaly(S, T, P): against S 35, 0 degC at the same pressure", When::always, false,
     [](const Sample &s) { return seawater::volumeAnomaly(s.S, s.T, s.P); }, ours},
    {"sound_speed", nullptr, "m/s", "m s-1", "speed of sound", "speed_of_sound_in_sea_water",
     "soundVelocity(S, T, P), Chen and Millero", When::always, false,
     [](const Sample &s) { return seawater::soundVelocity(s.S, s.T, s.P); },
     vendor("svCM", "svCM1", "Sound Velocity [Chen-Millero, m/s]", 2)},
    {"freezing_point", nullptr, "degC", "degree_Celsius", "freezing point", "",
     "fusionTemperature(S, P)", When::always, true,
     [](const Sample &s) { return seawater::fusionTemperature(s.S, s.P); }, ours},
    {"specific_heat", nullptr, "J/(kg degC)", "J kg-1 K-1", "specific heat at constant pressure",
     "", "specificHeat(S, T, P)", When::always, false,
     [](const Sample &s) { return seawater::specificHeat(s.S, s.T, s.P); }, ours},
    {"adiabatic_gradient", nullptr, "degC/dbar", "K dbar-1", "adiabatic lapse rate", "",
     "adiabaticTemperatureGradient(S, T, P)", When::always, false,
     [](const Sample &s) { return seawater::adiabaticTemperatureGradient(s.S, s.T, s.P); }, ours},
    {"oxygen_saturation", nullptr, "umol/kg", "umol kg-1", "oxygen saturation concentration", "",
     "saturationO2(S, T)", When::always, false,
     [](const Sample &s) { return seawater::saturationO2(s.S, s.T); }, ours},
    {"depth", nullptr, "m", "m", "depth below the sea surface", "depth", "depth(P, latitude)",
     When::latitude_known, false,
     [](const Sample &s) { return seawater::depth_at_gravity(s.P, s.gravity); },
     vendor("depSM", "depSM", "Depth [salt water, m]", 3)},
    {"potential_temperature", "potential_temperature_", "degC", "degree_Celsius",
     "potential temperature", "sea_water_potential_temperature",
     "potentialTemperature(S, T, P, Pr): one Runge-Kutta step of the adiabatic gradient from P "
     "to Pr",
     When::always, true, [](const Sample &s) { return s.theta; },
     vendor("potemp090C", "potemp190C", "Potential Temperature [ITS-90, deg C]", 4)},
    {"sigma_theta", "sigma_", "kg/m^3", "kg m-3", "potential density less 1000",
     "sea_water_sigma_theta", "potentialDensity(S, T, P, Pr) - 1000: density(S, theta, Pr) - 1000",
     When::always, false,
     [](const Sample &s) { return seawater::density(s.S, s.theta, s.Pr) - 1000.0; },
     vendor("sigma-\xE9"
            "00",
            "sigma-\xE9"
            "11",
            "Density [sigma-theta, Kg/m^3 ]", 4)},
    {"sigma_t", nullptr, "kg/m^3", "kg m-3",
     "density less 1000 at the surface, in-situ temperature", "sea_water_sigma_t",
     "density(S, T, 0) - 1000", When::always, false,
     [](const Sample &s) { return seawater::density(s.S, s.T, 0.0) - 1000.0; },
     vendor("sigma-t00", "sigma-t11", "Density [sigma-t, Kg/m^3 ]", 4)},
    {"geopotential_anomaly", nullptr, "J/kg", "J kg-1", "geopotential anomaly", "",
     "trapezoid integral of specific_volume_anomaly over pressure (Pa) from the first sample",
     When::always, false, nullptr, vendor("gpa", "gpa", "Geopotential Anomaly [J/kg]", 3)},
    {"n2", nullptr, "s^-2", "s-2", "square of the buoyancy frequency",
     "square_of_brunt_vaisala_frequency_in_sea_water",
     "g^2 (rho2 - rho1) / (P2 - P1), P in Pa: the samples before and after, brought "
     "adiabatically to this sample's pressure",
     When::latitude_known, false, nullptr, ours},
}};

Latitude choose_latitude(const Inputs &inputs, std::optional<double> option,
                         const std::optional<HeaderValue> &header) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (inputs.latitude != no_column && option)
    return {
        nan, false, false,
        Error{0, "latitude", "the file has a latitude column and --latitude was given; use one"}};
  if (option) return {*option, true, false, std::nullopt};
  if (inputs.latitude != no_column) return {nan, true, false, std::nullopt};
  if (header) return {header->value, true, true, std::nullopt};
  return {nan, false, false, std::nullopt};
}

Plan::Plan(const Inputs &inputs, bool latitude_known, double reference_pressure)
    : inputs_(inputs), reference_pressure_(reference_pressure) {
  for (const DerivedColumn &c : derived_columns) {
    if (c.when == When::conductivity_input && !inputs.has_conductivity()) continue;
    if (c.when == When::latitude_known && !latitude_known) continue;
    Active a{&c, c.name, c.standard_name};
    if (c.referenced_name != nullptr && reference_pressure != 0.0) {
      // sigma_2000: the name says the reference; CF's names are for the surface.
      a.name = c.referenced_name;
      append_number(a.name, reference_pressure, 0);
      a.standard_name.clear();
    }
    const std::string_view name = c.name;
    if (name == "specific_volume_anomaly") delta_ = columns_.size();
    if (name == "geopotential_anomaly") geopotential_ = columns_.size();
    if (name == "n2") n2_ = columns_.size();
    columns_.push_back(std::move(a));
  }
}

void Plan::derive(const Sample &s, double *out) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const DerivedColumn &c = *columns_[i].column;
    if (c.compute == nullptr) continue;
    const double v = c.compute(s);
    out[i] = c.temperature ? inputs_.temperature_out(v) : v;
  }
}

namespace {

// A derived column in a .cnv: the vendor's short name, name line and
// decimals where the vendor has such a column and its name is free (the
// potential quantities at the surface only; the sensor pair the settings
// choose; "potemp068C" for an IPTS-68 input), else ours.
void vendor_form(const DerivedColumn &d, const Inputs &inputs, const Context &ctx, double Pr,
                 const Latitude &latitude, ColumnInfo &c) {
  if (d.cnv.primary == nullptr || (d.referenced_name != nullptr && Pr != 0.0)) return;
  std::string name = ctx.settings.sensor == 2 ? d.cnv.secondary : d.cnv.primary;
  std::string text = d.cnv.text;
  if (d.temperature && inputs.scale == Scale::ipts68) {
    name.replace(name.size() - 3, 2, "68");
    text.replace(text.find("ITS-90"), 6, "ITS-68");
  }
  if (ctx.schema.find(name) != no_column) return;
  if (std::string_view(d.name) == "depth" && latitude.known && !std::isnan(latitude.value)) {
    char lat[64];
    std::snprintf(lat, sizeof lat, ", lat = %.2f", latitude.value);
    text += lat;
  }
  c.definition = name + ": " + text;
  c.print = Print::fixed;
  c.decimals = d.cnv.decimals;
}

}  // namespace

void DeriveStage::configure(Context &ctx) {
  const Inputs &inputs = in_->inputs;
  const Header &h = ctx.header;
  const Latitude latitude = choose_latitude(inputs, ctx.settings.latitude, h.latitude);
  if (latitude.error) {
    Error e = *latitude.error;
    e.line = h.line;
    ctx.fail(std::move(e));
    return;
  }
  latitude_ = latitude.value;
  if (latitude.from_header) {
    std::string value;
    append_number(value, latitude_, 8);
    ctx.notes.push_back("latitude " + value + " from line " + std::to_string(h.latitude->line) +
                        " of the header: " + printable(h.latitude->text, 200));
  }
  if (!latitude.known)
    ctx.notes.push_back(std::string(h.format == "csv" ? "no latitude column"
                                                      : "no latitude column or header line") +
                        " and no --latitude: depth and n2 left out");
  const double Pr = ctx.settings.reference_pressure;
  out_->plan = std::make_unique<Plan>(inputs, latitude.known, Pr);
  samples_.emplace(inputs.has_conductivity(), Pr);
  for (const Active &a : out_->plan->columns()) {
    ColumnInfo c;
    vendor_form(*a.column, inputs, ctx, Pr, latitude, c);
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
  out_->S = ctx.schema.add_internal("S");
  out_->gravity = ctx.schema.add_internal("gravity");
}

void DeriveStage::push(Scan *scan, Context & /*ctx*/, Next &next) {
  double *v = scan->v.data();
  const InputColumns &c = *in_;
  const double lat = c.lat == no_column ? latitude_ : v[c.lat];
  if (std::isnan(v[c.P]) || std::isnan(v[c.T]) || std::isnan(v[c.X]) ||
      (c.lat != no_column && std::isnan(lat)))
    ++missing_;
  const Sample s = (*samples_)(v[c.P], v[c.T], v[c.X], lat);
  out_->plan->derive(s, v + out_->first);
  v[out_->S] = s.S;
  v[out_->gravity] = s.gravity;
  next(scan);
}

}  // namespace seawater::cast
