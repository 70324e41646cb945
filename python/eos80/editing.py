"""The vendor's Wild Edit and Window Filter over a cast Dataset, as
`seawater process --wild-edit` and `--window-filter` run them: the same C++
stages, so the same doubles."""
from .cast import _process


def wild_edit(ds, nstd1, nstd2, npoints, min_delta=0, columns=None, include_flagged=False):
    """The vendor's Wild Edit: spikes become NaN (the bad value).

    `ds` is a cast Dataset as `read_cnv` returns it. In blocks of `npoints`
    scans from the first (the scans left over at the end judged by the
    last `npoints` scans), each column on its own: the mean and sample
    standard deviation of its values; those more than `nstd1` standard
    deviations from the mean are set aside; the mean and standard
    deviation of the rest; then a value more than `nstd2` of those and
    more than `min_delta` (the column's unit) from that mean becomes NaN.
    NaN values are not counted; nor, unless `include_flagged`, are the
    scans whose `flag` is NaN (the bad value), which are not edited either.
    `columns` (names) defaults to every variable but the flag. The vendor's
    names: pass 1 and pass 2 standard deviations, points per block, pass 2
    minimum delta, exclude scans marked bad.

    Returns the Dataset with the edited variables replaced, and the step
    and the vendor's header lines appended to its `processing` attribute.
    A refused value raises ValueError naming the keyword.
    """
    if isinstance(columns, str):
        columns = [columns]
    options = {"wild_edit": (nstd1, nstd2, npoints, min_delta),
               "wild_edit_columns": list(columns) if columns is not None else None,
               "include_flagged": True if include_flagged else None}
    what = (f"wild_edit(nstd1={nstd1}, nstd2={nstd2}, npoints={npoints}, min_delta={min_delta}"
            + (f", columns={list(columns)}" if columns is not None else "")
            + (", include_flagged=True" if include_flagged else "") + ")")
    return _process(ds, options, what)


def window_filter(ds, windows, include_flagged=False):
    """The vendor's Window Filter: each named variable smoothed by a window.

    `windows` maps a variable to (kind, length) or, for "gaussian", (kind,
    length, half_width, offset) in seconds (the Dataset's `interval`
    attribute gives the sample interval): {"c0S/m": ("boxcar", 5), "t090C":
    ("gaussian", 5, 1, 0.25)}. Kinds: boxcar, cosine, triangle, gaussian
    (the half width is the full width at half maximum; a positive offset
    delays the data), median. The length is in scans and odd (an even one
    is raised by one, with a warning); the first and last (length - 1)/2
    scans are copied. NaN values never enter a window and get the value of
    their valid neighbours; so, unless `include_flagged`, do the scans whose
    `flag` is NaN.

    Returns the Dataset with the filtered variables replaced, and the step
    and the vendor's header lines appended to its `processing` attribute.
    A refused value raises ValueError naming the keyword.
    """
    options = {"window_filter": dict(windows),
               "include_flagged": True if include_flagged else None}
    what = (f"window_filter({dict(windows)!r}"
            + (", include_flagged=True" if include_flagged else "") + ")")
    return _process(ds, options, what)
