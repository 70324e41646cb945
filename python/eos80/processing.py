"""The vendor's processing steps over the scans of a cast, as `seawater
process` runs them: each function takes a Dataset as `eos80.read_cnv` gives
it and returns a new one, computed by the command's own C++ stages, so the
values are the command's to the last bit. Each is `eos80.process` with its
step's keywords, and its docstring its step's declaration. `write_cnv`
writes a Dataset as the command writes its .cnv."""
import numbers
import os

from . import _cast
from .cast import _cast_columns, _cnv_column, _documented, _step


def _seconds(what, columns):
    """{column: seconds}, the seconds as floats."""
    if not isinstance(columns, dict) or not columns:
        raise TypeError(f"{what}: give a dict {{column: seconds}}")
    return {str(k): float(v) for k, v in columns.items()}


def _real(value):
    """A number as a float (the steps' values are reals), a pair of them
    as a tuple of floats; anything else as it is, for the step to refuse."""
    if isinstance(value, (tuple, list)):
        return tuple(_real(v) for v in value)
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return float(value)
    return value


def low_pass(ds, columns):
    columns = _seconds("low_pass", columns)
    return _step(ds, {"filter": columns}, f"low_pass({columns})")


def align(ds, columns):
    columns = _seconds("align", columns)
    return _step(ds, {"align": columns}, f"align({columns})")


def cell_thermal_mass(ds, alpha, tau):
    return _step(ds, {"cell_thermal_mass": (_real(alpha), _real(tau))},
                 f"cell_thermal_mass(alpha={alpha}, tau={tau})")


def loop_edit(ds, min_velocity, percent=None, window=None, surface_soak=None,
              deck_pressure=False, include_flagged=False):
    if (percent is None) != (window is None):
        raise ValueError("loop_edit: percent and window go together")
    edit = _real(min_velocity) if percent is None else \
        (f"{_real(percent)!r}%", _real(window), _real(min_velocity))
    soak = _real(surface_soak) if isinstance(surface_soak, (tuple, list)) else surface_soak
    options = {"loop_edit": edit, "surface_soak": soak,
               "deck_pressure": deck_pressure, "include_flagged": include_flagged}
    what = f"loop_edit(min_velocity={min_velocity}"
    if percent is not None:
        what += f", percent={percent}, window={window}"
    if surface_soak is not None:
        what += f", surface_soak={soak}, deck_pressure={deck_pressure!r}"
    what += f", include_flagged={include_flagged!r})"
    return _step(ds, options, what)


_documented(low_pass, "`columns` is a dict {column: seconds}: {\"prDM\": 0.15}; the Dataset's "
                      "`interval` attribute\n(\"seconds: 0.25\") is the sample interval.")
_documented(align, "`columns` is a dict {column: seconds}: {\"c0S/m\": 0.073}, negative to "
                   "delay; the Dataset's\n`interval` attribute is the sample interval.")
_documented(cell_thermal_mass, "`alpha` and `tau` are ALPHA and TAU; the Dataset's `interval` "
                               "attribute is the sample\ninterval.")
_documented(loop_edit, "`min_velocity` (m/s) is MIN_VELOCITY, or with `percent` and `window` "
                       "(s) the form\nPERCENT%,WINDOW,MIN_VELOCITY; `surface_soak` is (min, max) "
                       "in dbar, `deck_pressure` and\n`include_flagged` True or False. The flag "
                       "column is added when the Dataset has none.")


def write_cnv(ds, path):
    """Writes the Dataset as a Sea-Bird .cnv, as `seawater process` writes
    it, through the command's own writer: the header from the
    `cnv_header` attribute (the file's, as read_cnv and the steps keep it;
    one of its own without it) with nquan, nvalues, the names and spans
    worked out again; then the 1-D numeric variables along the cast, in
    the order of their `cnv_column` attributes (the others after), each
    named and printed as its `cnv_name` and `cnv_format` attributes say
    (without them, in the shortest form that reads back exactly), NaN as
    the bad value; a coordinate that is not the dimension and has no
    `cnv_name` (bin_average's centre, bin_pressure) labels the rows and is
    not written. The file appears only when the whole write succeeds. The
    file the Dataset was read from (its encoding's `source`, as read_cnv
    and read_hex keep it and the steps carry it) and read_hex's calibration
    (`calibration`) are not written over: ValueError, as the command
    refuses an --output that is its input or its --xmlcon."""
    _, names, values = _cast_columns(ds, "write_cnv")
    kept = [k for k, v in enumerate(names)
            if not (v in ds.coords and v not in ds.dims and "cnv_name" not in ds[v].attrs)]
    names, values = [names[k] for k in kept], values[:, kept]
    path = os.fspath(path)
    for key, what in (("source", "the input, "), ("calibration", "the calibration, xmlcon=")):
        read = ds.encoding.get(key)
        if read is not None and _same_file(read, path):
            raise ValueError(f"write_cnv: {path} would replace {what}{read}")
    columns = [_cnv_column(ds, v, short=True) for v in names]
    header = {"bad_flag": ds.attrs.get("bad_flag"), "lines": ds.attrs.get("cnv_header")}
    _cast.write_cnv(columns, values, header, path)


def _same_file(a, b):
    """Whether two paths name one file, by device and inode, links followed."""
    try:
        sa, sb = os.stat(a), os.stat(b)
    except OSError:
        return False
    return (sa.st_dev, sa.st_ino) == (sb.st_dev, sb.st_ino)
