// One table describing the library's functions of physical quantities:
// name, arguments in order with units, the result's unit, and a call through
// the inline formula. The command-line tool and the Python package both
// drive their functions from it. The kernel (polynome, polynome_neg) takes a
// table rather than quantities and is described by each face itself.
#ifndef SEAWATER_CATALOG_HPP
#define SEAWATER_CATALOG_HPP

#include <array>
#include <cstddef>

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
  std::array<Argument, 3> args;
  const char *result_unit;
  // Calls the inline formula with args[0..arity).
  double (*call)(const double *args);
};

namespace arg {
constexpr Argument S{"S", "1", "practical salinity"};
constexpr Argument T{"T", "degC", "temperature"};
constexpr Argument P{"P", "dbar", "sea pressure"};
constexpr Argument C{"C", "mS/cm", "conductivity"};
constexpr Argument x{"x", "1", "square root of the corrected conductivity ratio Rt"};
constexpr Argument dT{"dT", "degC", "temperature less 15 degC"};
constexpr Argument latitude{"latitude", "deg", "latitude"};
constexpr Argument none{"", "", ""};
}  // namespace arg

inline constexpr std::array<Function, 14> functions{{
    {"density",
     "in-situ density (EOS-80)",
     3,
     {arg::S, arg::T, arg::P},
     "kg/m^3",
     [](const double *a) { return seawater::density(a[0], a[1], a[2]); }},
    {"densitySigma",
     "in-situ density less 1000, anomaly route",
     3,
     {arg::S, arg::T, arg::P},
     "kg/m^3",
     [](const double *a) { return seawater::densitySigma(a[0], a[1], a[2]); }},
    {"volume",
     "specific volume",
     3,
     {arg::S, arg::T, arg::P},
     "m^3/kg",
     [](const double *a) { return seawater::volume(a[0], a[1], a[2]); }},
    {"volumeAnomaly",
     "specific volume anomaly",
     3,
     {arg::S, arg::T, arg::P},
     "m^3/kg",
     [](const double *a) { return seawater::volumeAnomaly(a[0], a[1], a[2]); }},
    {"sal",
     "PSS-78 salinity polynomial",
     2,
     {arg::x, arg::dT, arg::none},
     "1",
     [](const double *a) { return seawater::sal(a[0], a[1]); }},
    {"dsal",
     "derivative of sal with respect to x",
     2,
     {arg::x, arg::dT, arg::none},
     "1",
     [](const double *a) { return seawater::dsal(a[0], a[1]); }},
    {"salinity",
     "practical salinity from conductivity (PSS-78)",
     3,
     {arg::C, arg::T, arg::P},
     "1",
     [](const double *a) { return seawater::salinity(a[0], a[1], a[2]); }},
    {"conductivity",
     "conductivity from practical salinity",
     3,
     {arg::S, arg::T, arg::P},
     "mS/cm",
     [](const double *a) { return seawater::conductivity(a[0], a[1], a[2]); }},
    {"specificHeat",
     "specific heat at constant pressure",
     3,
     {arg::S, arg::T, arg::P},
     "J/(kg degC)",
     [](const double *a) { return seawater::specificHeat(a[0], a[1], a[2]); }},
    {"fusionTemperature",
     "freezing point",
     2,
     {arg::S, arg::P, arg::none},
     "degC",
     [](const double *a) { return seawater::fusionTemperature(a[0], a[1]); }},
    {"adiabaticTemperatureGradient",
     "adiabatic lapse rate",
     3,
     {arg::S, arg::T, arg::P},
     "degC/dbar",
     [](const double *a) { return seawater::adiabaticTemperatureGradient(a[0], a[1], a[2]); }},
    {"depth",
     "depth from pressure",
     2,
     {arg::P, arg::latitude, arg::none},
     "m",
     [](const double *a) { return seawater::depth(a[0], a[1]); }},
    {"soundVelocity",
     "speed of sound (Chen and Millero)",
     3,
     {arg::S, arg::T, arg::P},
     "m/s",
     [](const double *a) { return seawater::soundVelocity(a[0], a[1], a[2]); }},
    {"saturationO2",
     "oxygen saturation concentration",
     2,
     {arg::S, arg::T, arg::none},
     "umol/kg",
     [](const double *a) { return seawater::saturationO2(a[0], a[1]); }},
}};

}  // namespace seawater::catalog

#endif
