// The seawater functions for MATLAB and Octave, through the C MEX API (mex,
// or mkoctfile --mex): seawater_mex(NAME, ARG...) evaluates one function
// element by element over real double arrays of one size or scalars, which
// broadcast. The .m file of each function calls it by its name. The sixteen
// functions are the shared object's own exports, found by name; the cast
// quantities are the library's inline formulas.
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalog.hpp"
#include "mex.h"
#include "seawater.h"

namespace {

namespace catalog = seawater::catalog;

const char *const kId = "seawater:badArgument";

// Raises an Octave error, which does not come back here (Octave unwinds to
// the prompt; MATLAB jumps there).
[[noreturn]] void fail(const char *id, const std::string &text) {
  mexErrMsgIdAndTxt(id, "%s", text.c_str());
  std::abort();
}

// The shared object's export of that name: the library that gives this
// binding its density gives the rest too.
void *exported(const char *name) {
  static void *library = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&::density), &info) == 0)
      return static_cast<void *>(nullptr);
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  }();
  return library == nullptr ? nullptr : dlsym(library, name);
}

bool real_double(const mxArray *a) { return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a); }

bool same_size(const mxArray *a, const mxArray *b) {
  const mwSize n = mxGetNumberOfDimensions(a);
  return n == mxGetNumberOfDimensions(b) &&
         std::memcmp(mxGetDimensions(a), mxGetDimensions(b), n * sizeof(mwSize)) == 0;
}

// Checks the arguments of `name`; returns the one whose size the result
// takes (the first that is not a scalar, else the first). The kernel's
// arguments need not agree in size.
const mxArray *check(const std::string &name, const char *const *names, int want, int nrhs,
                     const mxArray *const *args, bool same_sizes = true) {
  if (nrhs != want) {
    std::string list;
    for (int i = 0; i < want; ++i) list += std::string(i ? ", " : "") + names[i];
    fail(kId, name + ": takes " + std::to_string(want) + " arguments (" + list + "), got " +
                  std::to_string(nrhs));
  }
  const mxArray *shape = args[0];
  int shape_index = 0;
  for (int i = 0; i < nrhs; ++i) {
    if (!real_double(args[i]))
      fail(kId, name + ": argument " + std::to_string(i + 1) + " (" + names[i] +
                    ") must be a real double array");
    if (!same_sizes || mxGetNumberOfElements(args[i]) == 1) continue;
    if (mxGetNumberOfElements(shape) == 1) {
      shape = args[i];
      shape_index = i;
    } else if (!same_size(shape, args[i])) {
      fail(kId, name + ": arguments " + std::to_string(shape_index + 1) + " (" +
                    names[shape_index] + ") and " + std::to_string(i + 1) + " (" + names[i] +
                    ") differ in size");
    }
  }
  return shape;
}

mxArray *shaped_like(const mxArray *a) {
  return mxCreateNumericArray(mxGetNumberOfDimensions(a), mxGetDimensions(a), mxDOUBLE_CLASS,
                              mxREAL);
}

void kernel(const std::string &name, int nrhs, const mxArray *const *args, mxArray **out) {
  const char *const names[] = {"x", "c"};
  check(name, names, 2, nrhs, args, false);
  const std::size_t m = mxGetNumberOfElements(args[1]);
  if (m > static_cast<std::size_t>(INT_MAX / 8)) fail(kId, name + ": too many coefficients");
  *out = shaped_like(args[0]);
  const double *x = mxGetPr(args[0]);
  const double *c = mxGetPr(args[1]);
  double *r = mxGetPr(*out);
  const int size = static_cast<int>(m * 8);
  const bool neg = name == "polynome_neg";
  for (std::size_t i = 0, n = mxGetNumberOfElements(args[0]); i < n; ++i)
    r[i] = neg ? polynome_neg(x[i], c, size) : polynome(x[i], c, size);
}

void function(const catalog::Function &f, int nrhs, const mxArray *const *args, mxArray **out) {
  const char *names[4];
  for (std::size_t i = 0; i < 4; ++i) names[i] = f.args[i].name;
  const int arity = static_cast<int>(f.arity);
  *out = shaped_like(check(f.name, names, arity, nrhs, args));
  void *sym = f.exported ? exported(f.name) : nullptr;
  if (f.exported && sym == nullptr)
    fail("seawater:library", std::string(f.name) + ": not found in libseawater");
  const double *p[4] = {};
  bool scalar[4] = {};
  for (int i = 0; i < arity; ++i) {
    p[i] = mxGetPr(args[i]);
    scalar[i] = mxGetNumberOfElements(args[i]) == 1;
  }
  double *r = mxGetPr(*out);
  double a[4] = {};
  for (std::size_t i = 0, n = mxGetNumberOfElements(*out); i < n; ++i) {
    for (int k = 0; k < arity; ++k) a[k] = p[k][scalar[k] ? 0 : i];
    if (f.nan_missing && std::isnan(a[0]))
      r[i] = seawater::catalog::missing_or(a[0], 0.0);  // a missing sample, not the C's 0
    else if (!f.exported)
      r[i] = f.call(a);
    else if (arity == 2)
      r[i] = reinterpret_cast<double (*)(double, double)>(sym)(a[0], a[1]);
    else
      r[i] = reinterpret_cast<double (*)(double, double, double)>(sym)(a[0], a[1], a[2]);
  }
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  (void)nlhs;
  if (nrhs < 1 || !mxIsChar(prhs[0]))
    fail(kId, "seawater_mex: the first argument names the function");
  char *text = mxArrayToString(prhs[0]);
  const std::string name = text != nullptr ? text : "";
  mxFree(text);
  if (name == "polynome" || name == "polynome_neg") {
    kernel(name, nrhs - 1, prhs + 1, &plhs[0]);
    return;
  }
  const auto &all = catalog::functions;
  const auto *f = std::find_if(all.begin(), all.end(),
                               [&](const catalog::Function &g) { return name == g.name; });
  if (f == all.end()) fail(kId, "seawater_mex: no function " + name);
  function(*f, nrhs - 1, prhs + 1, &plhs[0]);
}
