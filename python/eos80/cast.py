"""Casts as xarray Datasets: Sea-Bird .cnv and raw .hex files read by the
seawater command's own readers, the Python twin of `seawater profile`,
which adds the derived variables (the same table, the same doubles) and bins
them, and the vendor's Bin Average and Split as `seawater process` makes
them. The
options are the command's (`--min-samples` is `min_samples=`), read and
checked by the same code."""
import os
import textwrap
import warnings

import numpy as np

from . import _cast


def _warn(lines):
    for line in lines:
        warnings.warn(line, UserWarning, stacklevel=3)


def read_cnv(path):
    """Reads a Sea-Bird .cnv file (ASCII) into an xarray.Dataset.

    One variable per column, named by its short name (a name given twice
    gets _2, with a warning), with `units` (the text in brackets) and
    `long_name` from the header, a CF `standard_name` for pressure,
    temperature, conductivity and salinity, and for each sensor's
    temperature its `temperature_scale` (ITS-90 or IPTS-68, from the
    brackets or else the short name); the file's bad values are NaN.
    The pressure is the coordinate. The header's latitude and longitude
    (degrees), start time (ISO 8601 where it could be read) and the
    vendor's note of its clock (start_time_source, "NMEA time, header"),
    bad flag and interval are attributes where the header has them, and so are the
    instrument ("Sea-Bird SBE 9"), its own file name (instrument_file) and
    the vendor's processing (history: the lines of its modules). A
    malformed file raises ValueError naming the line and column.

    What write_cnv needs to write the file again is kept too: each
    variable's `cnv_name` (its name line, "c0S/m: Conductivity [S/m]"),
    `cnv_format` (its printed form, "%11.6f"; "" where no value shows it)
    and `cnv_column` (its place in the file, from 0), and the Dataset's
    `cnv_header` (the header lines before *END*, as they stand: a str of
    one character a byte, Latin-1, as the vendor writes).
    """
    path = os.fspath(path)
    r = _cast.read(path, {"format": "cnv"})
    _warn(r["notes"])
    return _file_dataset(path, r)


def read_hex(path, xmlcon=None, derive=None, psa=None):
    """Reads a Sea-Bird raw .hex file (SBE 19plus V2, SBE 37, SBE 911plus)
    into the xarray.Dataset that read_cnv gives for the .cnv of the vendor's
    Data Conversion of it: the same variables, attributes and values, each
    as that .cnv prints it (`seawater convert` writes the file).

    `xmlcon` is the calibration: the vendor's .xmlcon, or a .cnv converted
    from the same instrument (its sensor list; its columns are then the
    ones read); without it, the .hex header's coefficients, to 7 digits,
    with a warning that a last digit may differ from the vendor's. The SBE
    911plus needs its .xmlcon (its header has no coefficients); a sensor
    it has no equation for, and scans the deck unit lost, are warnings. A
    malformed file, an instrument not converted or a missing coefficient
    raises ValueError naming the file and line.

    `derive` adds the columns the vendor's Data Conversion derives, by its
    short names ("sbeox0Mm/Kg", "sbeox1Mm/Kg", "oxsolMm/Kg", "oxsatMm/Kg",
    "sva", "tsa", "dz/dtM", "pla", "bpos", "sbeox0V", ...; ours by our names
    too), after the converted ones; `psa` is instead the vendor's setup file
    (DatCnv.psa), whose list of columns, in its order and with its
    parameters, the Dataset then holds. Both as `seawater convert --derive`
    and `--psa` give them.
    """
    path = os.fspath(path)
    options = {"format": "hex", "xmlcon": None if xmlcon is None else os.fspath(xmlcon),
               "derive": None if derive is None else list(derive),
               "psa": None if psa is None else os.fspath(psa)}
    r = _cast.read(path, options)
    _warn(r["notes"])
    ds = _file_dataset(path, r)
    if xmlcon is not None:
        ds.encoding["calibration"] = os.path.abspath(options["xmlcon"])
    return ds


def _file_dataset(path, r):
    """The Dataset of what _cast.read gave for a Sea-Bird file."""
    import xarray as xr

    columns = r["columns"]
    roles = _cast.inputs([(c[0], c[1]) for c in columns], "cnv")
    _warn(roles["renames"])
    names = roles["names"]
    values = r["values"]
    pressure = roles["pressure"]
    dim = names[pressure] if pressure is not None else "scan"
    # The scale of each sensor's temperature, as the reduction reads it (from
    # the brackets, else the short name: t090C is ITS-90 with no brackets).
    scales = {}
    for sensor in (1, 2):
        found = _cast.inputs([(c[0], c[1]) for c in columns], "cnv",
                             {"sensor": sensor})
        if found["temperature"] is not None:
            scales[found["temperature"]] = found["temperature_scale"]
    # In the file's order: the pressure, named as its dimension, is the
    # coordinate where it stands.
    variables = {}
    for i, (name, unit, description, definition, form) in enumerate(columns):
        attrs = {"units": unit, "long_name": description or name}
        if roles["standard_names"][i]:
            attrs["standard_name"] = roles["standard_names"][i]
        if i in scales:
            attrs["temperature_scale"] = scales[i]
        attrs.update(_cnv_attrs(i, definition, form))
        variables[names[i]] = (dim, values[:, i].copy(), attrs)
    attrs = {"source": os.path.basename(path)}
    for key in ("latitude", "longitude"):
        if r[key] is not None:
            attrs[key] = r[key][0]
    for key in ("start_time", "start_time_source", "interval", "instrument", "instrument_file"):
        if r[key]:
            attrs[key] = r[key]
    if r["history"]:
        attrs["history"] = "\n".join(r["history"])
    if r["bad_flag"] is not None:
        attrs["bad_flag"] = r["bad_flag"]
    attrs["cnv_header"] = r["header"]
    ds = xr.Dataset(variables, attrs=attrs)
    # The file read, as xarray's own readers keep it (and read_hex the
    # calibration): write_cnv will not write over them.
    ds.encoding["source"] = os.path.abspath(path)
    return ds


# The encodings that name the files a Dataset was read from.
_READ = ("source", "calibration")


def _cnv_attrs(k, definition, form):
    """What write_cnv needs of a variable: its place, name line and form."""
    return {"cnv_column": k, "cnv_name": definition, "cnv_format": form}


def _cnv_ordered(ds, names):
    """The variables in the order a .cnv writes them: by cnv_column, those
    without one after, in the Dataset's order."""
    def place(name):
        k = ds[name].attrs.get("cnv_column")
        return (0, int(k)) if k is not None else (1, 0)
    return sorted(names, key=place)


def _cast_columns(ds, what):
    """The Dataset as one cast: its one dimension, the 1-D numeric variables
    along it in .cnv order, and their values as columns of float64."""
    dims = {d for v in ds.variables if ds[v].ndim == 1 for d in ds[v].dims}
    if len(dims) != 1:
        raise ValueError(f"{what}: the dataset must hold one cast along one dimension, "
                         f"not {sorted(dims)}")
    dim = dims.pop()
    names = _cnv_ordered(ds, [v for v in ds.variables if ds[v].dims == (dim,)
                              and np.issubdtype(ds[v].dtype, np.number)])
    if not names:
        raise ValueError(f"{what}: the dataset has no 1-D numeric variables")
    values = np.column_stack([np.asarray(ds[v].values, dtype=np.float64) for v in names])
    return dim, names, values


def _cnv_column(ds, name, short=False):
    """A variable as a column of the C++ layer: (name, unit), with its .cnv
    name line and form when it has them; `short`: named by its .cnv short
    name."""
    attrs = ds[name].attrs
    unit = str(attrs.get("units", ""))
    definition = attrs.get("cnv_name")
    if definition is None:
        return (str(name), unit)
    if short:
        name = definition.split(":", 1)[0].strip() or name
    return (str(name), unit, "", str(definition), str(attrs.get("cnv_format", "")))


def _csv_names(ds):
    lower = {str(name).strip().lower() for name in ds.variables}
    return "pressure" in lower and "temperature" in lower


def _columns(ds, fmt, options):
    """The 1-D numeric variables along the cast, as (name, unit) columns."""
    candidates = [v for v in ds.variables
                  if ds[v].ndim == 1 and np.issubdtype(ds[v].dtype, np.number)]
    if not candidates:
        raise ValueError("profile: the dataset has no 1-D numeric variables")
    columns = [(str(v), str(ds[v].attrs.get("units", ""))) for v in candidates]
    roles = _cast.inputs(columns, fmt, options)
    if roles["error"]:
        raise ValueError(roles["error"])
    dim = ds[candidates[roles["pressure"]]].dims[0]
    candidates = [v for v in candidates if ds[v].dims == (dim,)]
    columns = [(str(v), str(ds[v].attrs.get("units", ""))) for v in candidates]
    return dim, candidates, columns, _cast.inputs(columns, fmt, options)


def _csv_temperature_scale(ds, candidates, roles):
    """The scale a CSV-like dataset's temperature says in its attributes
    (its `units`, or `temperature_scale`), as the command is told it with
    --temperature-scale; None when they say none. A pressure in psi or a
    temperature in degF, which the command's CSV cannot hold, is an error."""
    said = None
    for role in ("pressure", "temperature"):
        name = candidates[roles[role]]
        attrs = ds[name].attrs
        units = str(attrs.get("units", ""))
        scale = str(attrs.get("temperature_scale", "")) if role == "temperature" else ""
        try:
            unit = _cast.unit_of(role, units, scale)
        except ValueError as e:
            raise ValueError(f"profile: {name}: {e}") from None
        if unit["psi"] or unit["fahrenheit"]:
            raise ValueError(f"profile: {name}: units {units!r}: a dataset of the command's CSV "
                             "columns holds its pressure in dbar and its temperature in degC")
        if role == "temperature":
            said = unit["scale"]
    return said


def profile(ds, *, latitude=None, reference_pressure=None, bin=None, cast=None, min_samples=None,
            sensor=None, conductivity_unit=None, temperature_scale=None, bin_type=None,
            interpolate=False, surface_bin=None, include_flagged=False, max_samples=None,
            skip=None):
    """The derived variables of a cast, as `seawater profile` gives them.

    `ds` is a Dataset of one cast along one dimension, as read_cnv returns,
    or with variables named pressure, temperature and conductivity or
    salinity (and latitude) as the command's CSV input. Its 1-D numeric
    variables along the cast are its columns, with the units of their
    `units` attributes (.cnv short names) or of `conductivity_unit` (default:
    the conductivity's `units` attribute, else mS/cm: "S/m", "mS/cm",
    "uS/cm" or their CF spellings) and `temperature_scale` ("ipts68" or
    "its90"; default: the scale the temperature's `units` or
    `temperature_scale` attribute says, else IPTS-68).

    Returns the Dataset's rows along obs, the pressure a coordinate, with
    every derived variable added (units, long_name, standard_name where CF
    has one, and how it is computed as comment), or with `bin` a Dataset of
    the bins along `bin_pressure` (renamed, with a warning, when the dataset
    has a variable of that name; `bin_depth` for depth bins; along obs, the
    centre a coordinate, where the bins do not run one way, cast="both";
    time and scan bins along obs, the pressure a coordinate): the means of the
    numeric variables and of the per-sample derived ones, N^2 and the
    geopotential anomaly on the binned profile, and the count nbin, binned
    as bin_average() bins. Without `bin`, `cast` ("down" or "up") is the
    vendor's Split (as split()). The latitude is
    `latitude`, else a latitude variable, else the Dataset's latitude
    attribute. A value the command would refuse raises ValueError naming
    the keyword; a variable renamed to keep names apart warns.

    The Dataset is what `seawater profile ... --output x.nc` writes: its
    columns under NetCDF names (c0S/m is c0S_m, the name kept as
    original_name), UDUNITS units, the scalar coordinates latitude,
    longitude, time and profile_name where the Dataset's attributes give
    them, CF global attributes, and the encodings (fill values, types) with
    which to_netcdf() writes the command's file; its history ends with this
    call. Variables that are not columns of the cast are not in it. What
    the command says on standard error of the same run (the scans left out
    of the bins, the columns left out for want of a latitude, what the
    NetCDF file leaves out) is a UserWarning of the same text and line.
    """
    options = {"latitude": latitude, "reference_pressure": reference_pressure, "bin": bin,
               "cast": cast, "min_samples": min_samples, "sensor": sensor,
               "conductivity_unit": conductivity_unit, "temperature_scale": temperature_scale,
               "bin_type": bin_type, "interpolate": interpolate, "surface_bin": surface_bin,
               "include_flagged": include_flagged, "max_samples": max_samples, "skip": skip}
    fmt = "csv" if _csv_names(ds) else "cnv"
    dim, candidates, columns, roles = _columns(
        ds, fmt, {"sensor": sensor, "temperature_scale": temperature_scale})
    if fmt == "csv" and temperature_scale is None:
        said = _csv_temperature_scale(ds, candidates, roles)
        if said is not None:
            options["temperature_scale"] = said
            roles = _cast.inputs(columns, fmt, {"sensor": sensor, "temperature_scale": said})
    if fmt == "csv" and conductivity_unit is None and roles["conductivity"] is not None:
        unit = columns[roles["conductivity"]][1]
        if unit:
            options["conductivity_unit"] = unit
    values = np.column_stack([np.asarray(ds[v].values, dtype=np.float64) for v in candidates])
    # The long names as descriptions (read_cnv's are the header's).
    columns = [(name, unit, str(ds[v].attrs.get("long_name", "")))
               for (name, unit), v in zip(columns, candidates)]
    header = _cast_header(ds)
    # The file's header lines: the lines its notes name are the file's.
    header["lines"] = ds.attrs.get("cnv_header")
    given = ", ".join(f"{k}={v!r}" for k, v in options.items() if v not in (None, False))
    try:
        r = _cast.reduce(columns, values, fmt, header, options, "profile",
                         f"eos80.profile({given})")
    except ValueError as e:
        if conductivity_unit is None and str(e).startswith("conductivity_unit:"):
            raise ValueError(f"{e} (from the conductivity's units attribute; give "
                             "conductivity_unit=)") from None
        raise
    _warn(r["renames"])
    _warn(r["notes"])
    return _dataset(r["values"], r["netcdf"])


# netCDF's default fill value of doubles, as the command writes it.
_FILL = 9.969209968386869e36


def _dataset(values, plan):
    """The Dataset of a reduction, as the command's NetCDF file holds it:
    the same names, attributes and fill values, so that to_netcdf() writes
    what `seawater profile --output x.nc` writes."""
    import xarray as xr

    dim = plan["dimension"]
    ds = xr.Dataset(attrs=plan["globals"])
    # In the plan's order, which is the file's; each data variable's
    # coordinates as the command lists them.
    for name, index, kind, fill, coordinate, attrs, value, coordinates in plan["variables"]:
        encoding = {"_FillValue": _FILL if fill else None}
        if index is not None:
            column = values[:, index]
            if kind == "integer":
                column = column.astype(np.int64)
                encoding = {"dtype": "int32", "_FillValue": None}
            variable = xr.Variable(dim, column, attrs)
        elif kind == "text":
            variable = xr.Variable((), value, attrs)
            encoding = {"dtype": "S1", "char_dim_name": "name_strlen"}
        elif attrs.get("units", "").startswith("seconds since"):
            attrs = dict(attrs)
            encoding = {"units": attrs.pop("units"), "calendar": attrs.pop("calendar"),
                        "dtype": "float64", "_FillValue": None}
            variable = xr.Variable((), np.datetime64(int(value), "s").astype("datetime64[ns]"),
                                   attrs)
        else:
            variable = xr.Variable((), value, attrs)
        if coordinates:
            encoding["coordinates"] = coordinates
        variable.encoding.update(encoding)
        if coordinate:
            ds.coords[name] = variable
        else:
            ds[name] = variable
    ds.encoding["unlimited_dims"] = {dim}
    return ds


def _binned(ds, r, candidates, attrs_of, dim=None):
    """The rows of a binned reduction as a Dataset, the Dataset's own
    variables keeping their attributes: along the bin centre (`bin` for
    time and scan bins), or, given `dim`, along the Dataset's own dimension
    in the written order, the centre a coordinate beside it."""
    import xarray as xr

    centre = [c[0] for c in r["columns"] if c[1] == "bin_centre"]
    along = dim or (centre[0] if centre else "bin")
    variables, coords = {}, {}
    for k, (name, role, source, units, long_name, standard_name, comment, temperature, _) in \
            enumerate(r["columns"]):
        column = r["values"][:, k]
        if role == "input":
            variables[name] = (along, column, dict(ds[candidates[source]].attrs))
        elif role == "bin_centre":
            coords[name] = (along if dim else name, column,
                            attrs_of(units, long_name, standard_name, "", False))
        elif role == "count":
            variables[name] = (along, column.astype(np.int64),
                               {"long_name": long_name, "units": units})
        else:
            variables[name] = (along, column,
                               attrs_of(units, long_name, standard_name, comment, temperature))
    attrs = dict(ds.attrs)
    attrs["interval"] = r["interval"]
    out = xr.Dataset(variables, coords=coords, attrs=attrs)
    out.encoding.update({k: ds.encoding[k] for k in _READ if k in ds.encoding})
    return out


def _cast_header(ds):
    """What the Dataset's attributes say of its cast, as the reduction takes
    a file's header: its latitude, longitude, start time, instrument, file
    name and processing history."""
    latitude, history = ds.attrs.get("latitude"), ds.attrs.get("history")
    header = {"latitude": None if latitude is None else float(latitude),
              "history": str(history).splitlines() if history else None,
              "longitude": ds.attrs.get("longitude")}
    for key, attr in (("name", "source"), ("instrument", "instrument"),
                      ("instrument_file", "instrument_file"), ("start_time", "start_time"),
                      ("start_time_source", "start_time_source")):
        if ds.attrs.get(attr) is not None:
            header[key] = str(ds.attrs[attr])
    return header


def _run(ds, options, what, call=None):
    """`seawater process` with `options` (the command's options as keywords)
    over the Dataset's columns: its dimension, the variables that are its
    columns, and the reduction's result (`call`: the history's line of it)."""
    fmt = "csv" if _csv_names(ds) else "cnv"
    dim, candidates, values = _cast_columns(ds, what)
    columns = [_cnv_column(ds, v) for v in candidates]
    if call:
        # The long names as descriptions, for the NetCDF's long_name.
        columns = [(c[0], c[1], str(ds[v].attrs.get("long_name", ""))) + tuple(c[3:])
                   for c, v in zip(columns, candidates)]
    header = _cast_header(ds)
    header.update(interval=ds.attrs.get("interval"), bad_flag=ds.attrs.get("bad_flag"),
                  lines=ds.attrs.get("cnv_header"))
    r = _cast.reduce(columns, values, fmt, header, options, "process", call or "")
    _warn(r["renames"])
    _warn(r["notes"])
    return dim, candidates, r


def _process(ds, options, what):
    """The Dataset after `seawater process` with `options` (the command's
    options as keywords) runs over it: the same C++ stages, so the same
    doubles. Variables a step changes get its values, those it adds are
    added, scans it drops are dropped; `what` and the header lines the step
    writes (the vendor's module lines) are appended to the `processing`
    attribute, a list of str."""
    dim, candidates, r = _run(ds, options, what)
    rows = r["rows"][:, 0].astype(np.intp)
    out = ds.copy() if len(rows) == ds.sizes[dim] else ds.isel({dim: rows})
    changed = {}
    for k, (name, role, source, units, long_name, standard_name, comment, _, was_changed) in \
            enumerate(r["columns"]):
        if role == "input":
            name = candidates[source]
        # Every column's .cnv form and place, which a step may change (the
        # vendor's Filter writes the flag with four decimals).
        cnv = _cnv_attrs(k, *r["cnv"][k])
        if role == "input" and not was_changed:
            out[name].attrs.update(cnv)
            continue
        attrs = dict(ds[name].attrs) if role == "input" else \
            {"units": units, "long_name": long_name}
        attrs.update(cnv)
        changed[name] = (dim, r["values"][:, k], attrs)
    out = out.assign(changed)
    out.attrs = dict(ds.attrs)
    out.attrs["processing"] = list(ds.attrs.get("processing", [])) + [what] + r["header_lines"]
    out.attrs["cnv_header"] = r["cnv_header"]
    if r["interval"]:
        out.attrs["interval"] = r["interval"]
    return out


def as_netcdf(ds):
    """A cast of scans (as read_cnv, read_hex, split and the processing
    steps give it) as `seawater process ... --output x.nc` writes it:
    to_netcdf() of the result writes the command's file. Its columns go
    under NetCDF names (c0S/m is c0S_m, the name kept as original_name),
    with UDUNITS units, the scalar coordinates latitude, longitude, time and
    profile_name from the Dataset's attributes, CF global attributes and
    the encodings; the history is the file's module lines, then one line of
    the calls that made the Dataset. The bins of bin_average() are not taken
    (the command's file of bins runs along their centres): profile(ds,
    bin=...) gives that layout."""
    calls = [str(p) for p in ds.attrs.get("processing", []) if not str(p).startswith("#")]
    if any(c.startswith("bin_average(") for c in calls):
        raise ValueError("as_netcdf: the dataset is binned; profile(ds, bin=...) gives the "
                         "NetCDF layout of bins, or write it with seawater process --bin")
    call = "eos80." + "; eos80.".join(calls + ["as_netcdf()"])
    _, _, r = _run(ds, {}, "as_netcdf", call)
    return _dataset(r["values"], r["netcdf"])


def bin_average(ds, size, *, bin_type=None, cast=None, interpolate=False, surface_bin=None,
                include_flagged=False, min_samples=None, max_samples=None, skip=None):
    options = {"bin": size, "bin_type": bin_type, "cast": cast, "interpolate": interpolate,
               "surface_bin": surface_bin, "include_flagged": include_flagged,
               "min_samples": min_samples, "max_samples": max_samples, "skip": skip}
    what = (f"bin_average(size={size}" + "".join(
        f", {k}={v!r}" for k, v in [("bin_type", bin_type), ("cast", cast),
                                    ("interpolate", interpolate), ("surface_bin", surface_bin),
                                    ("include_flagged", include_flagged),
                                    ("min_samples", min_samples), ("max_samples", max_samples),
                                    ("skip", skip)] if v not in (None, False)) + ")")
    return _step(ds, options, what)


def split(ds, cast, *, include_flagged=False):
    if cast not in ("down", "up"):
        raise ValueError(f'cast: "{cast}" is not down or up')
    return _step(ds, {"cast": cast, "include_flagged": include_flagged},
                 f"split(cast={cast!r}" + (", include_flagged=True" if include_flagged else "")
                 + ")")


def _attrs_of(units, long_name, standard_name, comment, temperature):
    """A binned variable's attributes: its units and long and standard names."""
    attrs = {"units": units, "long_name": long_name}
    if standard_name:
        attrs["standard_name"] = standard_name
    return attrs


def _step(ds, options, what):
    """The Dataset after `seawater process` with `options` (the command's
    options as keywords) runs over it, recorded as `what` in its
    `processing` attribute: the scans as _process gives them, or with `bin`
    the bins laid out as bin_average() lays them out."""
    if options.get("bin") is None:
        return _process(ds, options, what)
    dim, candidates, r = _run(ds, options, what)
    out = _binned(ds, r, candidates, _attrs_of, dim)
    # Each bin's column as the command's .cnv names, prints and places it
    # (nbin before the flag, the flag as the vendor's Bin Average prints it);
    # the centre is the Dataset's label of a bin, not a column of the file.
    place = 0
    for k, (name, role, *_) in enumerate(r["columns"]):
        if role == "bin_centre":
            continue
        out[name].attrs.update(_cnv_attrs(place, *r["cnv"][k]))
        place += 1
    out.attrs["processing"] = list(ds.attrs.get("processing", [])) + [what] + r["header_lines"]
    out.attrs["cnv_header"] = r["cnv_header"]
    return out


def process(ds, **options):
    """`seawater process` over a cast Dataset, its keywords the command's
    options (`--loop-edit` is loop_edit=): every step asked for runs, in the
    vendor's order, through the command's own stages, so the values are the
    command's to the last bit.

    `ds` is a Dataset of one cast, as read_cnv and read_hex return (or with
    variables named as the command's CSV input). A keyword's value takes the
    form of its option's: a number, a name, True for a switch, a tuple (or
    the text) of comma-separated parts, and for an option given more than
    once a list, or a dict {column: value}. A value the command would
    refuse raises ValueError naming the keyword, as the command says it; an
    unknown keyword is a TypeError.

    Returns the Dataset with the columns the steps change replaced, those
    they add added and the scans they drop dropped, or with `bin` the bins,
    laid out as bin_average() lays them out; the call and the vendor's
    header lines for each step are appended to its `processing` attribute.
    """
    known = {row[0] for row in _cast.options() if row[5]}
    for keyword in options:
        if keyword not in known:
            raise TypeError(f"process() got an unexpected keyword argument {keyword!r}")
    given = {k: v for k, v in options.items() if v is not None}
    what = "process(" + ", ".join(f"{k}={v!r}" for k, v in given.items()) + ")"
    return _step(ds, given, what)


def _option_lines(keywords):
    """The options of these keywords, each with the form of its value and
    its help, as lines of a docstring."""
    forms = {row[0]: (row[4], row[2]) for row in _cast.options()}
    lines = []
    for k in keywords:
        form, help_ = forms[k]
        lines += textwrap.wrap(f"{k}={form or 'True'}: {help_}", 79, initial_indent="    ",
                               subsequent_indent="        ", break_on_hyphens=False)
    return lines


def _documented(function, usage):
    """`function`'s docstring from its step's declaration: what the step
    does, `usage` (how the function's arguments give its options), the
    options with the forms of their values, and what it returns."""
    steps = {row[3]: row for row in _cast.steps() if row[3]}
    name, _, summary, _, keywords, reads_flags = steps[function.__name__]
    if reads_flags:
        keywords = keywords + ["include_flagged"]
    lines = textwrap.wrap(summary[0].upper() + summary[1:] + ".", 79) + ["", usage, ""]
    lines += ["Its options, as process() takes them:"] + _option_lines(keywords)
    lines += ["", "Returns the Dataset after " + name + ", as `seawater process` makes it (the",
              "command's own stage: the values are the command's to the last bit), the call",
              "and the vendor's header lines appended to its `processing` attribute. A value",
              "the command would refuse raises ValueError naming the keyword."]
    function.__doc__ = "\n".join(lines)
    return function


process.__doc__ += "\n    Its keywords:\n\n" + "\n".join(
    "    " + line for line in _option_lines(row[0] for row in _cast.options() if row[5])) + "\n"


_documented(bin_average, "`size` is --bin's width; the keywords are the options of the same "
                         "names. The bins come along the\nDataset's own dimension, the centre "
                         "the coordinate bin_pressure (bin_depth; none for time and\nscan bins), "
                         "nbin just before the flag, the interval attribute the bins' (\"decibars: "
                         "2\"); write_cnv\nwrites the .cnv the command writes of them.")
_documented(split, "`cast` is \"down\" or \"up\"; the others are the options of the same names.")
