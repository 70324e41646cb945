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
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "catalog.hpp"
#include "catalogue.hpp"
#include "clock.hpp"
#include "files.hpp"
#include "numbers.hpp"
#include "options.hpp"
#include "read/source.hpp"
#include "reduce.hpp"
#include "steps/derived.hpp"
#include "steps/inputs.hpp"
#include "steps/registry.hpp"
#include "text.hpp"
#include "write/cf.hpp"
#include "write/cnv.hpp"
#include "write/cruise.hpp"
#include "write/output.hpp"
#include "write/writer.hpp"

#ifdef SEAWATER_CAST_UNITS
// A test's build of the module, with units of its own (tests/units/),
// which this registers when the module is loaded.
void SEAWATER_CAST_UNITS();
#endif

namespace {

namespace cast = seawater::cast;

// A new reference to a str, or null with the error set.
PyObject *text(const std::string &s) {
  return PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace");
}

// Sea-Bird header text, bytes as they stand (the vendor writes Latin-1),
// as a str of one character a byte, and back: a str of such characters
// only as those bytes, any other as UTF-8.
PyObject *latin1(const std::string &s) {
  return PyUnicode_DecodeLatin1(s.data(), static_cast<Py_ssize_t>(s.size()), nullptr);
}
bool bytes_of(PyObject *str, std::string &out) {
  if (!PyUnicode_Check(str)) {
    PyErr_SetString(PyExc_TypeError, "header text must be str");
    return false;
  }
  PyObject *b = PyUnicode_AsLatin1String(str);
  if (b == nullptr) {
    PyErr_Clear();
    b = PyUnicode_AsUTF8String(str);
    if (b == nullptr) return false;
  }
  out.assign(PyBytes_AS_STRING(b), static_cast<std::size_t>(PyBytes_GET_SIZE(b)));
  Py_DECREF(b);
  return true;
}

// Sets a dict item from a new reference, stealing it.
bool put(PyObject *dict, const char *key, PyObject *value) {
  if (value == nullptr) return false;
  const int rc = PyDict_SetItemString(dict, key, value);
  Py_DECREF(value);
  return rc == 0;
}

// Appends a new reference to a list, stealing it.
bool append(PyObject *list, PyObject *item) {
  if (item == nullptr) return false;
  const int rc = PyList_Append(list, item);
  Py_DECREF(item);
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

PyObject *strings(const std::vector<std::string> &lines,
                  PyObject *(*decode)(const std::string &) = text) {
  PyObject *list = PyList_New(static_cast<Py_ssize_t>(lines.size()));
  if (list == nullptr) return nullptr;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    PyObject *t = decode(lines[i]);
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

// A value as an option's text: a tuple's (or, for parts, a list's) items
// joined by commas ("0.03,7"), anything else its str(). The whole text, a
// NUL included, so that the option refuses it rather than reading the text
// before it.
bool text_of(PyObject *value, std::string &out, bool lists = false) {
  if (PyTuple_Check(value) || (lists && PyList_Check(value))) {
    PyObject *seq = PySequence_Fast(value, "");
    if (seq == nullptr) return false;
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq); ++i) {
      std::string part;
      if (!text_of(PySequence_Fast_GET_ITEM(seq, i), part)) {
        Py_DECREF(seq);
        return false;
      }
      out += (i == 0 ? "" : ",") + part;
    }
    Py_DECREF(seq);
    return true;
  }
  PyObject *s = PyObject_Str(value);
  if (s == nullptr) return false;
  Py_ssize_t size = 0;
  const char *t = PyUnicode_AsUTF8AndSize(s, &size);
  if (t != nullptr) out.assign(t, static_cast<std::size_t>(size));
  Py_DECREF(s);
  return t != nullptr;
}

bool is_bool(PyObject *value) { return PyBool_Check(value) || PyArray_IsScalar(value, Bool); }

// The texts of a keyword's value, as the command's option would take them,
// converted by the option's form: a switch is True (given) or False (not),
// and nothing else; comma-separated parts are a tuple or a list of them, or
// their text; a value given any number of times is a list (each item once)
// or a dict ({key: value} is "key=value" each); a list given to any other
// is the option given once for each item, which it refuses. False with
// ValueError set, naming the keyword, for a value of the wrong type.
bool option_texts(const cast::Option *option, PyObject *value, std::vector<std::string> &out) {
  const cast::Kind kind = option != nullptr ? option->kind : cast::Kind::text;
  if (kind == cast::Kind::flag) {
    if (!is_bool(value)) {
      PyObject *r = PyObject_Repr(value);
      const char *t = r != nullptr ? PyUnicode_AsUTF8(r) : nullptr;
      if (t != nullptr)
        PyErr_Format(PyExc_ValueError, "%s: takes True or False, not %s",
                     cast::keyword(*option).c_str(), t);
      Py_XDECREF(r);
      return false;
    }
    if (PyObject_IsTrue(value) == 1) out.emplace_back();
    return true;
  }
  // True, or the names as a list, a tuple or their text.
  if (kind == cast::Kind::flag_or_list) {
    if (is_bool(value)) {
      if (PyObject_IsTrue(value) == 1) out.emplace_back();
      return true;
    }
    std::string t;
    if (!text_of(value, t, true)) return false;
    out.push_back(std::move(t));
    return true;
  }
  if (kind == cast::Kind::parts) {
    std::string t;
    if (!text_of(value, t, true)) return false;
    out.push_back(std::move(t));
    return true;
  }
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
      out.push_back(k.append("=").append(v));
    }
    return true;
  }
  std::string t;
  if (!text_of(value, t)) return false;
  out.push_back(std::move(t));
  return true;
}

// "keyword: message", or the message alone for none: the face's spelling
// is the message's own.
void option_error(const cast::OptionError &bad) {
  PyErr_SetString(PyExc_ValueError, cast::option_message(cast::Face::python, bad).c_str());
}

// Settings from a dict of keyword -> value (None: not given), read as the
// command reads an option's text (option_texts). False with ValueError
// set, naming the keyword, on a refused value.
bool settings_of(PyObject *options, cast::Settings &settings) {
  settings.face = cast::Face::python;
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
    const cast::Option *option = cast::find_option(name);
    std::vector<std::string> texts;
    if (!option_texts(option, value, texts)) return false;
    // A switch given as False is not given.
    if (option != nullptr &&
        (option->kind == cast::Kind::flag || option->kind == cast::Kind::flag_or_list) &&
        texts.empty())
      continue;
    // Each value in turn; the first refused one is the message.
    if (auto bad = cast::set_option(settings, name, texts)) {
      option_error(*bad);
      return false;
    }
  }
  if (auto bad = cast::check_settings(settings)) {
    option_error(*bad);
    return false;
  }
  return true;
}

// The run's clock into the settings; false with ValueError set for a
// SOURCE_DATE_EPOCH that is not seconds.
bool clock_of(cast::Settings &settings) {
  std::time_t now = 0;
  if (auto bad = cast::read_clock(now)) {
    PyErr_SetString(PyExc_ValueError, bad->c_str());
    return false;
  }
  settings.clock = now;
  return true;
}

// Collects the written columns of every row, and the input row it came
// from (the bin's place, for bins): the sink of Python's arrays.
class ArraySink final : public cast::Sink {
 public:
  void begin(const cast::Context & /*ctx*/) override {
    values_.clear();
    index_.clear();
    written_.clear();
  }
  void row(const cast::Scan &scan, const cast::Context &ctx) override {
    if (written_.empty()) columns(ctx);
    summary.add(scan);
    // cppcheck-suppress useStlAlgorithm
    for (const std::size_t c : written_) values_.push_back(scan.v[c]);
    index_.push_back(static_cast<double>(scan.index));
    ++rows_;
  }
  void end(const cast::Context &ctx) override {
    if (written_.empty()) columns(ctx);
  }

  std::vector<std::size_t> written_;
  std::vector<double> values_, index_;
  cast::CnvSummary summary;  // for the .cnv header the rows would have

 private:
  void columns(const cast::Context &ctx) {
    summary.start(ctx);
    const auto &order = ctx.schema.order();
    std::copy_if(order.begin(), order.end(), std::back_inserter(written_),
                 [&](std::size_t c) { return !ctx.schema[c].internal && !ctx.schema[c].omitted; });
  }
};

// read(path, options) -> dict: the columns (name, unit, description), the
// values as an array of rows (bad values NaN), and what the header says.
PyObject *read(PyObject * /*module*/, PyObject *args) {
  PyObject *path_obj = nullptr, *options = Py_None;
  const char *face = "python";
  if (!PyArg_ParseTuple(args, "O&|Os:read", PyUnicode_FSConverter, &path_obj, &options, &face))
    return nullptr;
  const std::string path = PyBytes_AS_STRING(path_obj);
  Py_DECREF(path_obj);
  cast::Settings settings;
  if (!settings_of(options, settings) || !clock_of(settings)) return nullptr;
  // A command of its own on the module (eos80-plot) spells the options as
  // the command line does in what the reader says.
  if (std::string_view(face) == "command") settings.face = cast::Face::command;
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) {
    errno = errno != 0 ? errno : ENOENT;
    return PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
  }
  // The run of no stage into arrays: the columns as a run names them, with
  // their printed forms learnt as a run learns them, for write_cnv.
  settings.command = cast::kProcess;
  std::optional<cast::Error> error;
  std::unique_ptr<cast::Source> source;
  std::optional<ArraySink> sink;
  cast::RunResult result;
  cast::Reduction reduction(settings);
  Py_BEGIN_ALLOW_THREADS;
  source = cast::open_source(in.get(), settings, error);
  if (source) {
    // Every field a number.
    std::vector<std::size_t> all(source->header().columns.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    source->require(all);
    sink.emplace();
    result = reduction.run(*source, *sink, path);
    error = result.error;
  }
  Py_END_ALLOW_THREADS;
  if (error) {
    PyErr_SetString(PyExc_ValueError, cast::format_error(path, *error).c_str());
    return nullptr;
  }
  const cast::Schema &schema = reduction.context()->schema;
  const std::vector<double> &values = sink->values_;
  const cast::Header &h = source->header();
  const cast::CastInfo info = cast::cast_info(h, path, *settings.clock);
  // What the reader said of the header, then of the scans (those lost),
  // and what a run of no step says of the cast (that it has none), as the
  // command says them.
  const std::vector<std::string> &notes = result.notes;
  PyObject *out = PyDict_New();
  if (out == nullptr) return nullptr;
  PyObject *columns = PyList_New(0);
  bool ok = columns != nullptr;
  // The columns written, in their order: the file's (a .psa may leave some
  // out and order them), then those derived (the vendor's, --derive).
  for (std::size_t k = 0; ok && k < sink->written_.size(); ++k) {
    const std::size_t i = sink->written_[k];
    const cast::ColumnInfo &column = schema[i];
    const bool input = i < h.columns.size();
    const std::string &description = input ? h.columns[i].description : column.description;
    PyObject *t = Py_BuildValue("(NNNNN)", text(input ? h.columns[i].name : column.name),
                                text(input ? h.columns[i].unit : column.unit), text(description),
                                latin1(cast::cnv_definition(column)), text(cast::cnv_form(column)));
    ok = t != nullptr && PyList_Append(columns, t) == 0;
    Py_XDECREF(t);
  }
  const auto n = static_cast<npy_intp>(sink->written_.size());
  ok = ok && put(out, "columns", columns) &&
       put(out, "values", matrix(values, static_cast<npy_intp>(sink->rows()), n)) &&
       put(out, "format", text(h.format)) &&
       put(out, "bad_flag", h.bad_flag ? PyFloat_FromDouble(*h.bad_flag) : none()) &&
       put(out, "latitude", header_value(h.latitude)) &&
       put(out, "longitude", header_value(h.longitude)) &&
       put(out, "start_time", text(h.start_time)) &&
       put(out, "start_time_source", text(h.start_time_source)) &&
       put(out, "interval", text(h.interval)) && put(out, "header", strings(h.lines, latin1)) &&
       put(out, "instrument", text(info.instrument)) &&
       put(out, "instrument_file", text(info.instrument_file)) &&
       put(out, "history", strings(info.history)) && put(out, "notes", strings(notes));
  if (!ok) {
    Py_DECREF(out);
    return nullptr;
  }
  return out;
}

// The columns and values of a Dataset as a source: NaN is a missing value.
// A row's line is the one it has in the .cnv of the header's lines (those
// before *END*): the line a note names is the file's, as the command says
// it of that file.
class ArraySource final : public cast::Source {
 public:
  ArraySource(cast::Header header, const double *values, std::size_t rows)
      : values_(values), rows_(rows), before_(header.lines.empty() ? 0 : header.lines.size() + 1) {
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
    scan.line = static_cast<long>(before_ + ++row_);
    return true;
  }
  bool rewind() override {
    row_ = 0;
    return true;
  }

 private:
  const double *values_;
  std::size_t rows_;
  std::size_t before_;  // the lines above the first row: the header's and *END*
  std::size_t row_ = 0;
};

// A header of the columns [(name, unit)] in a format ("csv" or "cnv"),
// with a description as third item (the column's long name), and a .cnv
// name line's text (a str of Latin-1) and printed form ("%11.4f", "" for
// none) as fourth and fifth, as read() gives them.
bool header_of(PyObject *columns, const char *format, cast::Header &header) {
  const cast::Format *reader = cast::find_format(format);
  if (reader == nullptr) {
    PyErr_Format(PyExc_ValueError, "no format %s", format);
    return false;
  }
  header.format = format;
  header.traits = reader->traits;
  PyObject *seq = PySequence_Fast(columns, "columns must be a sequence of (name, unit)");
  if (seq == nullptr) return false;
  bool ok = true;
  for (Py_ssize_t i = 0; ok && i < PySequence_Fast_GET_SIZE(seq); ++i) {
    const char *name = nullptr, *unit = nullptr, *description = "", *form = "";
    PyObject *definition = nullptr;
    cast::Column c;
    ok = PyArg_ParseTuple(PySequence_Fast_GET_ITEM(seq, i), "ss|sUs", &name, &unit, &description,
                          &definition, &form) != 0 &&
         (definition == nullptr || bytes_of(definition, c.definition));
    if (!ok) break;
    c.name = name;
    // A .cnv column's name as the file's bytes would give it: one character
    // a byte (read() gives Latin-1), made UTF-8 as the reader makes it.
    if (definition != nullptr) {
      PyObject *n = PyUnicode_FromString(name);
      ok = n != nullptr && bytes_of(n, c.name);
      Py_XDECREF(n);
      if (!ok) break;
      c.name = cast::to_utf8(c.name);
    }
    c.unit = unit;
    c.description = description;
    // Its printed form, which no text of a Dataset shows.
    cast::ColumnInfo printed;
    if (!cast::set_cnv_form(printed, form)) {
      PyErr_SetString(PyExc_ValueError, (c.name + ": \"" + form +
                                         "\" is not a .cnv column's form (%11.4f, %11.3e, %11d)")
                                            .c_str());
      ok = false;
      break;
    }
    c.print = printed.print;
    c.decimals = printed.decimals;
    c.width = printed.width;
    header.columns.push_back(std::move(c));
  }
  Py_DECREF(seq);
  return ok;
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
      std::string line;
      if (!bytes_of(PySequence_Fast_GET_ITEM(seq, i), line)) {
        Py_DECREF(seq);
        return false;
      }
      header.lines.push_back(std::move(line));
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
// longitude, start_time, start_time_source, each optional); the latitude
// is the header's.
bool cast_info_of(PyObject *dict, const cast::Header &header, cast::CastInfo &info) {
  if (header.latitude) info.latitude = header.latitude->value;
  if (dict == nullptr || dict == Py_None) return true;
  if (!text_item(dict, "name", info.name) || !text_item(dict, "instrument", info.instrument) ||
      !text_item(dict, "instrument_file", info.instrument_file) ||
      !text_item(dict, "start_time", info.start_time) ||
      !text_item(dict, "start_time_source", info.start_time_source))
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
// value, the coordinates attribute) and the global attributes.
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
    PyObject *row = Py_BuildValue("(NNsNNNNN)", text(v.name), index, type_name(v.type),
                                  PyBool_FromLong(v.fill), PyBool_FromLong(v.coordinate),
                                  attributes(v.attributes), value, text(v.coordinates));
    if (!append(vars, row)) {
      Py_DECREF(vars);
      return nullptr;
    }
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
PyObject *reduce(PyObject * /*module*/, PyObject *args) {
  PyObject *columns = nullptr, *values_obj = nullptr, *header_obj = Py_None, *options = Py_None;
  const char *format = "cnv", *command = "profile", *call = "";
  if (!PyArg_ParseTuple(args, "OO|sOOss:reduce", &columns, &values_obj, &format, &header_obj,
                        &options, &command, &call))
    return nullptr;
  cast::Settings settings;
  settings.command = std::string(command) == "process" ? cast::kProcess : cast::kProfile;
  if (!settings_of(options, settings) || !clock_of(settings)) return nullptr;
  cast::Header header;
  if (!header_of(columns, format, header) || !header_attrs(header_obj, header)) return nullptr;
  // The Dataset's name (its source), for the header lines that name the
  // input (# binavg_in).
  std::string input_name;
  if (header_obj != Py_None && PyDict_Check(header_obj) &&
      !text_item(header_obj, "name", input_name))
    return nullptr;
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
  ArraySink writer;
  cast::Reduction reduction(settings);
  cast::RunResult result;
  Py_BEGIN_ALLOW_THREADS;
  result = reduction.run(source, writer, input_name);
  Py_END_ALLOW_THREADS;
  if (result.error) {
    PyErr_SetString(PyExc_ValueError, cast::format_error("dataset", *result.error).c_str());
    return nullptr;
  }

  const cast::Schema &schema = reduction.context()->schema;
  cast::CastInfo cast_info;
  if (!cast_info_of(header_obj, reduction.context()->header, cast_info)) return nullptr;
  settings.command_line = call;
  // Whether the bin centres, where there are some, can be the coordinate.
  bool one_way = true;
  for (std::size_t k = 0; k < writer.written_.size(); ++k)
    if (schema[writer.written_[k]].role == cast::Role::bin_centre)
      one_way =
          cast::strictly_monotonic(writer.values_.data() + k,
                                   static_cast<std::size_t>(writer.rows()), writer.written_.size());
  const cast::CfPlan plan =
      cast::cf_plan(schema, writer.written_, reduction.context()->header, cast_info, settings,
                    settings.command_line.empty()
                        ? ""
                        : cast::utc_stamp(reduction.context()->clock) + " " + settings.command_line,
                    one_way);
  // What the NetCDF file leaves out, where one is asked for (profile,
  // as_netcdf), where the command's writer says it: before the stages'
  // notes.
  if (!settings.command_line.empty()) {
    std::vector<std::string> said = plan.notes;
    if (!plan.missing.empty())
      said.push_back(cast::feature_note(plan.missing, false, settings.face));
    const auto at = result.notes.begin() + static_cast<std::ptrdiff_t>(
                                               std::min(result.written_notes, result.notes.size()));
    result.notes.insert(at, said.begin(), said.end());
  }
  // How a .cnv writes each column, and the header it would have.
  PyObject *cnv = PyList_New(static_cast<Py_ssize_t>(writer.written_.size()));
  if (cnv == nullptr) return nullptr;
  for (std::size_t k = 0; k < writer.written_.size(); ++k) {
    const cast::ColumnInfo &ci = schema[writer.written_[k]];
    PyList_SET_ITEM(
        cnv, static_cast<Py_ssize_t>(k),
        Py_BuildValue("(NN)", latin1(cast::cnv_definition(ci)), text(cast::cnv_form(ci))));
  }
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
                  put(out, "netcdf", netcdf_plan(plan, writer.written_)) && put(out, "cnv", cnv) &&
                  put(out, "cnv_header",
                      strings(cast::cnv_header(*reduction.context(), writer.summary), latin1));
  if (!ok) {
    Py_XDECREF(out);
    return nullptr;
  }
  return out;
}

// write_cnv(columns, values, header, path): the columns and values as the
// .cnv `seawater process` writes of them, through its writer, to path (a
// file only when the whole write succeeds). columns and header as for
// reduce(); the header's lines are the file's ("*END*" left out).
PyObject *write_cnv(PyObject * /*module*/, PyObject *args) {
  PyObject *columns = nullptr, *values_obj = nullptr, *header_obj = Py_None, *path_obj = nullptr;
  if (!PyArg_ParseTuple(args, "OOOO&:write_cnv", &columns, &values_obj, &header_obj,
                        PyUnicode_FSConverter, &path_obj))
    return nullptr;
  const std::string path = PyBytes_AS_STRING(path_obj);
  Py_DECREF(path_obj);
  cast::Settings settings;
  settings.command = cast::kProcess;
  if (!clock_of(settings)) return nullptr;
  cast::Header header;
  if (!header_of(columns, "cnv", header) || !header_attrs(header_obj, header)) return nullptr;
  auto *values = reinterpret_cast<PyArrayObject *>(
      PyArray_FROMANY(values_obj, NPY_DOUBLE, 2, 2, NPY_ARRAY_IN_ARRAY));
  if (values == nullptr) return nullptr;
  std::unique_ptr<PyArrayObject, void (*)(PyArrayObject *)> hold(
      values, [](PyArrayObject *a) { Py_DECREF(a); });
  const auto rows = static_cast<std::size_t>(PyArray_DIM(values, 0));
  if (static_cast<std::size_t>(PyArray_DIM(values, 1)) != header.columns.size()) {
    PyErr_SetString(PyExc_ValueError, "one column of values for each column name");
    return nullptr;
  }
  ArraySource source(std::move(header), static_cast<const double *>(PyArray_DATA(values)), rows);
  cast::RunResult result;
  int error = 0;
  Py_BEGIN_ALLOW_THREADS;
  cast::OutputFile file(path);
  cast::Target target{file.open(), file.path()};
  if (target.file == nullptr) {
    error = errno != 0 ? errno : EIO;
  } else {
    std::unique_ptr<cast::Sink> writer = cast::cnv_writer(target, settings);
    cast::Reduction reduction(settings);
    result = reduction.run(source, *writer);
    error = result.write_errno;
    if (error == 0 && !result.error) error = file.commit();
  }
  Py_END_ALLOW_THREADS;
  if (result.error) {
    PyErr_SetString(PyExc_ValueError, cast::format_error("dataset", *result.error).c_str());
    return nullptr;
  }
  if (error != 0) {
    errno = error;
    return PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
  }
  return none();
}

// The command a face runs: "profile" (derives) or "process".
cast::Command command_named(const char *command) {
  return std::string_view(command) == "process" ? cast::kProcess : cast::kProfile;
}

// clock() -> int: the run's instant in seconds since 1970, SOURCE_DATE_EPOCH
// where it is set; ValueError where it is not seconds.
PyObject *run_clock(PyObject * /*module*/, PyObject * /*args*/) {
  std::time_t now = 0;
  if (auto bad = cast::read_clock(now)) {
    PyErr_SetString(PyExc_ValueError, bad->c_str());
    return nullptr;
  }
  return PyLong_FromLongLong(static_cast<long long>(now));
}

// A list of str as strings; false with the error set.
bool string_list(PyObject *list, std::vector<std::string> &out, bool paths = false) {
  PyObject *seq = PySequence_Fast(list, "a sequence of str");
  if (seq == nullptr) return false;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq); ++i) {
    PyObject *item = PySequence_Fast_GET_ITEM(seq, i);
    PyObject *bytes = nullptr;
    if (paths ? PyUnicode_FSConverter(item, &bytes) == 0
              : (bytes = PyUnicode_AsUTF8String(item)) == nullptr) {
      Py_DECREF(seq);
      return false;
    }
    out.emplace_back(PyBytes_AS_STRING(bytes), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes)));
    Py_DECREF(bytes);
  }
  Py_DECREF(seq);
  return true;
}

// A 1-D array of the values.
PyObject *vector(const std::vector<double> &values) {
  auto n = static_cast<npy_intp>(values.size());
  PyObject *a = PyArray_SimpleNew(1, &n, NPY_DOUBLE);
  if (a != nullptr && n > 0)
    std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject *>(a)), values.data(),
                values.size() * sizeof(double));
  return a;
}

// A list of int.
template <class Indices>
PyObject *index_list(const Indices &indices) {
  PyObject *out = PyList_New(static_cast<Py_ssize_t>(indices.size()));
  for (std::size_t i = 0; out != nullptr && i < indices.size(); ++i) {
    PyObject *k = PyLong_FromSize_t(static_cast<std::size_t>(indices[i]));
    if (k == nullptr) {
      Py_DECREF(out);
      return nullptr;
    }
    PyList_SET_ITEM(out, static_cast<Py_ssize_t>(i), k);
  }
  return out;
}

PyObject *fs_text(const std::string &s) {
  return PyUnicode_DecodeFSDefaultAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
}

// check(options, command): the options as a run of the command ("process"
// or "profile") checks them; ValueError naming the keyword.
PyObject *check(PyObject * /*module*/, PyObject *args) {
  PyObject *options = Py_None;
  const char *command = "process";
  if (!PyArg_ParseTuple(args, "Os:check", &options, &command)) return nullptr;
  cast::Settings settings;
  settings.command = command_named(command);
  if (!settings_of(options, settings)) return nullptr;
  return none();
}

// outputs(inputs, options, command) -> [(output, refusal or None)]: where
// each cast goes in the options' output_dir, as --output-dir names it, and
// why it may not go there (an input before it goes there already). The
// options are checked as a run checks them (ValueError).
PyObject *outputs(PyObject * /*module*/, PyObject *args) {
  PyObject *inputs_obj = nullptr, *options = Py_None;
  const char *command = "process";
  if (!PyArg_ParseTuple(args, "OOs:outputs", &inputs_obj, &options, &command)) return nullptr;
  cast::Settings settings;
  settings.command = command_named(command);
  std::vector<std::string> paths;
  if (!string_list(inputs_obj, paths, true) || !settings_of(options, settings)) return nullptr;
  const std::string &dir = settings.get<cast::OutputSettings>().output_dir;
  const char *extension = cast::output_format(settings).extension;
  std::vector<std::string> outs(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i)
    outs[i] = cast::output_in(dir, paths[i], extension);
  PyObject *out = PyList_New(0);
  for (std::size_t i = 0; out != nullptr && i < paths.size(); ++i) {
    const auto refused = cast::written_already(paths, outs, i);
    if (!append(out, Py_BuildValue("(NN)", fs_text(outs[i]), refused ? text(*refused) : none()))) {
      Py_DECREF(out);
      return nullptr;
    }
  }
  return out;
}

// What a run of a cast file said: its notes, its error (None for none),
// its exit status and the rows it wrote.
PyObject *file_run(const cast::FileRun &run) {
  return Py_BuildValue("{sNsNsisl}", "notes", strings(run.notes), "error",
                       run.error.empty() ? none() : text(run.error), "status", run.status, "rows",
                       run.rows);
}

// Settings of a face's run of files: the options, the command, the run's
// clock and the call that the NetCDF history ends with.
bool file_settings(PyObject *options, const char *command, long long clock, const char *call,
                   cast::Settings &settings) {
  settings.command = command_named(command);
  if (!settings_of(options, settings)) return false;
  settings.clock = static_cast<std::time_t>(clock);
  settings.command_line = call;
  return true;
}

// reduce_file(input, output, options, command, clock, call) -> dict: the
// cast file into its file in the options' output_dir (made when it is not
// there), as `seawater process|profile --output-dir` writes it (file_run).
// The GIL is released while the cast is reduced.
PyObject *reduce_file(PyObject * /*module*/, PyObject *args) {
  PyObject *input_obj = nullptr, *output_obj = nullptr, *options = Py_None;
  const char *command = "process", *call = "";
  long long clock = 0;
  if (!PyArg_ParseTuple(args, "O&O&OsLs:reduce_file", PyUnicode_FSConverter, &input_obj,
                        PyUnicode_FSConverter, &output_obj, &options, &command, &clock, &call))
    return nullptr;
  const std::string input = PyBytes_AS_STRING(input_obj), output = PyBytes_AS_STRING(output_obj);
  Py_DECREF(input_obj);
  Py_DECREF(output_obj);
  cast::Settings settings;
  if (!file_settings(options, command, clock, call, settings)) return nullptr;
  cast::FileRun run;
  Py_BEGIN_ALLOW_THREADS;
  const auto refused = cast::make_output_dir(settings.get<cast::OutputSettings>().output_dir);
  run = refused ? *refused : cast::reduce_file(input, output, settings, nullptr, true);
  Py_END_ALLOW_THREADS;
  return file_run(run);
}

// A cast's run as a cast of a cruise whose file is made elsewhere: its
// plan, what the file says of it, and its written columns' values, every
// row.
class CruisePart final : public cast::CruiseMember {
 public:
  using CruiseMember::CruiseMember;
  void begin(const cast::Context & /*ctx*/) override {}

  // The written columns.
  std::size_t width() const { return columns().size(); }

  cast::CastInfo info;
  cast::CfPlan plan;
  std::vector<double> values;  // row after row, a value of each written column

 private:
  std::optional<std::string> join(const cast::Context & /*ctx*/, const cast::CastInfo &i,
                                  const cast::CfPlan &p) override {
    info = i;
    plan = p;
    return std::nullopt;
  }
  void take(const cast::Scan &scan) override {
    // cppcheck-suppress useStlAlgorithm
    for (const std::size_t c : columns()) values.push_back(scan.v[c]);
  }
};

PyObject *attribute_list(const std::vector<cast::Attribute> &list) {
  PyObject *out = PyList_New(0);
  for (const cast::Attribute &a : list)
    if (out == nullptr || !append(out, Py_BuildValue("(NNdN)", text(a.name), text(a.text), a.number,
                                                     PyBool_FromLong(a.is_number)))) {
      Py_XDECREF(out);
      return nullptr;
    }
  return out;
}

bool attributes_from(PyObject *list, std::vector<cast::Attribute> &out) {
  PyObject *seq = PySequence_Fast(list, "attributes must be a list");
  if (seq == nullptr) return false;
  bool ok = true;
  for (Py_ssize_t i = 0; ok && i < PySequence_Fast_GET_SIZE(seq); ++i) {
    const char *name = nullptr, *value = nullptr;
    int is_number = 0;
    cast::Attribute a;
    ok = PyArg_ParseTuple(PySequence_Fast_GET_ITEM(seq, i), "ssdp", &name, &value, &a.number,
                          &is_number) != 0;
    if (!ok) break;
    a.name = name;
    a.text = value;
    a.is_number = is_number != 0;
    out.push_back(std::move(a));
  }
  Py_DECREF(seq);
  return ok;
}

constexpr cast::CfVariable::Type kTypes[] = {
    cast::CfVariable::Type::number, cast::CfVariable::Type::integer, cast::CfVariable::Type::text};

// A cast's plan as a cruise reads it (join), and back: the vertical, what
// it lacks for a CF profile, and each variable (name, written column or
// not, type, coordinate, fill, attributes, value, text).
PyObject *plan_object(const cast::CfPlan &plan) {
  PyObject *vars = PyList_New(0);
  for (const cast::CfVariable &v : plan.variables) {
    const int type = static_cast<int>(std::find(std::begin(kTypes), std::end(kTypes), v.type) -
                                      std::begin(kTypes));
    if (vars == nullptr ||
        !append(vars, Py_BuildValue("(NNiNNNdN)", text(v.name),
                                    PyBool_FromLong(v.column != cast::no_column), type,
                                    PyBool_FromLong(v.coordinate), PyBool_FromLong(v.fill),
                                    attribute_list(v.attributes), v.value, text(v.text)))) {
      Py_XDECREF(vars);
      return nullptr;
    }
  }
  return Py_BuildValue("{sNsNsN}", "vertical", text(plan.vertical), "missing",
                       strings(plan.missing), "variables", vars);
}

bool plan_from(PyObject *dict, cast::CfPlan &plan) {
  PyObject *missing = PyDict_GetItemString(dict, "missing");
  PyObject *vars = PyDict_GetItemString(dict, "variables");
  if (!text_item(dict, "vertical", plan.vertical) || missing == nullptr || vars == nullptr ||
      !string_list(missing, plan.missing)) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "not a cast's plan");
    return false;
  }
  PyObject *seq = PySequence_Fast(vars, "variables must be a list");
  if (seq == nullptr) return false;
  bool ok = true;
  std::size_t written = 0;
  for (Py_ssize_t i = 0; ok && i < PySequence_Fast_GET_SIZE(seq); ++i) {
    const char *name = nullptr, *value_text = nullptr;
    int column = 0, type = 0, coordinate = 0, fill = 0;
    PyObject *attrs = nullptr;
    cast::CfVariable v;
    ok = PyArg_ParseTuple(PySequence_Fast_GET_ITEM(seq, i), "spippOds", &name, &column, &type,
                          &coordinate, &fill, &attrs, &v.value, &value_text) != 0 &&
         attributes_from(attrs, v.attributes);
    if (!ok) break;
    if (type < 0 || type > 2) {
      PyErr_SetString(PyExc_ValueError, "not a variable's type");
      ok = false;
      break;
    }
    v.name = name;
    v.column = column != 0 ? written++ : cast::no_column;
    v.type = kTypes[type];
    v.coordinate = coordinate != 0;
    v.fill = fill != 0;
    v.text = value_text;
    plan.variables.push_back(std::move(v));
  }
  Py_DECREF(seq);
  return ok;
}

// cruise_part(input, options, clock) -> dict: the cast file reduced as a
// cast of `seawater profile ... --output cruise.nc` (file_run), with what
// the cruise needs of it: "info" (its name, history, instrument), "plan"
// (plan_object), "values" (each written column's rows, an array of
// columns), and "centres" (for casts of pressure or depth bins, each row's
// bin centre; else None). The GIL is released while it is reduced.
PyObject *cruise_part(PyObject * /*module*/, PyObject *args) {
  PyObject *input_obj = nullptr, *options = Py_None;
  long long clock = 0;
  if (!PyArg_ParseTuple(args, "O&OL:cruise_part", PyUnicode_FSConverter, &input_obj, &options,
                        &clock))
    return nullptr;
  const std::string input = PyBytes_AS_STRING(input_obj);
  Py_DECREF(input_obj);
  cast::Settings settings;
  if (!file_settings(options, "profile", clock, "", settings)) return nullptr;
  CruisePart part(settings, input);
  cast::FileRun run;
  Py_BEGIN_ALLOW_THREADS;
  run = cast::reduce_file(input, "", settings, &part);
  Py_END_ALLOW_THREADS;
  PyObject *out = file_run(run);
  if (out == nullptr || !run.error.empty()) return out;
  const std::size_t w = part.width(), n = w == 0 ? 0 : part.values.size() / w;
  // Column after column: each variable's rows in one piece.
  std::vector<double> columns(part.values.size());
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t k = 0; k < w; ++k) columns[k * n + r] = part.values[r * w + k];
  PyObject *centres = none();
  if (cast::cruise_holds(settings)) {
    std::size_t k = 0;
    for (const cast::CfVariable &v : part.plan.variables) {
      if (v.column == cast::no_column) continue;
      if (v.name == part.plan.vertical) {
        Py_DECREF(centres);
        centres = vector(std::vector<double>(columns.begin() + static_cast<long>(k * n),
                                             columns.begin() + static_cast<long>((k + 1) * n)));
        break;
      }
      ++k;
    }
  }
  const bool ok =
      put(out, "info",
          Py_BuildValue("{sNsNsN}", "name", text(part.info.name), "history",
                        strings(part.info.history), "instrument", text(part.info.instrument))) &&
      put(out, "plan", plan_object(part.plan)) &&
      put(out, "values", matrix(columns, static_cast<npy_intp>(w), static_cast<npy_intp>(n))) &&
      put(out, "centres", centres);
  if (!ok) {
    Py_DECREF(out);
    return nullptr;
  }
  return out;
}

const char *kind_name(cast::CruiseVariable::Kind kind) {
  switch (kind) {
    case cast::CruiseVariable::Kind::centres:
      return "centres";
    case cast::CruiseVariable::Kind::profile:
      return "profile";
    case cast::CruiseVariable::Kind::row_size:
      return "row_size";
    case cast::CruiseVariable::Kind::column:
      break;
  }
  return "column";
}

// cruise_layout(casts, parts, options, clock, call) -> dict: the file of
// the cruise of those casts (their names as given), from what
// cruise_part gave of each ("info", "plan", "values"' rows, "centres"), as
// `seawater profile ... --output cruise.nc` lays it out, its history ending
// in the call: its "dimensions" [(name, length, unlimited)], its
// "variables" in the file's order [(kind, index, name, dims, type, fill,
// attributes, coordinates, missing)], "globals", each cast's "members"
// (the cruise's variable of each of its written columns), "bins" (binned:
// each cast's rows' places on the centres; else None), "centres", the
// profiles' "names" and their "latitude", "longitude" and "time" (NaN
// where a cast has none). A cast that cannot join the others is a
// ValueError naming it.
PyObject *cruise_layout(PyObject * /*module*/, PyObject *args) {
  PyObject *casts_obj = nullptr, *parts = nullptr, *options = Py_None;
  long long clock = 0;
  const char *call = "";
  if (!PyArg_ParseTuple(args, "OOOLs:cruise_layout", &casts_obj, &parts, &options, &clock, &call))
    return nullptr;
  cast::Settings settings;
  std::vector<std::string> casts;
  if (!string_list(casts_obj, casts, true) ||
      !file_settings(options, "profile", clock, call, settings))
    return nullptr;
  cast::CruiseLayout layout(settings, casts);
  layout.set_clock(static_cast<std::time_t>(clock));
  PyObject *seq = PySequence_Fast(parts, "parts must be a list");
  if (seq == nullptr) return nullptr;
  std::unique_ptr<PyObject, void (*)(PyObject *)> hold(seq, [](PyObject *o) { Py_DECREF(o); });
  if (static_cast<std::size_t>(PySequence_Fast_GET_SIZE(seq)) != casts.size()) {
    PyErr_SetString(PyExc_ValueError, "one part for each cast");
    return nullptr;
  }
  for (std::size_t i = 0; i < casts.size(); ++i) {
    PyObject *part = PySequence_Fast_GET_ITEM(seq, static_cast<Py_ssize_t>(i));
    PyObject *info_obj = PyDict_Check(part) ? PyDict_GetItemString(part, "info") : nullptr;
    PyObject *plan_obj = PyDict_Check(part) ? PyDict_GetItemString(part, "plan") : nullptr;
    PyObject *count_obj = PyDict_Check(part) ? PyDict_GetItemString(part, "rows") : nullptr;
    if (info_obj == nullptr || plan_obj == nullptr || count_obj == nullptr) {
      PyErr_SetString(PyExc_ValueError, "not a cast's part");
      return nullptr;
    }
    cast::CastInfo info;
    cast::CfPlan plan;
    PyObject *history = PyDict_GetItemString(info_obj, "history");
    if (!text_item(info_obj, "name", info.name) ||
        !text_item(info_obj, "instrument", info.instrument) ||
        (history != nullptr && !string_list(history, info.history)) || !plan_from(plan_obj, plan))
      return nullptr;
    if (auto why = layout.join(i, info, plan)) {
      PyErr_SetString(PyExc_ValueError, cast::format_error(casts[i] == "-" ? "<stdin>" : casts[i],
                                                           cast::Error{0, "", *why})
                                            .c_str());
      return nullptr;
    }
    cast::CruiseProfile &p = layout.profile(i);
    p.count = PyLong_AsSize_t(count_obj);
    if (PyErr_Occurred()) return nullptr;
    PyObject *centres = PyDict_GetItemString(part, "centres");
    if (centres != nullptr && centres != Py_None) {
      auto *a = reinterpret_cast<PyArrayObject *>(
          PyArray_FROMANY(centres, NPY_DOUBLE, 1, 2, NPY_ARRAY_IN_ARRAY));
      if (a == nullptr) return nullptr;
      const auto *v = static_cast<const double *>(PyArray_DATA(a));
      p.centres.assign(v, v + PyArray_SIZE(a));
      Py_DECREF(a);
    }
    if (layout.held() && p.centres.size() != p.count) {
      PyErr_SetString(PyExc_ValueError, "a part of bins needs each row's centre");
      return nullptr;
    }
  }
  layout.finish();

  PyObject *dims = PyList_New(0);
  for (const cast::CruiseDimension &d : layout.dimensions())
    if (dims == nullptr ||
        !append(dims, Py_BuildValue("(NnN)", text(d.name), static_cast<Py_ssize_t>(d.length),
                                    PyBool_FromLong(d.unlimited)))) {
      Py_XDECREF(dims);
      return nullptr;
    }
  PyObject *vars = PyList_New(0);
  for (const cast::CruiseVariable &v : layout.file())
    if (vars == nullptr ||
        !append(vars,
                Py_BuildValue("(snNNsNNNd)", kind_name(v.kind), static_cast<Py_ssize_t>(v.index),
                              text(v.v.name), strings(v.dims), type_name(v.v.type),
                              PyBool_FromLong(v.v.fill), attributes(v.v.attributes),
                              text(v.coordinates), layout.missing(v.v)))) {
      Py_XDECREF(vars);
      Py_XDECREF(dims);
      return nullptr;
    }
  PyObject *members = PyList_New(0), *bins = layout.binned() ? PyList_New(0) : none();
  std::vector<std::string> names;
  for (const cast::CruiseProfile &p : layout.profiles()) {
    names.push_back(p.name);
    if (members == nullptr || !append(members, index_list(p.vars))) {
      Py_XDECREF(members);
      return nullptr;
    }
    if (!layout.binned()) continue;
    std::vector<std::size_t> places(p.centres.size());
    std::transform(p.centres.begin(), p.centres.end(), places.begin(),
                   [&](double c) { return layout.bin_of(c); });
    if (!append(bins, index_list(places))) return nullptr;
  }
  auto profile = [&](const char *name) {
    std::vector<double> v = layout.profile_values(name);
    std::replace(v.begin(), v.end(), cast::cf_fill, std::numeric_limits<double>::quiet_NaN());
    return vector(v);
  };
  return Py_BuildValue("{sNsNsNsNsNsNsNsNsNsN}", "dimensions", dims, "variables", vars, "globals",
                       attributes(layout.globals()), "members", members, "bins", bins, "centres",
                       vector(layout.centres()), "names", strings(names), "latitude",
                       profile("latitude"), "longitude", profile("longitude"), "time",
                       profile("time"));
}

// derived_columns() -> [(name, unit, long_name, standard_name, definition)]:
// the table of derived columns, every one.
PyObject *derived_columns(PyObject * /*module*/, PyObject * /*args*/) {
  const auto &rows = cast::derived_columns();
  PyObject *out = PyList_New(static_cast<Py_ssize_t>(rows.size()));
  if (out == nullptr) return nullptr;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const cast::DerivedColumn &c = *rows[i];
    PyList_SET_ITEM(
        out, static_cast<Py_ssize_t>(i),
        Py_BuildValue("(sssss)", c.name, c.unit, c.long_name, c.standard_name, c.definition));
  }
  return out;
}

// inputs(columns, format, options) -> dict of the columns' roles (indices or
// None), their CF standard names, and the names under which they come out,
// none twice.
PyObject *inputs(PyObject * /*module*/, PyObject *args) {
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
  std::vector<std::string> names(schema.size()), standard(header.columns.size());
  std::transform(schema.columns().begin(), schema.columns().end(), names.begin(),
                 [](const cast::ColumnInfo &c) { return c.name; });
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
  const char *scale = cast::scale_name(in.units.scale);
  return Py_BuildValue("{sNsNsNsNsNsNsNsNsNss}", "names", strings(names), "standard_names",
                       strings(standard), "renames", strings(schema.renames()), "pressure", p,
                       "temperature", t, "conductivity", c, "salinity", s, "latitude", lat, "error",
                       error ? text(cast::format_error("dataset", *error)) : none(),
                       "temperature_scale", scale);
}

// options() -> [(keyword, kind, help, [choices], value form, process's,
// profile's)]: the table of options the Python functions take.
PyObject *option_table(PyObject * /*module*/, PyObject * /*args*/) {
  PyObject *out = PyList_New(0);
  if (out == nullptr) return nullptr;
  for (const cast::Option &o : cast::options()) {
    if ((o.commands & cast::kFiles) != 0 || (o.commands & cast::kCasts) == 0) continue;
    std::vector<std::string> choices;
    for (const cast::Choice &c : o.choices)
      if (c.shown) choices.emplace_back(c.name);
    // A list for a switch's list is a keyword's value, not its text after '='.
    const std::string form =
        o.kind == cast::Kind::flag_or_list ? "True or [NAME, ...]" : o.value_name;
    PyObject *row = Py_BuildValue("(NiNNNOO)", text(cast::keyword(o)), static_cast<int>(o.kind),
                                  text(o.help), strings(choices), text(form),
                                  (o.commands & cast::kProcess) != 0 ? Py_True : Py_False,
                                  (o.commands & cast::kProfile) != 0 ? Py_True : Py_False);
    if (!append(out, row)) {
      Py_DECREF(out);
      return nullptr;
    }
  }
  return out;
}

// steps() -> [(name, module, summary, function, [keyword], reads_flags)]:
// the units of the chain as they declare themselves, in the registry's
// order, with the keywords of their options.
PyObject *step_table(PyObject * /*module*/, PyObject * /*args*/) {
  PyObject *out = PyList_New(0);
  if (out == nullptr) return nullptr;
  for (const cast::StepDeclaration *s : cast::steps()) {
    std::vector<std::string> keywords(s->options.size());
    std::transform(s->options.begin(), s->options.end(), keywords.begin(),
                   [](const cast::Option &o) { return cast::keyword(o); });
    PyObject *row = Py_BuildValue("(sNsNNO)", s->name, s->module ? text(s->module) : none(),
                                  s->summary, s->python ? text(s->python) : none(),
                                  strings(keywords), s->reads_flags ? Py_True : Py_False);
    if (!append(out, row)) {
      Py_DECREF(out);
      return nullptr;
    }
  }
  return out;
}

// The quantity whose units a face converts for a function's argument; none
// for the kernel's arguments and temperature differences.
std::optional<cast::Quantity> quantity_of(const seawater::catalog::Argument &a) {
  namespace arg = seawater::catalog::arg;
  const auto is = [&](const seawater::catalog::Argument &b) {
    return std::strcmp(a.name, b.name) == 0;
  };
  if (is(arg::P) || is(arg::Pr)) return cast::Quantity::pressure;
  if (is(arg::T)) return cast::Quantity::temperature;
  if (is(arg::C)) return cast::Quantity::conductivity;
  if (is(arg::S)) return cast::Quantity::salinity;
  if (is(arg::latitude)) return cast::Quantity::latitude;
  return std::nullopt;
}

// quantities() -> {function: ([(argument, quantity or None)], result scale)}:
// what each argument of the catalog's functions is, for the units of an
// xarray argument, and the scale of a temperature result ("" for none).
PyObject *quantities(PyObject * /*module*/, PyObject * /*args*/) {
  namespace catalog = seawater::catalog;
  PyObject *out = PyDict_New();
  if (out == nullptr) return nullptr;
  for (const catalog::Function &f : catalog::functions) {
    PyObject *args = PyList_New(0);
    bool ok = args != nullptr;
    for (std::size_t i = 0; ok && i < f.arity; ++i) {
      const auto q = quantity_of(f.args[i]);
      PyObject *pair =
          Py_BuildValue("(sN)", f.args[i].name, q ? text(cast::quantity_name(*q)) : none());
      ok = pair != nullptr && PyList_Append(args, pair) == 0;
      Py_XDECREF(pair);
    }
    const bool temperature = std::strcmp(f.result_unit, catalog::arg::T.unit) == 0;
    PyObject *row =
        ok ? Py_BuildValue("(Ns)", args, temperature ? cast::scale_name(cast::Scale::ipts68) : "")
           : nullptr;
    if (!ok) Py_XDECREF(args);
    if (row == nullptr || PyDict_SetItemString(out, f.name, row) != 0) {
      Py_XDECREF(row);
      Py_DECREF(out);
      return nullptr;
    }
    Py_DECREF(row);
  }
  return out;
}

// The conversion of (quantity, units, scale), or false with ValueError set.
bool conversion_of(const char *quantity, const char *units, const char *scale,
                   cast::Conversion &conversion) {
  const auto q = cast::quantity_named(quantity);
  if (!q) {
    PyErr_Format(PyExc_ValueError, "no quantity %s", quantity);
    return false;
  }
  if (auto bad = cast::find_conversion(*q, units, scale, conversion)) {
    PyErr_SetString(PyExc_ValueError, bad->c_str());
    return false;
  }
  return true;
}

// needs_conversion(quantity, units, scale) -> bool: whether values of the
// quantity in those units (and for a temperature on that scale; "" for
// none) need converting to the formulas' units; ValueError when the units
// are not understood.
PyObject *needs_conversion(PyObject * /*module*/, PyObject *args) {
  const char *quantity = nullptr, *units = nullptr, *scale = nullptr;
  if (!PyArg_ParseTuple(args, "sss:needs_conversion", &quantity, &units, &scale)) return nullptr;
  cast::Conversion c;
  if (!conversion_of(quantity, units, scale, c)) return nullptr;
  return PyBool_FromLong(c.identity() ? 0 : 1);
}

// convert(quantity, units, scale, values) -> float64 array of the values in
// the formulas' units, converted as the command converts a file's columns.
PyObject *convert(PyObject * /*module*/, PyObject *args) {
  const char *quantity = nullptr, *units = nullptr, *scale = nullptr;
  PyObject *values_obj = nullptr;
  if (!PyArg_ParseTuple(args, "sssO:convert", &quantity, &units, &scale, &values_obj))
    return nullptr;
  cast::Conversion c;
  if (!conversion_of(quantity, units, scale, c)) return nullptr;
  PyObject *in = PyArray_FROMANY(values_obj, NPY_DOUBLE, 0, 0, NPY_ARRAY_IN_ARRAY);
  if (in == nullptr) return nullptr;
  auto *a = reinterpret_cast<PyArrayObject *>(in);
  PyObject *out = PyArray_SimpleNew(PyArray_NDIM(a), PyArray_DIMS(a), NPY_DOUBLE);
  if (out != nullptr) {
    const auto *from = static_cast<const double *>(PyArray_DATA(a));
    auto *to = static_cast<double *>(PyArray_DATA(reinterpret_cast<PyArrayObject *>(out)));
    const auto n = static_cast<std::size_t>(PyArray_SIZE(a));
    std::transform(from, from + n, to, c);
  }
  Py_DECREF(in);
  return out;
}

// unit_of(quantity, units, scale) -> dict: what a variable's units (and for
// a temperature its scale) say: the scale ("ITS-90", "IPTS-68"; None where
// neither says one), whether in degF, whether in psi; ValueError when they
// cannot be read.
PyObject *unit_of(PyObject * /*module*/, PyObject *args) {
  const char *quantity = nullptr, *units = nullptr, *scale = nullptr;
  if (!PyArg_ParseTuple(args, "sss:unit_of", &quantity, &units, &scale)) return nullptr;
  cast::Conversion c;
  if (!conversion_of(quantity, units, scale, c)) return nullptr;
  const bool said = c.quantity == cast::Quantity::temperature &&
                    (cast::read_temperature_unit(units).scale || *scale != '\0');
  return Py_BuildValue("{sNsNsN}", "scale", said ? text(cast::scale_name(c.units.scale)) : none(),
                       "fahrenheit", PyBool_FromLong(c.units.fahrenheit ? 1 : 0), "psi",
                       PyBool_FromLong(c.units.psi ? 1 : 0));
}

PyMethodDef kMethods[] = {
    {"derived_columns", derived_columns, METH_NOARGS,
     "derived_columns() -> list: the table of derived columns."},
    {"inputs", inputs, METH_VARARGS, "inputs(columns, format, options) -> dict: column roles."},
    {"options", option_table, METH_NOARGS, "options() -> list: the options the functions take."},
    {"steps", step_table, METH_NOARGS, "steps() -> list: the units of the chain."},
    {"quantities", quantities, METH_NOARGS,
     "quantities() -> dict: each function's arguments' quantities and its result's scale."},
    {"needs_conversion", needs_conversion, METH_VARARGS,
     "needs_conversion(quantity, units, scale) -> bool: values to convert, or ValueError."},
    {"unit_of", unit_of, METH_VARARGS,
     "unit_of(quantity, units, scale) -> dict: the scale, degF, psi the units say."},
    {"convert", convert, METH_VARARGS,
     "convert(quantity, units, scale, values) -> array in the formulas' units."},
    {"read", read, METH_VARARGS,
     "read(path, options, face='python') -> dict: a cast file; face 'command' spells the "
     "options in messages as the command line does."},
    {"reduce", reduce, METH_VARARGS,
     "reduce(columns, values, format, header, options, command, call) -> dict: the reduction, "
     "and the NetCDF names and attributes of its columns."},
    {"clock", run_clock, METH_NOARGS,
     "clock() -> int: the run's instant (SOURCE_DATE_EPOCH where it is set)."},
    {"check", check, METH_VARARGS,
     "check(options, command): the options checked as a run of the command checks them."},
    {"outputs", outputs, METH_VARARGS,
     "outputs(inputs, options, command) -> [(output, refusal)]: each cast's file in output_dir."},
    {"reduce_file", reduce_file, METH_VARARGS,
     "reduce_file(input, output, options, command, clock, call) -> dict: a cast file into its "
     "file, as seawater process|profile --output-dir writes it."},
    {"cruise_part", cruise_part, METH_VARARGS,
     "cruise_part(input, options, clock) -> dict: a cast file reduced as a cast of a cruise."},
    {"cruise_layout", cruise_layout, METH_VARARGS,
     "cruise_layout(casts, parts, options, clock, call) -> dict: the cruise file of the parts."},
    {"write_cnv", write_cnv, METH_VARARGS,
     "write_cnv(columns, values, header, path): a .cnv file, as seawater process writes it."},
    {nullptr, nullptr, 0, nullptr}};

int exec_module(PyObject * /*module*/) {
  import_array1(-1);
#ifdef SEAWATER_CAST_UNITS
  SEAWATER_CAST_UNITS();
#endif
  return 0;
}

PyModuleDef_Slot kSlots[] = {{Py_mod_exec, reinterpret_cast<void *>(&exec_module)}, {0, nullptr}};

#ifndef SEAWATER_CAST_MODULE
#define SEAWATER_CAST_MODULE _cast
#endif
#define SEAWATER_TEXT(name) #name
#define SEAWATER_NAME(name) SEAWATER_TEXT(name)
#define SEAWATER_INIT(name) SEAWATER_JOIN(PyInit_, name)
#define SEAWATER_JOIN(a, b) a##b

PyModuleDef kModule = {PyModuleDef_HEAD_INIT,
                       "eos80." SEAWATER_NAME(SEAWATER_CAST_MODULE),
                       "The seawater command's readers and cast reduction.",
                       0,
                       kMethods,
                       kSlots,
                       nullptr,
                       nullptr,
                       nullptr};

}  // namespace

// The name Python looks for: PyInit_ and the module's name, which begins
// with an underscore.
PyMODINIT_FUNC SEAWATER_INIT(
    SEAWATER_CAST_MODULE)() {  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
  return PyModuleDef_Init(&kModule);
}
