// One table describing the library's functions of physical quantities:
// name, arguments in order with units, the result's unit, and a call through
// the inline formula. The command-line tool and the Python package both
// drive their functions from it. The kernel (polynome, polynome_neg) takes a
// table rather than quantities and is described by each face itself.
//
// The faces read NaN as a missing sample. The C functions salinity and
// conductivity return 0 below their thresholds, and so for a NaN
// conductivity or salinity; through the catalog those two give NaN for a NaN
// first argument, like every other function. Everywhere else the catalog's
// calls give the exported functions' doubles.
#ifndef SEAWATER_CATALOG_HPP
#define SEAWATER_CATALOG_HPP

#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "cast_quantities.hpp"
#include "formulas.hpp"

namespace seawater::catalog {

struct Argument {
  const char *name;
  const char *unit;
  const char *meaning;
};

struct Function {
  const char *name;
  const char *summary;
  std::size_t arity;
  std::array<Argument, 4> args;
  const char *result_unit;
  // Calls the inline formula with args[0..arity).
  double (*call)(const double *args);
  // A published check value: the arguments and the result to ten digits.
  std::array<double, 4> example_args;
  const char *example_result;
  // One of the shared object's exports (the cast quantities are not).
  bool exported = true;
  // The C function returns 0 for a NaN first argument; call gives NaN.
  bool nan_missing = false;
};

namespace arg {
constexpr Argument S{"S", "1", "practical salinity"};
constexpr Argument T{"T", "degC", "temperature"};
constexpr Argument P{"P", "dbar", "sea pressure"};
constexpr Argument C{"C", "mS/cm", "conductivity"};
constexpr Argument x{"x", "1", "square root of the corrected conductivity ratio Rt"};
constexpr Argument dT{"dT", "degC", "temperature less 15 degC"};
constexpr Argument latitude{"latitude", "deg", "latitude"};
constexpr Argument Pr{"Pr", "dbar", "reference sea pressure"};
constexpr Argument none{"", "", ""};
}  // namespace arg

// salinity and conductivity as the faces give them: NaN for a missing first
// argument rather than the C functions' 0. (Computed, then chosen: a select
// the loops vectorize, where a branch around the call they would not.)
// The faces' one rule for a missing sample: a NaN first argument gives
// itself back, whatever the C function would give.
inline double missing_or(double first, double value) { return std::isnan(first) ? first : value; }
inline double salinity_of_sample(double C, double T, double P) {
  return missing_or(C, seawater::salinity(C, T, P));
}
inline double conductivity_of_sample(double S, double T, double P) {
  return missing_or(S, seawater::conductivity(S, T, P));
}

inline constexpr std::array<Function, 16> functions{{
    {"density",
     "in-situ density (EOS-80)",
     3,
     {arg::S, arg::T, arg::P, arg::none},
     "kg/m^3",
     [](const double *a) { return seawater::density(a[0], a[1], a[2]); },
     {35, 25, 10000},
     "1062.538172"},
    {"densitySigma",
     "in-situ density less 1000, anomaly route",
     3,
     {arg::S, arg::T, arg::P, arg::none},
     "kg/m^3",
     [](const double *a) { return seawater::densitySigma(a[0], a[1], a[2]); },
     {35, 25, 10000},
     "62.53816982"},
    {"volume",
     "specific volume",
     3,
     {arg::S, arg::T, arg::P, arg::none},
     "m^3/kg",
     [](const double *a) { return seawater::volume(a[0], a[1], a[2]); },
     {35, 25, 10000},
     "0.0009411426879"},
    {"volumeAnomaly",
     "specific volume anomaly",
     3,
     {arg::S, arg::T, arg::P, arg::none},
     "m^3/kg",
     [](const double *a) { return seawater::volumeAnomaly(a[0], a[1], a[2]); },
     {35, 25, 10000},
     "7.399560185e-06"},
    {"sal",
     "PSS-78 salinity polynomial",
     2,
     {arg::x, arg::dT, arg::none, arg::none},
     "1",
     [](const double *a) { return seawater::sal(a[0], a[1]); },
     {0.5, 10, 0},
     "7.632936957"},
    {"dsal",
     "derivative of sal with respect to x",
     2,
     {arg::x, arg::dT, arg::none, arg::none},
     "1",
     [](const double *a) { return seawater::dsal(a[0], a[1]); },
     {1.2, 5, 0},
     "101.6490127"},
    {"salinity",
     "practical salinity from conductivity (PSS-78)",
     3,
     {arg::C, arg::T, arg::P, arg::none},
     "1",
     [](const double *a) { return salinity_of_sample(a[0], a[1], a[2]); },
     {42.914, 15, 1000},
     "34.60924523",
     true,
     true},
    {"conductivity",
     "conductivity from practical salinity",
     3,
     {arg::S, arg::T, arg::P, arg::none},
     "mS/cm",
     [](const double *a) { return conductivity_of_sample(a[0], a[1], a[2]); },
     {35, 15, 1000},
     "43.34608768",
     true,
     true},
    {"specificHeat",
     "specific heat at constant pressure",
     3,
     {arg::S, arg::T, arg::P, arg::none},
     "J/(kg degC)",
     [](const double *a) { return seawater::specificHeat(a[0], a[1], a[2]); },
     {35, 25, 1000},
     "3975.796182"},
    {"fusionTemperature",
     "freezing point",
     2,
     {arg::S, arg::P, arg::none, arg::none},
     "degC",
     [](const double *a) { return seawater::fusionTemperature(a[0], a[1]); },
     {35, 1000, 0},
     "-2.675301341"},
    {"adiabaticTemperatureGradient",
     "adiabatic lapse rate",
     3,
     {arg::S, arg::T, arg::P, arg::none},
     "degC/dbar",
     [](const double *a) { return seawater::adiabaticTemperatureGradient(a[0], a[1], a[2]); },
     {35, 25, 1000},
     "0.0002228395306"},
    {"depth",
     "depth from pressure",
     2,
     {arg::P, arg::latitude, arg::none, arg::none},
     "m",
     [](const double *a) { return seawater::depth(a[0], a[1]); },
     {10000, 30, 0},
     "9712.653072"},
    {"soundVelocity",
     "speed of sound (Chen and Millero)",
     3,
     {arg::S, arg::T, arg::P, arg::none},
     "m/s",
     [](const double *a) { return seawater::soundVelocity(a[0], a[1], a[2]); },
     {35, 10, 1000},
     "1506.338153"},
    {"saturationO2",
     "oxygen saturation concentration",
     2,
     {arg::S, arg::T, arg::none, arg::none},
     "umol/kg",
     [](const double *a) { return seawater::saturationO2(a[0], a[1]); },
     {35, 20, 0},
     "225.5363503"},
    {"potentialTemperature",
     "potential temperature (one Runge-Kutta step of the adiabatic gradient)",
     4,
     {arg::S, arg::T, arg::P, arg::Pr},
     "degC",
     [](const double *a) { return seawater::potentialTemperature(a[0], a[1], a[2], a[3]); },
     {40, 40, 10000, 0},
     "36.89072645",
     false},
    {"potentialDensity",
     "potential density: in-situ density at Pr of the parcel brought there adiabatically",
     4,
     {arg::S, arg::T, arg::P, arg::Pr},
     "kg/m^3",
     [](const double *a) { return seawater::potentialDensity(a[0], a[1], a[2], a[3]); },
     {35, 2, 4000, 0},
     "1027.997945",
     false},
}};

// The index in `functions` of the function of this name; functions.size()
// when there is none.
constexpr std::size_t index_of(std::string_view name) {
  for (std::size_t i = 0; i < functions.size(); ++i)
    if (name == functions[i].name) return i;
  return functions.size();
}

}  // namespace seawater::catalog

#endif
