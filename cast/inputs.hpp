// Which of a file's columns feed the formulas, and how their units convert
// to what the formulas take: sea pressure in dbar, temperature in degC on
// the IPTS-68 scale, conductivity in mS/cm.
#ifndef SEAWATER_CAST_INPUTS_HPP
#define SEAWATER_CAST_INPUTS_HPP

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "reader.hpp"

namespace seawater::cast {

constexpr std::size_t no_column = static_cast<std::size_t>(-1);

enum class Scale { ipts68, its90 };
enum class ConductivityUnit { mS_cm, S_m, uS_cm };

// T68 = 1.00024 T90, the convention of every CTD vendor.
constexpr double its90_to_ipts68 = 1.00024;
// Decibars in a pound per square inch.
constexpr double dbar_per_psi = 0.6894757;

// What a file cannot say for itself: the sensor pair of a .cnv file, and a
// CSV file's conductivity unit and temperature scale.
struct InputOptions {
  int sensor = 1;  // 1 primary, 2 secondary
  ConductivityUnit conductivity_unit = ConductivityUnit::mS_cm;
  Scale temperature_scale = Scale::ipts68;
};

struct Inputs {
  std::size_t pressure = no_column, temperature = no_column, conductivity = no_column,
              salinity = no_column, latitude = no_column;
  bool psi = false;         // pressure in psi rather than dbar
  bool fahrenheit = false;  // temperature in degF rather than degC
  Scale scale = Scale::ipts68;
  ConductivityUnit conductivity_unit = ConductivityUnit::mS_cm;

  bool has_conductivity() const { return conductivity != no_column; }

  double pressure_dbar(double P) const { return psi ? P * dbar_per_psi : P; }
  // Temperature on IPTS-68, degC.
  double temperature_68(double T) const {
    const double celsius = fahrenheit ? (T - 32.0) / 1.8 : T;
    return scale == Scale::its90 ? celsius * its90_to_ipts68 : celsius;
  }
  // A temperature the formulas gave (IPTS-68) on the input's scale.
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
};

// Finds the inputs among the header's columns: for CSV by the names
// pressure, temperature, conductivity or salinity, and latitude (any case);
// for .cnv by the Sea-Bird short names, with the units in brackets.
std::optional<Error> find_inputs(const Header &header, const InputOptions &options, Inputs &inputs);

// "pressure, temperature and conductivity" as a line of help.
std::string describe_inputs(const Header &header, const Inputs &inputs);

}  // namespace seawater::cast

#endif
