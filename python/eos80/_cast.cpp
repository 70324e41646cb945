// The cast layer for Python: the readers and the reduction of a cast are
// the seawater command's own (cast/), so that the package and the command
// give the same doubles. This file only turns arrays and dicts into the
// layer's sources, settings and writers and back.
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

#include "options.hpp"
#include "read/source.hpp"
#include "reduce.hpp"
#include "steps/derived.hpp"
#include "steps/inputs.hpp"
#include "write/cf.hpp"
#include "write/writer.hpp"

namespace {

namespace cast = seawater::cast;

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

PyObject *strings(const std::vector<std::string> &lines) {
  PyObject *list = PyList_New(static_cast<Py_ssize_t>(lines.size()));
  if (list == nullptr) return nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    PyObject *t = text(lines[i]);
    if (t == nullptr) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), t);
  }
  return list;
}

PyObject *header_value(const std::optional<cast::HeaderValue> &v) {
  if (!v) return none();
  return Py_BuildValue("(dlN)", v->value, v->line, text(v->text));
}

// The texts of one keyword's value, as the command's option would take
// them: a list is the option given once for each item; a dict {key:
// value} is the option given "key=value" for each item; a tuple is one
// value of comma-separated parts ("0.03,7"); anything else its str().
bool option_texts(PyObject *value, std::vector<std::string> &out);

bool text_of(PyObject *value, std::string &out) {
  if (PyTuple_Check(value)) {
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(value); ++i) {
      std::string part;
      if (!text_of(PyTuple_GET_ITEM(value, i), part)) return false;
      out += (i == 0 ? "" : ",") + part;
    }
    return true;
  }
  PyObject *s = PyObject_Str(value);
  if (s == nullptr) return false;
  const char *t = PyUnicode_AsUTF8(s);
  if (t != nullptr) out = t;
  Py_DECREF(s);
  return t != nullptr;
}

bool option_texts(PyObject *value, std::vector<std::string> &out) {
  if (PyList_Check(value)) {
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(value); ++i) {
      std::string t;
      if (!text_of(PyList_GET_ITEM(value, i), t)) return false;
      out.push_back(std::move(t));
    }
    return true;
  }
  if (PyDict_Check(value)) {
    PyObject *key = nullptr, *item = nullptr;
    Py_ssize_t pos = 0;
    while (PyDict_Next(value, &pos, &key, &item)) {
      std::string k, v;
      if (!text_of(key, k) || !text_of(item, v)) return false;
      out.push_back(k + "=" + v);
    }
    return true;
  }
  std::string t;
  if (!text_of(value, t)) return false;
  out.push_back(std::move(t));
  return true;
}

// Settings from a dict of keyword -> value (None: not given), read as the
// command reads an option's text (option_texts). False with ValueError
// set, naming the keyword, on a refused value.
bool settings_of(PyObject *options, cast::Settings &settings) {
  if (options == nullptr || options == Py_None) return true;
  if (!PyDict_Check(options)) {
    PyErr_SetString(PyExc_TypeError, "options must be a dict");
    return false;
  }
  PyObject *key = nullptr, *value = nullptr;
  Py_ssize_t pos = 0;
  while (PyDict_Next(options, &pos, &key, &value)) {
    if (value == Py_None) continue;
    const char *name = PyUnicode_AsUTF8(key);
    if (name == nullptr) return false;
    std::vector<std::string> texts;
    if (!option_texts(value, texts)) return false;
    for (const std::string &t : texts)
      if (const auto bad = cast::set_option(settings, name, t)) {
        std::string k = bad->option;
        std::replace(k.begin(), k.end(), '-', '_');
        PyErr_SetString(PyExc_ValueError, (k + ": " + bad->message).c_str());
        return false;
      }
  }
  if (auto bad = cast::check_settings(settings)) {
    std::string k = bad->option;
    std::replace(k.begin(), k.end(), '-', '_');
    PyErr_SetString(PyExc_ValueError, (k.empty() ? bad->message : k + ": " + bad->message).c_str());
    return false;
  }
  return true;
}

// read(path, options) -> dict: the columns (name, unit, description), the
// values as an array of rows (bad values NaN), and what the header says.
PyObject *read(PyObject *, PyObject *args) {
  PyObject *path_obj = nullptr, *options = Py_None;
  if (!PyArg_ParseTuple(args, "O&|O:read", PyUnicode_FSConverter, &path_obj, &options))
    return nullptr;
  const std::string path = PyBytes_AS_STRING(path_obj);
  Py_DECREF(path_obj);
  cast::Settings settings;
  if (!settings_of(options, settings)) return nullptr;
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) {
    errno = errno != 0 ? errno : ENOENT;
    return PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
  }
  std::optional<cast::Error> error;
  std::vector<double> values;
  std::unique_ptr<cast::Source> source;
  Py_BEGIN_ALLOW_THREADS;
  source = cast::open_source(in.get(), settings, error);
  if (source) {
    const std::size_t n = source->header().columns.size();
    std::vector<std::size_t> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = i;
    source->require(all);
    source->set_bad_value(source->header().bad_flag);
    cast::Scan scan;
    scan.v.resize(n);
    while (source->next(scan)) values.insert(values.end(), scan.v.begin(), scan.v.end());
    error = source->error();
  }
  Py_END_ALLOW_THREADS;
  if (error) {
    PyErr_SetString(PyExc_ValueError, cast::format_error(path, *error).c_str());
    return nullptr;
  }
  const cast::Header &h = source->header();
  const cast::CastInfo info = cast::cast_info(h, path);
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
       put(out, "format", text(h.format)) &&
       put(out, "bad_flag", h.bad_flag ? PyFloat_FromDouble(*h.bad_flag) : none()) &&
       put(out, "latitude", header_value(h.latitude)) &&
       put(out, "longitude", header_value(h.longitude)) &&
       put(out, "start_time", text(h.start_time)) && put(out, "interval", text(h.interval)) &&
       put(out, "header", strings(h.lines)) && put(out, "instrument", text(info.instrument)) &&
       put(out, "instrument_file", text(info.instrument_file)) &&
       put(out, "history", strings(info.history));
  if (!ok) {
    Py_DECREF(out);
    return nullptr;
  }
  return out;
}

// The columns and values of a Dataset as a source: NaN is a missing value.
class ArraySource final : public cast::Source {
 public:
  ArraySource(cast::Header header, const double *values, std::size_t rows)
      : values_(values), rows_(rows) {
    header_ = std::move(header);
  }
  bool next(cast::Scan &scan) override {
    if (row_ == rows_) return false;
    const std::size_t n = header_.columns.size();
    const double *v = values_ + row_ * n;
    scan.cell.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      scan.v[i] = v[i];
      scan.cell[i] = std::isnan(v[i]) ? cast::Cell::missing : cast::Cell::number;
    }
    scan.line = static_cast<long>(++row_);
    return true;
  }
  bool rewind() override {
    row_ = 0;
    return true;
  }

 private:
  const double *values_;
  std::size_t rows_;
  std::size_t row_ = 0;
};

// Collects the written columns of every row, and the input row it came
// from (the bin's place, for bins).
class ArrayWriter final : public cast::Writer {
 public:
  void begin(const cast::Context &) override {
    values_.clear();
    index_.clear();
    written_.clear();
  }
  void row(const cast::Scan &scan, const cast::Context &ctx) override {
    if (written_.empty()) columns(ctx);
    for (const std::size_t c : written_) values_.push_back(scan.v[c]);
    index_.push_back(static_cast<double>(scan.index));
    ++rows_;
  }
  void end(const cast::Context &ctx) override {
    if (written_.empty()) columns(ctx);
  }

  std::vector<std::size_t> written_;
  std::vector<double> values_, index_;

 private:
  void columns(const cast::Context &ctx) {
    for (const std::size_t c : ctx.schema.order())
      if (!ctx.schema[c].internal && !ctx.schema[c].omitted) written_.push_back(c);
  }
};

// A header of the columns [(name, unit)] in a format ("csv" or "cnv").
// (With a description as third item, the column's long name.)
bool header_of(PyObject *columns, const char *format, cast::Header &header) {
  header.format = format;
  PyObject *seq = PySequence_Fast(columns, "columns must be a sequence of (name, unit)");
  if (seq == nullptr) return false;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq); ++i) {
    const char *name = nullptr, *unit = nullptr, *description = "";
    if (!PyArg_ParseTuple(PySequence_Fast_GET_ITEM(seq, i), "ss|s", &name, &unit, &description)) {
      Py_DECREF(seq);
      return false;
    }
    header.columns.push_back({name, unit, description});
  }
  Py_DECREF(seq);
  return true;
}

const char *role_name(const cast::ColumnInfo &c) {
  if (c.input) return "input";
  switch (c.role) {
    case cast::Role::bin_centre:
      return "bin_centre";
    case cast::Role::count:
      return "count";
    default:
      return "derived";
  }
}

// What a Dataset's attributes say of its header: {"latitude": float,
// "interval": str, "bad_flag": float, "lines": [str]}, each optional.
bool header_attrs(PyObject *attrs, cast::Header &header) {
  if (attrs == nullptr || attrs == Py_None) return true;
  if (!PyDict_Check(attrs)) {
    PyErr_SetString(PyExc_TypeError, "header must be a dict");
    return false;
  }
  PyObject *v = PyDict_GetItemString(attrs, "latitude");
  if (v != nullptr && v != Py_None) {
    const double lat = PyFloat_AsDouble(v);
    if (PyErr_Occurred()) return false;
    header.latitude = cast::HeaderValue{lat, 0, ""};
  }
  v = PyDict_GetItemString(attrs, "bad_flag");
  if (v != nullptr && v != Py_None) {
    header.bad_flag = PyFloat_AsDouble(v);
    if (PyErr_Occurred()) return false;
  }
  v = PyDict_GetItemString(attrs, "interval");
  if (v != nullptr && v != Py_None) {
    const char *t = PyUnicode_AsUTF8(v);
    if (t == nullptr) return false;
    header.interval = t;
  }
  v = PyDict_GetItemString(attrs, "lines");
  if (v != nullptr && v != Py_None) {
    PyObject *seq = PySequence_Fast(v, "header lines must be a sequence of str");
    if (seq == nullptr) return false;
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq); ++i) {
      const char *t = PyUnicode_AsUTF8(PySequence_Fast_GET_ITEM(seq, i));
      if (t == nullptr) {
        Py_DECREF(seq);
        return false;
      }
      header.lines.emplace_back(t);
    }
    Py_DECREF(seq);
  }
  return true;
}

// A str item of a dict, or "" when it is missing or None; false with the
// error set when it is not a str.
bool text_item(PyObject *dict, const char *key, std::string &out) {
  PyObject *v = dict == Py_None ? nullptr : PyDict_GetItemString(dict, key);
  if (v == nullptr || v == Py_None) return true;
  const char *t = PyUnicode_AsUTF8(v);
  if (t == nullptr) return false;
  out = t;
  return true;
}

// What the NetCDF file of a cast would say of it, from the header dict
// (name, instrument, instrument_file, history as a list of lines,
// longitude, start_time, each optional); the latitude is the header's.
bool cast_info_of(PyObject *dict, const cast::Header &header, cast::CastInfo &info) {
  if (header.latitude) info.latitude = header.latitude->value;
  if (dict == nullptr || dict == Py_None) return true;
  if (!text_item(dict, "name", info.name) || !text_item(dict, "instrument", info.instrument) ||
      !text_item(dict, "instrument_file", info.instrument_file) ||
      !text_item(dict, "start_time", info.start_time))
    return false;
  if (PyObject *h = PyDict_GetItemString(dict, "history"); h != nullptr && h != Py_None) {
    PyObject *seq = PySequence_Fast(h, "history must be a list of lines");
    if (seq == nullptr) return false;
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq); ++i) {
      const char *line = PyUnicode_AsUTF8(PySequence_Fast_GET_ITEM(seq, i));
      if (line == nullptr) {
        Py_DECREF(seq);
        return false;
      }
      info.history.emplace_back(line);
    }
    Py_DECREF(seq);
  }
  if (PyObject *lon = PyDict_GetItemString(dict, "longitude"); lon != nullptr && lon != Py_None) {
    info.longitude = PyFloat_AsDouble(lon);
    if (PyErr_Occurred()) return false;
  }
  return true;
}

PyObject *attributes(const std::vector<cast::Attribute> &list) {
  PyObject *d = PyDict_New();
  for (const cast::Attribute &a : list)
    if (d == nullptr ||
        !put(d, a.name.c_str(), a.is_number ? PyFloat_FromDouble(a.number) : text(a.text))) {
      Py_XDECREF(d);
      return nullptr;
    }
  return d;
}

const char *type_name(cast::CfVariable::Type t) {
  switch (t) {
    case cast::CfVariable::Type::integer:
      return "integer";
    case cast::CfVariable::Type::text:
      return "text";
    case cast::CfVariable::Type::number:
      break;
  }
  return "number";
}

// The NetCDF plan of the run: the dimension, the variables (name, index
// among the written columns or None, type, fill, coordinate, attributes,
// value) and the global attributes.
PyObject *netcdf_plan(const cast::CfPlan &plan, const std::vector<std::size_t> &written) {
  PyObject *vars = PyList_New(0);
  if (vars == nullptr) return nullptr;
  for (const cast::CfVariable &v : plan.variables) {
    PyObject *index = none();
    if (v.column != cast::no_column) {
      Py_DECREF(index);
      index = PyLong_FromSize_t(static_cast<std::size_t>(
          std::find(written.begin(), written.end(), v.column) - written.begin()));
    }
    PyObject *value =
        v.type == cast::CfVariable::Type::text ? text(v.text) : PyFloat_FromDouble(v.value);
    PyObject *row =
        Py_BuildValue("(NNsNNNN)", text(v.name), index, type_name(v.type), PyBool_FromLong(v.fill),
                      PyBool_FromLong(v.coordinate), attributes(v.attributes), value);
    if (row == nullptr || PyList_Append(vars, row) != 0) {
      Py_XDECREF(row);
      Py_DECREF(vars);
      return nullptr;
    }
    Py_DECREF(row);
  }
  return Py_BuildValue("{sNsNsN}", "dimension", text(plan.dimension), "variables", vars, "globals",
                       attributes(plan.globals));
}

// reduce(columns, values, format, header, options, command, call) -> dict
// columns: [(name, unit)]; values: float64 array of rows, NaN where missing;
// header: what the Dataset's attributes say of its header (header_attrs);
// options: {keyword: value} as the command's options; command: "profile"
// (derives) or "process" (the file's columns, processed); call: the call,
// for the NetCDF history (the result's "netcdf": netcdf_plan, what the
// header dict says of the cast read by cast_info_of).
PyObject *reduce(PyObject *, PyObject *args) {
  PyObject *columns = nullptr, *values_obj = nullptr, *header_obj = Py_None, *options = Py_None;
  const char *format = "cnv", *command = "profile", *call = "";
  if (!PyArg_ParseTuple(args, "OO|sOOss:reduce", &columns, &values_obj, &format, &header_obj,
                        &options, &command, &call))
    return nullptr;
  cast::Settings settings;
  settings.command = std::string(command) == "process" ? cast::kProcess : cast::kProfile;
  if (!settings_of(options, settings)) return nullptr;
  cast::Header header;
  if (!header_of(columns, format, header) || !header_attrs(header_obj, header)) return nullptr;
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

  ArraySource source(std::move(header), static_cast<const double *>(PyArray_DATA(values)), rows);
  ArrayWriter writer;
  cast::Reduction reduction(settings);
  cast::RunResult result;
  Py_BEGIN_ALLOW_THREADS;
  result = reduction.run(source, writer);
  Py_END_ALLOW_THREADS;
  if (result.error) {
    PyErr_SetString(PyExc_ValueError, cast::format_error("dataset", *result.error).c_str());
    return nullptr;
  }

  const cast::Schema &schema = reduction.context()->schema;
  cast::CastInfo cast_info;
  if (!cast_info_of(header_obj, reduction.context()->header, cast_info)) return nullptr;
  settings.command_line = call;
  const cast::CfPlan plan = cast::cf_plan(
      schema, writer.written_, reduction.context()->header, cast_info, settings,
      settings.command_line.empty() ? "" : cast::utc_now() + " " + settings.command_line);
  PyObject *info = PyList_New(static_cast<Py_ssize_t>(writer.written_.size()));
  if (info == nullptr) return nullptr;
  for (std::size_t k = 0; k < writer.written_.size(); ++k) {
    const std::size_t c = writer.written_[k];
    const cast::ColumnInfo &ci = schema[c];
    PyList_SET_ITEM(
        info, static_cast<Py_ssize_t>(k),
        Py_BuildValue("(NsnNNNNNN)", text(ci.name), role_name(ci),
                      static_cast<Py_ssize_t>(ci.input ? c : -1), text(ci.unit), text(ci.long_name),
                      text(ci.standard_name), text(ci.comment),
                      PyBool_FromLong(ci.temperature_scale), PyBool_FromLong(ci.changed)));
  }
  const auto m = static_cast<npy_intp>(writer.rows());
  PyObject *out = PyDict_New();
  const bool ok = out != nullptr && put(out, "columns", info) &&
                  put(out, "values",
                      matrix(writer.values_, m, static_cast<npy_intp>(writer.written_.size()))) &&
                  put(out, "rows", matrix(writer.index_, m, 1)) &&
                  put(out, "notes", strings(result.notes)) &&
                  put(out, "renames", strings(schema.renames())) &&
                  put(out, "header_lines", strings(reduction.context()->header_lines)) &&
                  put(out, "interval", text(reduction.context()->interval)) &&
                  put(out, "netcdf", netcdf_plan(plan, writer.written_));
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

// inputs(columns, format, options) -> dict of the columns' roles (indices or
// None), their CF standard names, and the names under which they come out,
// none twice.
PyObject *inputs(PyObject *, PyObject *args) {
  PyObject *columns = nullptr, *options = Py_None;
  const char *format = "cnv";
  if (!PyArg_ParseTuple(args, "O|sO:inputs", &columns, &format, &options)) return nullptr;
  cast::Settings settings;
  if (!settings_of(options, settings)) return nullptr;
  cast::Header header;
  if (!header_of(columns, format, header)) return nullptr;
  cast::Inputs in;
  const auto error = cast::find_inputs(header, settings, in);
  cast::Schema schema;
  for (const cast::Column &c : header.columns) schema.add_input({c.name});
  std::vector<std::string> names, standard(header.columns.size());
  for (const auto &c : schema.columns()) names.push_back(c.name);
  auto index = [&](std::size_t i, cast::Role role) {
    if (error || i == cast::no_column) return none();
    standard[i] = cast::standard_name(role);
    return PyLong_FromSize_t(i);
  };
  PyObject *p = index(in.pressure, cast::Role::pressure);
  PyObject *t = index(in.temperature, cast::Role::temperature);
  PyObject *c = index(in.conductivity, cast::Role::conductivity);
  PyObject *s = index(in.salinity, cast::Role::salinity);
  PyObject *lat = index(in.latitude, cast::Role::latitude);
  const char *scale = in.scale == cast::Scale::its90 ? "ITS-90" : "IPTS-68";
  return Py_BuildValue("{sNsNsNsNsNsNsNsNsNss}", "names", strings(names), "standard_names",
                       strings(standard), "renames", strings(schema.renames()), "pressure", p,
                       "temperature", t, "conductivity", c, "salinity", s, "latitude", lat, "error",
                       error ? text(cast::format_error("dataset", *error)) : none(),
                       "temperature_scale", scale);
}

// options() -> [(keyword, kind, help, [choices])]: the table of options the
// Python functions take.
PyObject *options(PyObject *, PyObject *) {
  PyObject *out = PyList_New(0);
  if (out == nullptr) return nullptr;
  for (const cast::Option &o : cast::options()) {
    if ((o.commands & cast::kFiles) != 0 || (o.commands & cast::kProfile) == 0) continue;
    std::vector<std::string> choices;
    for (const cast::Choice &c : o.choices)
      if (c.shown) choices.emplace_back(c.name);
    PyObject *row = Py_BuildValue("(NiNN)", text(cast::keyword(o)), static_cast<int>(o.kind),
                                  text(o.help), strings(choices));
    if (row == nullptr || PyList_Append(out, row) != 0) {
      Py_XDECREF(row);
      Py_DECREF(out);
      return nullptr;
    }
    Py_DECREF(row);
  }
  return out;
}

PyMethodDef kMethods[] = {
    {"derived_columns", derived_columns, METH_NOARGS,
     "derived_columns() -> list: the table of derived columns."},
    {"inputs", inputs, METH_VARARGS, "inputs(columns, format, options) -> dict: column roles."},
    {"options", options, METH_NOARGS, "options() -> list: the options the functions take."},
    {"read", read, METH_VARARGS, "read(path, options) -> dict: a cast file."},
    {"reduce", reduce, METH_VARARGS,
     "reduce(columns, values, format, header, options, command, call) -> dict: the reduction, "
     "and the NetCDF names and attributes of its columns."},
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
