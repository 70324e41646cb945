// Writes the bindings' per-function sources from the catalog, so that no
// binding lists the functions by hand:
//   generate octave DIR    one NAME.m a function: its help, and a call to the MEX
//   generate fortran FILE  the Fortran module seawater
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "catalog.hpp"

namespace {

namespace catalog = seawater::catalog;

struct Kernel {
  // The last member is the text of one Horner step before its coefficient is added.
  const char *name, *formula, *loop;
};
constexpr Kernel kKernels[] = {{"polynome", "c(1) + c(2) x + c(3) x^2 + ...", "r*x"},
                               {"polynome_neg", "c(1) + c(2)/x + c(3)/x^2 + ...", "r/x"}};

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// can hold.
std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The separator goes before each name but the first, so none trails: S, T and P with ", " give "S,
// T, P".
std::string args_of(const catalog::Function &f, const char *sep) {
  std::string out;
  for (std::size_t i = 0; i < f.arity; ++i) out += std::string(i ? sep : "") + f.args[i].name;
  return out;
}

// Formats with %.10g, which drops trailing zeros, so that 35.0 appears in the help as 35.
std::string example_of(const catalog::Function &f) {
  std::string out;
  for (std::size_t i = 0; i < f.arity; ++i) {
    char num[32];
    std::snprintf(num, sizeof num, "%.10g", f.example_args[i]);
    out += std::string(i ? ", " : "") + num;
  }
  return out;
}

// The licence, first in every file written: before the function line, and
// opening with "Copyright", so that Octave's help skips it.
constexpr const char *kOctaveLicence =
    "% Copyright (c) 2026 The seawater developers\n"
    "% SPDX-License-Identifier: BSD-3-Clause\n"
    "\n";

// Writes one file a function into a directory that must exist already, since ofstream creates
// none. Files of the same name are overwritten. A failure stops the run at once and leaves the
// files written before it.
bool octave(const std::string &dir) {
  // Shared by the catalog's functions only; the kernels have their own text below, as their x and
  // c need not agree in size.
  const char *shape =
      "  %   The arguments are real double arrays of one size, or scalars, which\n"
      "  %   broadcast; the result has their size. NaN is a missing value: it gives\n"
      "  %   NaN.\n";
  // No test of f.exported here, unlike in fortran(): seawater_mex also evaluates the functions
  // that the library does not export.
  for (const catalog::Function &f : catalog::functions) {
    std::ofstream m(dir + "/" + f.name + ".m");
    m << kOctaveLicence << "function r = " << f.name << " (varargin)\n";
    m << "  % " << upper(f.name) << "  " << f.summary << ", " << f.result_unit << ".\n";
    m << "  %\n  %   r = " << f.name << " (" << args_of(f, ", ") << ")\n  %\n";
    for (std::size_t i = 0; i < f.arity; ++i)
      m << "  %   " << f.args[i].name << "  " << f.args[i].meaning << ", " << f.args[i].unit
        << "\n";
    m << "  %   r  " << f.summary << ", " << f.result_unit << "\n  %\n";
    m << shape;
    m << "  %\n  %   Example: " << f.name << " (" << example_of(f) << ") gives " << f.example_result
      << "\n";
    // The arguments pass through unchecked, so that their number, type and sizes are judged in one
    // place, seawater_mex.
    m << "  r = seawater_mex (\"" << f.name << "\", varargin{:});\nend\n";
    if (!m) return false;
  }
  // The examples are worked by hand and must follow any change of formula: 1 + 2*2 + 3*4 = 17 for
  // polynome, 1 + 2/2 + 3/4 = 2.75 for polynome_neg.
  for (const Kernel &k : kKernels) {
    std::ofstream m(dir + "/" + k.name + ".m");
    m << kOctaveLicence << "function r = " << k.name << " (varargin)\n"
      << "  % " << upper(k.name) << "  " << k.formula << "\n  %\n"
      << "  %   r = " << k.name << " (x, c)\n  %\n"
      << "  %   x  the variable: a real double array or scalar\n"
      << "  %   c  the coefficients, a vector, lowest power first\n"
      << "  %   r  the polynomial at each x, by Horner's scheme (r = " << k.loop
      << " + c(k) from the top)\n  %\n"
      << "  %   Example: " << k.name << " (2, [1 2 3]) gives "
      << (std::string(k.name) == "polynome" ? "17" : "2.75") << "\n"
      << "  r = seawater_mex (\"" << k.name << "\", varargin{:});\nend\n";
    if (!m) return false;
  }
  return true;
}

// Builds the module in the order Fortran demands: public names, interfaces to the C symbols, then
// the wrappers after "contains". The default "private" hides the c_ interfaces from users. If the
// file cannot be opened, the writes do nothing and the stream's state at the end reports it.
bool fortran(const std::string &file) {
  std::ofstream f90(file);
  f90 << "! Copyright (c) 2026 The seawater developers\n"
         "! SPDX-License-Identifier: BSD-3-Clause\n"
         "!\n"
         "! The seawater library for Fortran (2008): interfaces to the C functions of\n"
         "! libseawater and elemental wrappers, so that rho = density(S, T, P) works on\n"
         "! scalars and arrays alike. Written from the library's catalog; units as in\n"
         "! seawater.h: S practical salinity, T degC (IPTS-68), P sea pressure in dbar,\n"
         "! C mS/cm, latitude degrees. Results as the C functions give them (salinity\n"
         "! and conductivity return 0 below their thresholds, NaN included).\n"
         "module seawater\n"
         "  use, intrinsic :: iso_c_binding, only: c_double, c_int\n"
         "  implicit none\n"
         "  private\n"
         "  public :: polynome, polynome_neg\n";
  // The three loops over the catalog must keep the same f.exported filter: a name made public here
  // needs its interface and its wrapper below, and the interface needs a symbol to link to.
  for (const catalog::Function &f : catalog::functions)
    if (f.exported) f90 << "  public :: " << f.name << "\n";
  f90 << "\n  interface\n";
  // table(*) passes the bare address that a C pointer parameter expects, while "value" passes x
  // and size by value, not by Fortran's usual reference.
  for (const Kernel &k : kKernels)
    f90 << "    pure function c_" << k.name << "(x, table, size) bind(C, name=\"" << k.name
        << "\") result(r)\n"
        << "      import :: c_double, c_int\n"
        << "      real(c_double), value, intent(in) :: x\n"
        << "      real(c_double), intent(in) :: table(*)\n"
        << "      integer(c_int), value, intent(in) :: size\n"
        << "      real(c_double) :: r\n"
        << "    end function c_" << k.name << "\n";
  for (const catalog::Function &f : catalog::functions) {
    if (!f.exported) continue;
    // The c_ prefix leaves the plain name free for the wrapper, and bind(C, name=...) still links
    // to the unprefixed symbol.
    f90 << "    pure function c_" << f.name << "(" << args_of(f, ", ") << ") bind(C, name=\""
        << f.name << "\") result(r)\n"
        << "      import :: c_double\n"
        << "      real(c_double), value, intent(in) :: " << args_of(f, ", ") << "\n"
        << "      real(c_double) :: r\n"
        << "    end function c_" << f.name << "\n";
  }
  f90 << "  end interface\n\ncontains\n\n";
  // The C kernels take the table's size in bytes, so three coefficients pass 8 * 3 = 24. These
  // wrappers are pure but not elemental, because an elemental function cannot take an array such
  // as c(:) as its argument.
  for (const Kernel &k : kKernels)
    f90 << "  ! " << k.formula << ", the coefficients c lowest power first.\n"
        << "  pure function " << k.name << "(x, c) result(r)\n"
        << "    real(c_double), intent(in) :: x\n"
        << "    real(c_double), intent(in) :: c(:)\n"
        << "    real(c_double) :: r\n"
        << "    r = c_" << k.name << "(x, c, int(8 * size(c), c_int))\n"
        << "  end function " << k.name << "\n\n";
  // An elemental function may call only pure ones, which is why the interfaces above are declared
  // pure.
  for (const catalog::Function &f : catalog::functions) {
    if (!f.exported) continue;
    f90 << "  ! " << f.summary << ", " << f.result_unit << ".\n  !";
    // A semicolon follows each unit but the last.
    for (std::size_t i = 0; i < f.arity; ++i)
      f90 << " " << f.args[i].name << ": " << f.args[i].unit << (i + 1 < f.arity ? ";" : "");
    f90 << "\n  elemental function " << f.name << "(" << args_of(f, ", ") << ") result(r)\n"
        << "    real(c_double), intent(in) :: " << args_of(f, ", ") << "\n"
        << "    real(c_double) :: r\n"
        << "    r = c_" << f.name << "(" << args_of(f, ", ") << ")\n"
        << "  end function " << f.name << "\n\n";
  }
  f90 << "end module seawater\n";
  return static_cast<bool>(f90);
}

}  // namespace

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The size is tested first, so that args[0] and args[1] are read only when both exist. The
  // generator runs inside this condition, and its result decides the exit status that a build
  // sees.
  const bool ok = args.size() == 2 && ((args[0] == "octave" && octave(args[1])) ||
                                       (args[0] == "fortran" && fortran(args[1])));
  if (!ok) std::fprintf(stderr, "usage: generate octave DIR | generate fortran FILE\n");
  return ok ? 0 : 1;
}
