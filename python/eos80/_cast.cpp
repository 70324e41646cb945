// The cast layer for Python: the .cnv reader and the reduction of a cast,
// the same code as the seawater command's, so that the package and the tool
// give the same doubles.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "derived.hpp"
#include "numbers.hpp"
#include "reader.hpp"
#include "reduce.hpp"

namespace {

namespace cast = seawater::cast;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A new reference to a str, or null with the error set.
PyObject *text(const std::string &s) {
  return PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace");
}

// Sets a dict item from a new reference, stealing it.
bool put(PyObject *dict, const char *key, PyObject *value) {
  if (value == nullptr) return false;
  const int rc = PyDict_SetItemString(dict, key, value);
  Py_DECREF(value);
  return rc == 0;
}

// A rows x columns array of the first rows * columns values.
PyObject *matrix(const std::vector<double> &values, npy_intp rows, npy_intp columns) {
  npy_intp dims[2] = {rows, columns};
  PyObject *a = PyArray_SimpleNew(2, dims, NPY_DOUBLE);
  const auto n = static_cast<std::size_t>(rows * columns);
  if (a != nullptr && n > 0)
    std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject *>(a)), values.data(),
                std::min(n, values.size()) * sizeof(double));
  return a;
}

PyObject *none() {
  Py_INCREF(Py_None);
  return Py_None;
}

PyObject *header_value(const std::optional<cast::HeaderValue> &v) {
  if (!v) return none();
  return Py_BuildValue("(dlN)", v->value, v->line, text(v->text));
}

// read_cnv(path) -> dict: the columns (name, unit, description), the values
// as an array of rows (bad values NaN), and what the header says.
PyObject *read_cnv(PyObject *, PyObject *args) {
  PyObject *path_obj = nullptr;
  if (!PyArg_ParseTuple(args, "O&:read_cnv", PyUnicode_FSConverter, &path_obj)) return nullptr;
  const std::string path = PyBytes_AS_STRING(path_obj);
  Py_DECREF(path_obj);
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) {
    errno = errno != 0 ? errno : ENOENT;
    return PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
  }
  std::optional<cast::Error> error;
  std::vector<double> values;
  std::unique_ptr<cast::Reader> reader;
  Py_BEGIN_ALLOW_THREADS;
  reader = cast::open_reader(in.get(), cast::Format::cnv, error);
  if (reader) {
    const auto &h = reader->header();
    while (!error && reader->next()) {
      const auto &fields = reader->fields();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        double v = 0.0;
        if (auto bad = cast::parse_number(fields[i], v)) {
          error = cast::Error{reader->line(), h.columns[i].name, *bad};
          break;
        }
        values.push_back(h.bad_flag && v == *h.bad_flag ? kNaN : v);
      }
    }
    if (!error && reader->error()) error = reader->error();
  }
  Py_END_ALLOW_THREADS;
  if (error) {
    PyErr_SetString(PyExc_ValueError, cast::format_error(path, *error).c_str());
    return nullptr;
  }
  const cast::Header &h = reader->header();
  PyObject *out = PyDict_New();
  if (out == nullptr) return nullptr;
  PyObject *columns = PyList_New(0);
  bool ok = columns != nullptr;
  for (std::size_t i = 0; ok && i < h.columns.size(); ++i) {
    const cast::Column &c = h.columns[i];
    PyObject *t = Py_BuildValue("(NNN)", text(c.name), text(c.unit), text(c.description));
    ok = t != nullptr && PyList_Append(columns, t) == 0;
    Py_XDECREF(t);
  }
  const auto n = static_cast<npy_intp>(h.columns.size());
  ok = ok && put(out, "columns", columns) &&
       put(out, "values", matrix(values, static_cast<npy_intp>(values.size()) / n, n)) &&
       put(out, "bad_flag", h.bad_flag ? PyFloat_FromDouble(*h.bad_flag) : none()) &&
       put(out, "latitude", header_value(h.latitude)) &&
       put(out, "longitude", header_value(h.longitude)) &&
       put(out, "start_time", text(h.start_time)) && put(out, "interval", text(h.interval));
  if (!ok) {
    Py_DECREF(out);
    return nullptr;
  }
  return out;
}

// Fills arrays from the reduction.
class ArraySink final : public cast::Sink {
 public:
  // Without bins a row for every sample; with bins (carried > 0) a row for
  // every bin as it comes.
  ArraySink(std::size_t rows, std::size_t derived, std::size_t carried, bool binned)
      : derived_count_(derived),
        carried_count_(carried),
        derived_(binned ? 0 : rows * derived, kNaN) {}
  void sample(long index, const double *d) override {
    std::memcpy(derived_.data() + static_cast<std::size_t>(index) * derived_count_, d,
                derived_count_ * sizeof(double));
  }
  void bin(const cast::Bin &b, const double *carried, const double *d) override {
    ++bins_;
    centres_.push_back(b.centre);
    counts_.push_back(static_cast<double>(b.samples));
    carried_.insert(carried_.end(), carried, carried + carried_count_);
    derived_.insert(derived_.end(), d, d + derived_count_);
  }
  std::size_t derived_count_, carried_count_;
  std::vector<double> derived_, carried_, centres_, counts_;
  std::size_t bins_ = 0;
};

// A header of the columns [(name, unit)] in a format ("csv" or "cnv").
bool header_of(PyObject *columns, const char *format, cast::Header &header) {
  header.format = std::string(format) == "csv" ? cast::Format::csv : cast::Format::cnv;
  PyObject *seq = PySequence_Fast(columns, "columns must be a sequence of (name, unit)");
  if (seq == nullptr) return false;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq); ++i) {
    const char *name = nullptr, *unit = nullptr;
    if (!PyArg_ParseTuple(PySequence_Fast_GET_ITEM(seq, i), "ss", &name, &unit)) {
      Py_DECREF(seq);
      return false;
    }
    header.columns.push_back({name, unit, ""});
  }
  Py_DECREF(seq);
  return true;
}

bool parse_part(const char *name, cast::Part &part) {
  const std::string s = name;
  if (s == "all")
    part = cast::Part::all;
  else if (s == "down")
    part = cast::Part::down;
  else if (s == "up")
    part = cast::Part::up;
  else
    return false;
  return true;
}

// reduce(columns, values, format, latitude, reference_pressure, bin, cast,
//        min_samples, sensor, conductivity_unit, temperature_scale) -> dict
// columns: [(name, unit)]; values: float64 array of rows, NaN where missing.
PyObject *reduce(PyObject *, PyObject *args, PyObject *kwargs) {
  static const char *keywords[] = {
      "columns", "values", "format",      "latitude", "header_latitude",   "reference_pressure",
      "bin",     "cast",   "min_samples", "sensor",   "conductivity_unit", "temperature_scale",
      nullptr};
  PyObject *columns = nullptr, *values_obj = nullptr, *latitude_obj = Py_None,
           *header_latitude_obj = Py_None;
  const char *format = "cnv", *part_name = nullptr, *cunit = "mS/cm", *scale = "ipts68";
  double reference = 0.0, width = 0.0;
  long min_samples = 1;
  int sensor = 1;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OO|sOOddzlizz:reduce",
                                   const_cast<char **>(keywords), &columns, &values_obj, &format,
                                   &latitude_obj, &header_latitude_obj, &reference, &width,
                                   &part_name, &min_samples, &sensor, &cunit, &scale))
    return nullptr;
  cast::Header header;
  if (!header_of(columns, format, header)) return nullptr;
  auto *values = reinterpret_cast<PyArrayObject *>(
      PyArray_FROMANY(values_obj, NPY_DOUBLE, 2, 2, NPY_ARRAY_IN_ARRAY));
  if (values == nullptr) return nullptr;
  std::unique_ptr<PyArrayObject, void (*)(PyArrayObject *)> hold(
      values, [](PyArrayObject *a) { Py_DECREF(a); });
  const auto rows = static_cast<std::size_t>(PyArray_DIM(values, 0));
  const auto ncols = static_cast<std::size_t>(PyArray_DIM(values, 1));
  if (ncols != header.columns.size()) {
    PyErr_SetString(PyExc_ValueError, "one column of values for each column name");
    return nullptr;
  }
  const auto *v = static_cast<const double *>(PyArray_DATA(values));

  cast::InputOptions io;
  io.sensor = sensor;
  const std::string cu = cunit;
  io.conductivity_unit = cu == "S/m"     ? cast::ConductivityUnit::S_m
                         : cu == "uS/cm" ? cast::ConductivityUnit::uS_cm
                                         : cast::ConductivityUnit::mS_cm;
  io.temperature_scale = std::string(scale) == "its90" ? cast::Scale::its90 : cast::Scale::ipts68;
  cast::Inputs inputs;
  if (auto e = cast::find_inputs(header, io, inputs)) {
    PyErr_SetString(PyExc_ValueError, cast::format_error("dataset", *e).c_str());
    return nullptr;
  }
  std::optional<double> option;
  std::optional<cast::HeaderValue> from_header;
  if (latitude_obj != Py_None) option = PyFloat_AsDouble(latitude_obj);
  if (header_latitude_obj != Py_None)
    from_header = cast::HeaderValue{PyFloat_AsDouble(header_latitude_obj), 0, ""};
  if (PyErr_Occurred()) return nullptr;
  const cast::Latitude latitude = cast::choose_latitude(inputs, option, from_header);
  if (latitude.error) {
    PyErr_SetString(PyExc_ValueError, "latitude given, and the dataset has a latitude variable");
    return nullptr;
  }
  cast::ReduceOptions ro;
  ro.bin_width = width;
  ro.part = width > 0.0 ? cast::Part::down : cast::Part::all;
  if (part_name != nullptr && !parse_part(part_name, ro.part)) {
    PyErr_Format(PyExc_ValueError, "cast must be 'down', 'up' or 'all', not %R", part_name);
    return nullptr;
  }
  ro.min_samples = min_samples;

  const cast::Plan plan(inputs, latitude.known, reference);
  const std::size_t nd = plan.columns().size();
  ArraySink sink(rows, nd, width > 0.0 ? ncols : 0, width > 0.0);
  std::vector<double> kept;
  long loops = 0, unplaced = 0;
  Py_BEGIN_ALLOW_THREADS;
  std::unique_ptr<cast::CastFilter> filter;
  if (width == 0.0 && ro.part != cast::Part::all) {
    long deepest = -1;
    double max = kNaN;
    for (std::size_t i = 0; i < rows; ++i) {
      const double P = v[i * ncols + inputs.pressure];
      if (P > max || (std::isnan(max) && !std::isnan(P))) {
        max = P;
        deepest = static_cast<long>(i);
      }
    }
    filter = std::make_unique<cast::CastFilter>(ro.part, deepest);
  }
  cast::Reduction reduction(plan, sink.carried_count_, ro, sink);
  cast::Samples samples(inputs, reference);
  const std::size_t x = inputs.has_conductivity() ? inputs.conductivity : inputs.salinity;
  for (std::size_t i = 0; i < rows; ++i) {
    const double *row = v + i * ncols;
    const double P = row[inputs.pressure];
    if (filter && !filter->keep(static_cast<long>(i), P)) continue;
    const double lat = inputs.latitude != cast::no_column ? row[inputs.latitude] : latitude.value;
    reduction.push(samples(P, row[inputs.temperature], row[x], lat), row);
    if (width == 0.0) kept.push_back(static_cast<double>(i));
  }
  reduction.finish();
  loops = filter ? filter->loops() : reduction.loops();
  unplaced = reduction.unplaced();
  Py_END_ALLOW_THREADS;

  // Names as the tool gives them: carried columns first, none twice.
  cast::UniqueNames unique;
  PyObject *carried_names = PyList_New(static_cast<Py_ssize_t>(header.columns.size()));
  PyObject *derived = PyList_New(static_cast<Py_ssize_t>(nd));
  if (carried_names == nullptr || derived == nullptr) {
    Py_XDECREF(carried_names);
    Py_XDECREF(derived);
    return nullptr;
  }
  for (std::size_t i = 0; i < header.columns.size(); ++i)
    PyList_SET_ITEM(carried_names, static_cast<Py_ssize_t>(i),
                    text(unique.add(header.columns[i].name)));
  for (std::size_t i = 0; i < nd; ++i) {
    const cast::Active &a = plan.columns()[i];
    PyList_SET_ITEM(derived, static_cast<Py_ssize_t>(i),
                    Py_BuildValue("(NNNNN)", text(unique.add(a.name)), text(a.column->unit),
                                  text(a.column->long_name), text(a.standard_name),
                                  text(a.column->definition)));
  }
  const bool binned = width > 0.0;
  const std::size_t m = binned ? sink.bins_ : kept.size();
  if (!binned) sink.derived_.resize(m * nd);
  PyObject *out = PyDict_New();
  const bool ok =
      out != nullptr && put(out, "carried_names", carried_names) && put(out, "derived", derived) &&
      put(out, "values",
          matrix(sink.derived_, static_cast<npy_intp>(m), static_cast<npy_intp>(nd))) &&
      put(out, "rows", matrix(binned ? sink.centres_ : kept, static_cast<npy_intp>(m), 1)) &&
      put(out, "counts", matrix(sink.counts_, binned ? static_cast<npy_intp>(m) : 0, 1)) &&
      put(out, "carried",
          matrix(sink.carried_, binned ? static_cast<npy_intp>(m) : 0,
                 static_cast<npy_intp>(ncols))) &&
      put(out, "loops", PyLong_FromLong(loops)) && put(out, "unplaced", PyLong_FromLong(unplaced));
  if (!ok) {
    Py_XDECREF(out);
    return nullptr;
  }
  return out;
}

// derived_columns() -> [(name, unit, long_name, standard_name, definition)]:
// the table of derived columns, every one.
PyObject *derived_columns(PyObject *, PyObject *) {
  PyObject *out = PyList_New(static_cast<Py_ssize_t>(cast::derived_columns.size()));
  if (out == nullptr) return nullptr;
  for (std::size_t i = 0; i < cast::derived_columns.size(); ++i) {
    const cast::DerivedColumn &c = cast::derived_columns[i];
    PyList_SET_ITEM(
        out, static_cast<Py_ssize_t>(i),
        Py_BuildValue("(sssss)", c.name, c.unit, c.long_name, c.standard_name, c.definition));
  }
  return out;
}

// inputs(columns, format, sensor) -> dict of the columns' roles (indices or
// None) and the names under which they come out, none twice.
PyObject *inputs(PyObject *, PyObject *args) {
  PyObject *columns = nullptr;
  const char *format = "cnv";
  int sensor = 1;
  if (!PyArg_ParseTuple(args, "O|si:inputs", &columns, &format, &sensor)) return nullptr;
  cast::Header header;
  if (!header_of(columns, format, header)) return nullptr;
  cast::InputOptions io;
  io.sensor = sensor;
  cast::Inputs in;
  const auto error = cast::find_inputs(header, io, in);
  cast::UniqueNames unique;
  PyObject *names = PyList_New(static_cast<Py_ssize_t>(header.columns.size()));
  if (names == nullptr) return nullptr;
  for (std::size_t i = 0; i < header.columns.size(); ++i)
    PyList_SET_ITEM(names, static_cast<Py_ssize_t>(i), text(unique.add(header.columns[i].name)));
  auto index = [&](std::size_t i) {
    return error || i == cast::no_column ? none() : PyLong_FromSize_t(i);
  };
  return Py_BuildValue("{sNsNsNsNsNsNsN}", "names", names, "pressure", index(in.pressure),
                       "temperature", index(in.temperature), "conductivity", index(in.conductivity),
                       "salinity", index(in.salinity), "latitude", index(in.latitude), "error",
                       error ? text(cast::format_error("dataset", *error)) : none());
}

PyMethodDef kMethods[] = {
    {"derived_columns", derived_columns, METH_NOARGS,
     "derived_columns() -> list: the table of derived columns."},
    {"inputs", inputs, METH_VARARGS, "inputs(columns, format, sensor) -> dict: column roles."},
    {"read_cnv", read_cnv, METH_VARARGS, "read_cnv(path) -> dict: a Sea-Bird .cnv file."},
    {"reduce", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(reduce)),
     METH_VARARGS | METH_KEYWORDS, "reduce(columns, values, ...) -> dict: derived columns."},
    {nullptr, nullptr, 0, nullptr}};

int exec_module(PyObject *) {
  import_array1(-1);
  return 0;
}

PyModuleDef_Slot kSlots[] = {{Py_mod_exec, reinterpret_cast<void *>(&exec_module)}, {0, nullptr}};

PyModuleDef kModule = {PyModuleDef_HEAD_INIT,
                       "eos80._cast",
                       "The seawater command's readers and cast reduction.",
                       0,
                       kMethods,
                       kSlots,
                       nullptr,
                       nullptr,
                       nullptr};

}  // namespace

PyMODINIT_FUNC PyInit__cast() { return PyModuleDef_Init(&kModule); }
