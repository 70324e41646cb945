// Every formula of the library, inline, for the exported wrappers and for
// the faces built on them (tool, Python package, benchmarks).
#ifndef SEAWATER_FORMULAS_HPP
#define SEAWATER_FORMULAS_HPP

#include "equation_of_state.hpp"
#include "kernel.hpp"
#include "oxygen.hpp"
#include "practical_salinity.hpp"
#include "properties.hpp"

#endif
