// Units at the bottom of the cast layer: the temperature scales, the units
// of conductivity and pressure, their spellings (the vendor's, CF's and
// UDUNITS'), and the arithmetic that brings a column to what the formulas
// take: sea pressure in dbar, temperature in degC on IPTS-68, conductivity
// in mS/cm. Readers, steps, writers and the faces all convert here.
#ifndef SEAWATER_CAST_UNITS_HPP
#define SEAWATER_CAST_UNITS_HPP

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace seawater::cast {

enum class Scale { ipts68, its90 };
enum class ConductivityUnit { mS_cm, S_m, uS_cm };

// T68 = 1.00024 T90, the convention of every CTD vendor.
constexpr double its90_to_ipts68 = 1.00024;
// Decibars in a pound per square inch.
constexpr double dbar_per_psi = 0.6894757;

// A unit's spelling: as typed, its value, and whether help and messages
// list it (an alias is not listed).
struct Spelling {
  const char *text;
  int value;
  bool shown;
};

// "ITS-90" or "IPTS-68".
const char *scale_name(Scale s);
// The spellings of a scale: ipts68, its90, and the vendor's IPTS-68, ITS-90.
const std::vector<Spelling> &scale_spellings();
// The spellings of a conductivity unit: mS/cm, S/m, uS/cm, and CF's,
// UDUNITS' and the micro sign's.
const std::vector<Spelling> &conductivity_spellings();
// The value of `text` among the spellings; none when it is none of them.
std::optional<int> spelt_value(const std::vector<Spelling> &spellings, std::string_view text);
// "down, up or all": the spellings shown.
std::string spelling_list(const std::vector<Spelling> &spellings);

// "S/m", and "S m-1" (UDUNITS).
const char *conductivity_unit_name(ConductivityUnit u);
const char *conductivity_cf_unit(ConductivityUnit u);
// The conductivity unit a text names (its spellings); none for another.
std::optional<ConductivityUnit> read_conductivity_unit(std::string_view text);

// Whether a pressure's unit text is psi (rather than dbar: db, dbar,
// decibar, decibars); none when it is neither.
std::optional<bool> read_pressure_unit(std::string_view text);
// "dbar, db, decibar, decibars or psi", for a message.
std::string pressure_unit_names();

// What a temperature's unit text says: the scale and whether in degF, as
// far as it says them, and whether every word of it was understood (the
// .cnv reader takes what the short name says for the rest).
struct TemperatureUnit {
  std::optional<Scale> scale;
  std::optional<bool> fahrenheit;
  bool understood = false;   // nothing left over
  bool conflicting = false;  // two scales, or degC and degF
};
TemperatureUnit read_temperature_unit(std::string_view text);

// The units of a cast's pressure, temperature and conductivity, and the
// arithmetic that brings each to the formulas' units and back.
struct Units {
  bool psi = false;         // pressure in psi rather than dbar
  bool fahrenheit = false;  // temperature in degF rather than degC
  Scale scale = Scale::ipts68;
  ConductivityUnit conductivity_unit = ConductivityUnit::mS_cm;

  double pressure_dbar(double P) const { return psi ? P * dbar_per_psi : P; }
  // A pressure in dbar in the cast's unit.
  double pressure_out(double dbar) const { return psi ? dbar / dbar_per_psi : dbar; }
  // Temperature on IPTS-68, degC.
  double temperature_68(double T) const {
    const double celsius = fahrenheit ? (T - 32.0) / 1.8 : T;
    return scale == Scale::its90 ? celsius * its90_to_ipts68 : celsius;
  }
  // Temperature on ITS-90, degC.
  double temperature_90(double T) const {
    const double celsius = fahrenheit ? (T - 32.0) / 1.8 : T;
    return scale == Scale::ipts68 ? celsius / its90_to_ipts68 : celsius;
  }
  // A temperature the formulas gave (IPTS-68) on the cast's scale.
  double temperature_out(double T68) const {
    return scale == Scale::its90 ? T68 / its90_to_ipts68 : T68;
  }
  double conductivity_mS_cm(double C) const {
    switch (conductivity_unit) {
      case ConductivityUnit::S_m:
        return C * 10.0;
      case ConductivityUnit::uS_cm:
        return C / 1000.0;
      case ConductivityUnit::mS_cm:
        break;
    }
    return C;
  }
  // The cast's conductivity unit in one S/m: 1, 10 (mS/cm) or 10^4 (uS/cm).
  double per_S_m() const {
    switch (conductivity_unit) {
      case ConductivityUnit::S_m:
        return 1.0;
      case ConductivityUnit::uS_cm:
        return 1e4;
      case ConductivityUnit::mS_cm:
        break;
    }
    return 10.0;
  }
};

// The inputs of the formulas whose units a file or a face may give.
enum class Quantity { pressure, temperature, conductivity, salinity, latitude };

// "pressure", ...; and back (none for a name that is not one).
const char *quantity_name(Quantity q);
std::optional<Quantity> quantity_named(std::string_view name);

// How a face brings values of a quantity, in the unit a units text (a .cnv
// file's brackets, or a units attribute in the vendor's, CF's or UDUNITS'
// spelling) and for a temperature a scale (a --temperature-scale value)
// name, to the formulas' units, by the same arithmetic as the command.
struct Conversion {
  Quantity quantity = Quantity::pressure;
  Units units;

  // True when the values are in the formulas' units already.
  bool identity() const;
  double operator()(double value) const;
};

// The conversion of `units` (empty: the formulas' own) and `scale` (empty:
// none given); why not, naming the units understood, when either is not.
std::optional<std::string> find_conversion(Quantity q, std::string_view units,
                                           std::string_view scale, Conversion &conversion);

// The UDUNITS spelling of a unit as the vendor writes it in a .cnv
// column's brackets ("ITS-90, deg C" is degree_Celsius, "PSU" is 1); the
// column's name tells degrees of latitude and longitude apart. Empty for a
// unit this table does not know, or none.
std::string cf_unit_of(std::string_view unit, std::string_view column_name);

// A latitude the tool accepts: degrees in [-90, 90], not NaN.
inline bool valid_latitude(double degrees) { return degrees >= -90.0 && degrees <= 90.0; }

}  // namespace seawater::cast

#endif
