/*
 * Turns the file's pressure, temperature, conductivity or salinity, and latitude into extra
 * internal columns, so that later stages can compute without regard to the units the file used.
 * Configuring finds the columns, records their roles and keeps the indices of the internal columns
 * in ctx.facts. Processing then fills those columns scan by scan and leaves the raw values as they
 * were. It goes by the stored indices, so configuring has to succeed first.
 */
#include "inputs.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "derived.hpp"
#include "numbers.hpp"
#include "read/csv.hpp"

namespace seawater::cast {

namespace {

// Finds the inputs, requires their fields to be numbers, and puts them in
// the formulas' units; a latitude outside [-90, 90] stops the run.
class UnitsStage final : public Stage {
 public:
  void configure(Context &ctx) override;
  bool process(Scan &scan, const Window &ahead, Context &ctx) override;
  void reads(std::vector<bool> &columns) const override {
    const Inputs &in = c_->inputs;
    for (const std::size_t i :
         {in.pressure, in.temperature, in.conductivity, in.salinity, in.latitude})
      if (i < columns.size()) columns[i] = true;
  }

 private:
  // Points at the object held in ctx.facts. It is null until configure runs, so reads and process
  // must come after that.
  InputColumns *c_ = nullptr;
};

void UnitsStage::configure(Context &ctx) {
  c_ = &ctx.facts.get<InputColumns>();
  *c_ = InputColumns{};
  Inputs &in = c_->inputs;
  // A run that derives nothing bins and splits by pressure alone.
  if (auto e = find_inputs(ctx.header, ctx.settings, in, !derive_of(ctx.settings))) {
    // An error with no line of its own is reported at the header's line.
    if (e->line == 0) e->line = ctx.header.line;
    ctx.fail(std::move(*e));
    return;
  }
  if (ctx.settings.get<CsvReadSettings>().units_given && ctx.header.traits.short_names)
    ctx.notes.push_back(spelt(ctx.settings.face, "conductivity-unit") + " and " +
                        spelt(ctx.settings.face, "temperature-scale") +
                        " are for CSV: the .cnv header gives the units");
  // Conductivity is preferred when both are present; salinity is used only without it.
  const std::size_t x = in.has_conductivity() ? in.conductivity : in.salinity;
  // Without a temperature and a conductivity or salinity (a run that
  // derives nothing), neither is converted.
  const bool water = in.temperature != no_column && x != no_column;
  std::vector<std::size_t> required{in.pressure};
  if (water) required.insert(required.end(), {in.temperature, x});
  if (in.latitude != no_column) required.push_back(in.latitude);
  ctx.source->require(required);
  ctx.schema[in.pressure].role = Role::pressure;
  if (water) {
    ctx.schema[in.temperature].role = Role::temperature;
    ctx.schema[x].role = in.has_conductivity() ? Role::conductivity : Role::salinity;
  }
  if (in.latitude != no_column) ctx.schema[in.latitude].role = Role::latitude;
  // The roles must be set by now, because each standard name is looked up from its column's role.
  for (const std::size_t i : required)
    ctx.schema[i].standard_name = standard_name(ctx.schema[i].role);
  for (std::size_t i = 0; i < ctx.header.columns.size(); ++i)
    ctx.schema[i].cf_unit = input_cf_unit(ctx.header, in, i);
  c_->P = ctx.schema.add_internal("P dbar");
  // T and X are added together or not at all, which is why process tests T alone before filling
  // both.
  if (water) {
    c_->T = ctx.schema.add_internal("T68");
    c_->X = ctx.schema.add_internal(in.has_conductivity() ? "C mS/cm" : "S");
  }
  if (in.latitude != no_column) c_->lat = ctx.schema.add_internal("latitude");
}

bool UnitsStage::process(Scan &scan, const Window & /*ahead*/, Context &ctx) {
  const Inputs &in = c_->inputs;
  double *v = scan.v.data();
  if (in.latitude != no_column) {
    const double lat = v[in.latitude];
    // A NaN latitude is let through as a missing value and copied on as NaN; only a number out of
    // range stops the run, with the scan's own line in the error.
    if (!std::isnan(lat) && !valid_latitude(lat)) {
      std::string text;
      append_number(text, lat, 0);
      ctx.fail(Error{scan.line, "latitude", "latitude " + text + " is outside [-90, 90]"});
      return false;
    }
    v[c_->lat] = lat;
  }
  v[c_->P] = in.units.pressure_dbar(v[in.pressure]);
  // Salinity is copied unchanged; only conductivity goes through a unit conversion.
  if (c_->T != no_column) {
    v[c_->T] = in.units.temperature_68(v[in.temperature]);
    v[c_->X] =
        in.has_conductivity() ? in.units.conductivity_mS_cm(v[in.conductivity]) : v[in.salinity];
  }
  return true;
}

}  // namespace

const StepDeclaration &inputs_step() {
  static const StepDeclaration step{
      "the inputs",
      nullptr,
      "the formulas' inputs found among the columns (pressure, temperature, conductivity or "
      "salinity, latitude) and put in their units: sea pressure in dbar, temperature in degC "
      "on IPTS-68, conductivity in mS/cm",
      nullptr,
      place::inputs,
      {},
      false,
      false,
      nullptr,
      [](const Settings &, Pipeline &chain) {
        chain.add(place::inputs, std::make_unique<UnitsStage>());
      }};
  return step;
}

}  // namespace seawater::cast
