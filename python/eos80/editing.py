"""The vendor's Wild Edit and Window Filter over a cast Dataset, as
`seawater process --wild-edit` and `--window-filter` run them: the same C++
stages, so the same doubles; each `eos80.process` with its step's keywords,
its docstring its step's declaration."""
from .cast import _documented, _step


def wild_edit(ds, nstd1, nstd2, npoints, min_delta=0, columns=None, include_flagged=False):
    options = {"wild_edit": (nstd1, nstd2, npoints, min_delta), "wild_edit_columns": columns,
               "include_flagged": include_flagged}
    what = (f"wild_edit(nstd1={nstd1}, nstd2={nstd2}, npoints={npoints}, min_delta={min_delta}"
            + (f", columns={columns!r}" if columns is not None else "")
            + (", include_flagged=True" if include_flagged else "") + ")")
    return _step(ds, options, what)


def window_filter(ds, windows, include_flagged=False):
    options = {"window_filter": windows, "include_flagged": include_flagged}
    what = (f"window_filter({windows!r}"
            + (", include_flagged=True" if include_flagged else "") + ")")
    return _step(ds, options, what)


_documented(wild_edit, "`nstd1`, `nstd2`, `npoints` and `min_delta` are NSTD1, NSTD2, NPOINTS "
                       "and MINDELTA; `columns`\n(a name, or a list of them) the columns "
                       "edited, every variable but the flag by default.")
_documented(window_filter, "`windows` maps a variable to (kind, length) or, for \"gaussian\", "
                           "(kind, length, half_width,\noffset) in seconds, or to its text: "
                           "{\"c0S/m\": (\"boxcar\", 5), \"t090C\": (\"gaussian\", 5, 1,\n0.25)}; "
                           "the Dataset's `interval` attribute is the sample interval.")
