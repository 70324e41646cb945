"""The vendor's processing steps over the scans of a cast, as `seawater
process` runs them: each function takes a Dataset as `eos80.read_cnv` gives
it and returns a new one, computed by the command's own C++ stages, so the
values are the command's to the last bit. Each appends what it did, and the
header lines the vendor's module writes, to the `processing` attribute.
`write_cnv` writes a Dataset as the command writes its .cnv."""
import os


from . import _cast
from .cast import _cast_columns, _cnv_column, _process


def _seconds(what, columns):
    if not isinstance(columns, dict) or not columns:
        raise TypeError(f"{what}: give a dict {{column: seconds}}")
    return {str(k): float(v) for k, v in columns.items()}


def low_pass(ds, columns):
    """The vendor's Filter (`--filter`): each named column low-pass
    filtered with its time constant in seconds, {"prDM": 0.15}, forward
    then backward (zero phase), the forward pass rounded to the column's
    printed decimals as the vendor's program does. At most two time
    constants (the vendor's A and B). Needs the sample interval (the
    `interval` attribute, "seconds: 0.25")."""
    columns = _seconds("low_pass", columns)
    return _process(ds, {"filter": columns}, f"low_pass({columns})")


def align(ds, columns):
    """The vendor's Align CTD (`--align`): each named column advanced by
    its seconds relative to pressure ({"c0S/m": 0.073}; negative delays),
    by linear interpolation between scans; a value from before the first
    scan or after the last is NaN (the vendor's bad value)."""
    columns = _seconds("align", columns)
    return _process(ds, {"align": columns}, f"align({columns})")


def cell_thermal_mass(ds, alpha, tau):
    """The vendor's Cell Thermal Mass (`--cell-thermal-mass ALPHA,TAU`):
    each conductivity corrected with its own sensor's temperature, alpha
    the amplitude and tau the time constant in seconds (the vendor's 1/beta;
    0.03 and 7 for an SBE 911plus, 0.04 and 8 for a 19plus)."""
    return _process(ds, {"cell_thermal_mass": (float(alpha), float(tau))},
                    f"cell_thermal_mass(alpha={alpha}, tau={tau})")


def loop_edit(ds, min_velocity, percent=None, window=None, surface_soak=None,
              deck_pressure=False, include_flagged=False):
    """The vendor's Loop Edit (`--loop-edit`): the scans where the
    instrument went slower than `min_velocity` (m/s), or with `percent` and
    `window` (s) slower than that percent of the mean speed over the window,
    or back over water measured already, get NaN (the bad value) in the flag
    column, which is added when the Dataset has none; no data value
    changes. `surface_soak` (min, max) in dbar also flags the scans before
    the downcast starts (one scan before the shallowest between the two
    depths), `deck_pressure` moves both depths by the first scan's
    pressure. Scans flagged already stay flagged and are not tested unless
    `include_flagged`."""
    if (percent is None) != (window is None):
        raise ValueError("loop_edit: percent and window go together")
    edit = float(min_velocity) if percent is None else \
        f"{float(percent)!r}%,{float(window)!r},{float(min_velocity)!r}"
    options = {"loop_edit": edit,
               "surface_soak": None if surface_soak is None else
               tuple(float(d) for d in surface_soak),
               "deck_pressure": True if deck_pressure else None,
               "include_flagged": True if include_flagged else None}
    what = f"loop_edit(min_velocity={min_velocity}"
    if percent is not None:
        what += f", percent={percent}, window={window}"
    if surface_soak is not None:
        what += f", surface_soak={tuple(surface_soak)}, deck_pressure={bool(deck_pressure)}"
    what += f", include_flagged={bool(include_flagged)})"
    return _process(ds, options, what)


def write_cnv(ds, path):
    """Writes the Dataset as a Sea-Bird .cnv, as `seawater process` writes
    it, through the command's own writer: the header from the
    `cnv_header` attribute (the file's, as read_cnv and the steps keep it;
    one of its own without it) with nquan, nvalues, the names and spans
    worked out again; then the 1-D numeric variables along the cast, in
    the order of their `cnv_column` attributes (the others after), each
    named and printed as its `cnv_name` and `cnv_format` attributes say
    (without them, in the shortest form that reads back exactly), NaN as
    the bad value. The file appears only when the whole write succeeds."""
    _, names, values = _cast_columns(ds, "write_cnv")
    columns = [_cnv_column(ds, v, short=True) for v in names]
    header = {"bad_flag": ds.attrs.get("bad_flag"), "lines": ds.attrs.get("cnv_header")}
    _cast.write_cnv(columns, values, header, os.fspath(path))
