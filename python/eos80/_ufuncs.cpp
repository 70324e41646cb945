// NumPy ufuncs over the library's inline formulas. One table, the library's
// catalog, drives the registration of every ufunc; the kernel's two
// functions are generalized ufuncs over a coefficient array.
//
// The inner loops are built for baseline x86-64 and for AVX2, the one chosen
// by the CPU at load time. Contraction stays off, so both give the same
// doubles as the shared library.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>
#include <numpy/ufuncobject.h>

#include <algorithm>
#include <cfenv>
#include <climits>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "batch.hpp"
#include "catalog.hpp"
#include "seawater.h"
#include "steps/along_cast.hpp"

namespace {

namespace catalog = seawater::catalog;

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define EOS80_AVX2 __attribute__((target("avx2")))
const bool kAvx2 = __builtin_cpu_supports("avx2");
#else
#define EOS80_AVX2
const bool kAvx2 = false;
#endif

// The vector loop of catalog entry I over arrays that do not overlap, built
// twice: each build a function of its own, whose restrict-qualified
// arguments the vectorizer can trust. (GCC 12's target_clones on templates
// is not to be trusted.)
template <std::size_t I>
[[gnu::noinline]] EOS80_AVX2 void loop_avx2(const double *__restrict a, const double *__restrict b,
                                            const double *__restrict c, const double *__restrict d,
                                            double *__restrict out, std::size_t n) {
  seawater::batch::run<I, true>(a, b, c, d, out, n);
}

template <std::size_t I>
[[gnu::noinline]] void loop_baseline(const double *__restrict a, const double *__restrict b,
                                     const double *__restrict c, const double *__restrict d,
                                     double *__restrict out, std::size_t n) {
  seawater::batch::run<I, true>(a, b, c, d, out, n);
}

template <std::size_t I>
void vector_loop(const double *a, const double *b, const double *c, const double *d, double *out,
                 std::size_t n) {
  (kAvx2 ? loop_avx2<I> : loop_baseline<I>)(a, b, c, d, out, n);
}

// NaN is a missing value, normal data: comparisons and square roots on NaN
// raise the invalid flag, and NumPy would turn it into a RuntimeWarning. The
// loops leave the flag as they found it, so no NaN result warns, whether
// from NaN in or from a formula's own domain (a negative salinity). Division
// by zero (polynome_neg at 0) still warns.
class KeepInvalidFlag {
 public:
  KeepInvalidFlag() : raised_(std::fetestexcept(FE_INVALID) != 0) {}
  ~KeepInvalidFlag() {
    if (!raised_) std::feclearexcept(FE_INVALID);
  }
  KeepInvalidFlag(const KeepInvalidFlag &) = delete;
  KeepInvalidFlag &operator=(const KeepInvalidFlag &) = delete;

 private:
  bool raised_;
};

template <std::size_t I>
void ufunc_loop(char **args, const npy_intp *dimensions, const npy_intp *steps, void * /*data*/) {
  constexpr const catalog::Function &f = catalog::functions[I];
  constexpr std::size_t arity = f.arity;
  const KeepInvalidFlag keep;
  const npy_intp n = dimensions[0];
  char *out = args[arity];
  bool contiguous = steps[arity] == sizeof(double);
  bool aliased = false;
  for (std::size_t k = 0; k < arity; ++k) {
    contiguous = contiguous && steps[k] == sizeof(double);
    aliased = aliased || args[k] == out;
  }
  auto arg = [&](std::size_t k) {
    return k < arity ? reinterpret_cast<const double *>(args[k]) : nullptr;
  };
  if (contiguous && !aliased) {
    vector_loop<I>(arg(0), arg(1), arg(2), arg(3), reinterpret_cast<double *>(out),
                   static_cast<std::size_t>(n));
    return;
  }
  // Strided, broadcast (stride 0) or in place: the same vector loop over a
  // block at a time, gathered into contiguous buffers and scattered back.
  constexpr npy_intp B = 256;
  double in[4][B];
  double res[B];
  for (npy_intp start = 0; start < n; start += B) {
    const npy_intp m = n - start < B ? n - start : B;
    for (std::size_t k = 0; k < arity; ++k) {
      const char *p = args[k] + start * steps[k];
      for (npy_intp j = 0; j < m; ++j)
        in[k][j] = *reinterpret_cast<const double *>(p + j * steps[k]);
    }
    vector_loop<I>(in[0], in[1], in[2], in[3], res, static_cast<std::size_t>(m));
    char *o = out + start * steps[arity];
    for (npy_intp j = 0; j < m; ++j) *reinterpret_cast<double *>(o + j * steps[arity]) = res[j];
  }
}

// The kernel over many contiguous x with one table of N coefficients.
template <bool Neg, int N>
[[gnu::noinline]] EOS80_AVX2 void table_avx2(const double *x, const double *t, double *out,
                                             std::size_t n) {
  seawater::batch::polynomial<Neg, N>(x, t, out, n);
}

template <bool Neg, int N>
[[gnu::noinline]] void table_baseline(const double *x, const double *t, double *out,
                                      std::size_t n) {
  seawater::batch::polynomial<Neg, N>(x, t, out, n);
}

template <bool Neg, int... N>
bool same_table_for(int m, const double *x, const double *t, double *out, npy_intp n,
                    std::integer_sequence<int, N...> /*sizes*/) {
  // One table for many contiguous x, the common case of a broadcast table.
  const auto count = static_cast<std::size_t>(n);
  // True when one of the sizes matched and its loop ran: each term is
  // (m == N && (loop, true)), the comma's true by design.
  return (
      // cppcheck-suppress knownConditionTrueFalse
      (m == N && ((kAvx2 ? table_avx2<Neg, N> : table_baseline<Neg, N>)(x, t, out, count), true)) ||
      ...);
}

// (),(n)->(): x, then the coefficients, lowest power first.
template <bool Neg>
void kernel_loop(char **args, const npy_intp *dimensions, const npy_intp *steps, void * /*data*/) {
  const KeepInvalidFlag keep;
  const npy_intp outer = dimensions[0];
  const npy_intp m = dimensions[1];
  // The kernel takes the table's size in bytes as an int; a longer table
  // than that can describe gives NaN rather than a truncated sum.
  const bool too_long = m > INT_MAX / 8;
  if (!too_long && steps[1] == 0 && steps[3] == sizeof(double) && steps[0] == sizeof(double) &&
      steps[2] == sizeof(double) && args[0] != args[2] &&
      same_table_for<Neg>(static_cast<int>(m), reinterpret_cast<const double *>(args[0]),
                          reinterpret_cast<const double *>(args[1]),
                          reinterpret_cast<double *>(args[2]), outer,
                          std::integer_sequence<int, 2, 3, 4, 5, 6>{}))
    return;
  std::vector<double> table;
  for (npy_intp i = 0; i < outer; ++i) {
    const double x = *reinterpret_cast<const double *>(args[0] + i * steps[0]);
    auto *out = reinterpret_cast<double *>(args[2] + i * steps[2]);
    if (too_long) {
      *out = NPY_NAN;
      continue;
    }
    const char *coefficients = args[1] + i * steps[1];
    const auto *t = reinterpret_cast<const double *>(coefficients);
    if (steps[3] != sizeof(double)) {
      table.resize(static_cast<std::size_t>(m));
      for (npy_intp k = 0; k < m; ++k)
        table[static_cast<std::size_t>(k)] =
            *reinterpret_cast<const double *>(coefficients + k * steps[3]);
      t = table.data();
    }
    const int size = static_cast<int>(m * 8);
    *out = Neg ? seawater::kernel::poly_neg_bytes(x, t, size)
               : seawater::kernel::poly_bytes(x, t, size);
  }
}

// Along a profile, the core dimension n: the geopotential anomaly
// (n),(n),(n)->(n) and N^2 (n),(n),(n),()->(n), by the seawater command's own
// stepping (cast/along_cast.hpp). Each output element is written after the
// input element after it is read, so an output may share an input's memory.
template <bool N2>
void along_cast_loop(char **args, const npy_intp *dimensions, const npy_intp *steps,
                     void * /*data*/) {
  const KeepInvalidFlag keep;
  constexpr int nin = N2 ? 4 : 3;
  const npy_intp outer = dimensions[0];
  const npy_intp n = dimensions[1];
  const npy_intp *core = steps + nin + 1;  // S, T, P, then the output
  const npy_intp out_step = core[3];
  auto at = [](const char *p, npy_intp i, npy_intp step) {
    return *reinterpret_cast<const double *>(p + i * step);
  };
  for (npy_intp o = 0; o < outer; ++o) {
    const char *S = args[0] + o * steps[0];
    const char *T = args[1] + o * steps[1];
    const char *P = args[2] + o * steps[2];
    const double gravity = N2 ? seawater::surface_gravity(at(args[3], o, steps[3])) : 0.0;
    char *out = args[nin] + o * steps[nin];
    seawater::cast::AlongCast along(N2);
    seawater::cast::AlongValues v{};
    npy_intp done = 0;
    auto write = [&] {
      *reinterpret_cast<double *>(out + done * out_step) = N2 ? v.n2 : v.geopotential;
      ++done;
    };
    for (npy_intp i = 0; i < n; ++i) {
      const double s = at(S, i, core[0]), t = at(T, i, core[1]), p = at(P, i, core[2]);
      const double delta = N2 ? 0.0 : seawater::volumeAnomaly(s, t, p);
      if (along.push({s, t, p, delta, gravity}, v)) write();
    }
    if (along.finish(v)) write();
  }
}

std::string docstring(const catalog::Function &f) {
  std::string call, params, example;
  for (std::size_t k = 0; k < f.arity; ++k) {
    const catalog::Argument &a = f.args[k];
    call += std::string(k ? ", " : "") + a.name;
    params += std::string(a.name) + " : array_like\n    " + a.meaning + ", " + a.unit + "\n";
    char num[32];
    std::snprintf(num, sizeof num, "%.17g", f.example_args[k]);
    example += std::string(k ? ", " : "") + num;
  }
  std::string summary = f.summary;
  summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
  return std::string(f.name) + "(" + call + ")\n\n" + summary + ", in " + f.result_unit +
         ".\n\nParameters\n----------\n" + params + "\nReturns\n-------\nndarray of float64, " +
         f.result_unit + "\n\nExample\n-------\n>>> print(f\"{eos80." + f.name + "(" + example +
         "):.10g}\")\n" + f.example_result + "\n";
}

const char *kPolynomeDoc =
    "polynome(x, coefficients)\n\n"
    "c[0] + c[1]*x + c[2]*x**2 + ..., by Horner from the highest coefficient.\n"
    "A generalized ufunc with signature (),(n)->(): coefficients, lowest power\n"
    "first, along the last axis; an empty array gives 0.0.\n\n"
    "Example\n-------\n>>> eos80.polynome(2.0, [1.0, 2.0, 3.0])\n17.0\n";
const char *kPolynomeNegDoc =
    "polynome_neg(x, coefficients)\n\n"
    "c[0] + c[1]/x + c[2]/x**2 + ..., by Horner dividing by x at each step.\n"
    "A generalized ufunc with signature (),(n)->(): coefficients, lowest power\n"
    "first, along the last axis; an empty array gives 0.0.\n\n"
    "Example\n-------\n>>> eos80.polynome_neg(2.0, [1.0, 2.0, 3.0])\n2.75\n";

// NumPy keeps pointers to these for the life of the process.
char kTypes[5] = {NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE};
void *kNoData[1] = {nullptr};
PyUFuncGenericFunction kPolynomeLoop[1] = {&kernel_loop<false>};
PyUFuncGenericFunction kPolynomeNegLoop[1] = {&kernel_loop<true>};
PyUFuncGenericFunction kGeopotentialLoop[1] = {&along_cast_loop<false>};
PyUFuncGenericFunction kBuoyancyLoop[1] = {&along_cast_loop<true>};

const char *kGeopotentialDoc =
    "geopotentialAnomaly(S, T, P)\n\n"
    "Geopotential anomaly along a profile, J/kg: the trapezoid integral of the\n"
    "specific volume anomaly over pressure (Pa), zero at the first sample.\n"
    "A generalized ufunc (n),(n),(n)->(n); eos80.geopotentialAnomaly picks the axis.\n";
const char *kBuoyancyDoc =
    "buoyancyFrequency(S, T, P, latitude)\n\n"
    "Square of the buoyancy frequency along a profile, s^-2, from each sample's\n"
    "neighbours brought adiabatically to its pressure; NaN at the ends.\n"
    "A generalized ufunc (n),(n),(n),()->(n); eos80.buoyancyFrequency picks the axis.\n";

template <std::size_t... I>
std::vector<PyUFuncGenericFunction> *make_loops(std::index_sequence<I...> /*functions*/) {
  return new std::vector<PyUFuncGenericFunction>{&ufunc_loop<I>...};
}

int add(PyObject *module, const char *name, PyObject *ufunc) {
  if (ufunc == nullptr) return -1;
  if (PyModule_AddObject(module, name, ufunc) < 0) {
    Py_DECREF(ufunc);
    return -1;
  }
  return 0;
}

int exec_module(PyObject *module) {
  // NumPy keeps pointers to the loops and the docstrings for the life of
  // the process: made once, never freed.
  static auto *const loops = make_loops(std::make_index_sequence<catalog::functions.size()>{});
  static const auto *const docs = [] {
    auto *d = new std::vector<std::string>(catalog::functions.size());
    std::transform(catalog::functions.begin(), catalog::functions.end(), d->begin(), docstring);
    return d;
  }();
  for (std::size_t i = 0; i < catalog::functions.size(); ++i) {
    const catalog::Function &f = catalog::functions[i];
    PyObject *u =
        PyUFunc_FromFuncAndData(&(*loops)[i], kNoData, kTypes, 1, static_cast<int>(f.arity), 1,
                                PyUFunc_None, f.name, (*docs)[i].c_str(), 0);
    if (add(module, f.name, u) < 0) return -1;
  }
  PyObject *p =
      PyUFunc_FromFuncAndDataAndSignature(kPolynomeLoop, kNoData, kTypes, 1, 2, 1, PyUFunc_None,
                                          "polynome", kPolynomeDoc, 0, "(),(n)->()");
  if (add(module, "polynome", p) < 0) return -1;
  PyObject *q =
      PyUFunc_FromFuncAndDataAndSignature(kPolynomeNegLoop, kNoData, kTypes, 1, 2, 1, PyUFunc_None,
                                          "polynome_neg", kPolynomeNegDoc, 0, "(),(n)->()");
  if (add(module, "polynome_neg", q) < 0) return -1;
  PyObject *g = PyUFunc_FromFuncAndDataAndSignature(kGeopotentialLoop, kNoData, kTypes, 1, 3, 1,
                                                    PyUFunc_None, "geopotentialAnomaly",
                                                    kGeopotentialDoc, 0, "(n),(n),(n)->(n)");
  if (add(module, "geopotentialAnomaly", g) < 0) return -1;
  PyObject *b = PyUFunc_FromFuncAndDataAndSignature(kBuoyancyLoop, kNoData, kTypes, 1, 4, 1,
                                                    PyUFunc_None, "buoyancyFrequency", kBuoyancyDoc,
                                                    0, "(n),(n),(n),()->(n)");
  if (add(module, "buoyancyFrequency", b) < 0) return -1;
  // Each function's result unit and summary, for the Python wrappers.
  PyObject *units = PyDict_New();
  if (units == nullptr) return -1;
  for (const catalog::Function &f : catalog::functions) {
    PyObject *t = Py_BuildValue("(ss)", f.result_unit, f.summary);
    if (t == nullptr || PyDict_SetItemString(units, f.name, t) < 0) {
      Py_XDECREF(t);
      Py_DECREF(units);
      return -1;
    }
    Py_DECREF(t);
  }
  if (PyModule_AddObject(module, "catalog", units) < 0) {
    Py_DECREF(units);
    return -1;
  }
  return PyModule_AddStringConstant(module, "__version__", SEAWATER_VERSION_STRING);
}

int exec_numpy(PyObject *module) {
  import_array1(-1);
  import_umath1(-1);
  return exec_module(module);
}

PyModuleDef_Slot kSlots[] = {{Py_mod_exec, reinterpret_cast<void *>(&exec_numpy)}, {0, nullptr}};

PyModuleDef kModule = {PyModuleDef_HEAD_INIT,
                       "eos80._ufuncs",
                       "NumPy ufuncs of the seawater library.",
                       0,
                       nullptr,
                       kSlots,
                       nullptr,
                       nullptr,
                       nullptr};

}  // namespace

// The name Python looks for: PyInit_ and the module's name, which begins
// with an underscore.
PyMODINIT_FUNC
PyInit__ufuncs() {  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
  return PyModuleDef_Init(&kModule);
}
