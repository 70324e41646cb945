"""The library's functions as the package shows them: each the NumPy ufunc
itself for NumPy and dask arrays, and for xarray a DataArray named after the
quantity, with its units, rather than one that keeps its first argument's
name and attributes. A DataArray argument whose `units` (and for a
temperature `temperature_scale`) attribute says its unit is first brought to
the formulas' units, by the command's own conversion; the unit names and
factors are the C++ cast layer's."""
import functools

import numpy as np

from . import _cast, _ufuncs

_DERIVED = {c[0]: c for c in _cast.derived_columns()}
# Each function's arguments with their quantities, and the scale of a
# temperature result: from the C++ catalog.
_QUANTITIES = _cast.quantities()
# The profile arguments of the along-profile functions (those of density),
# and the quantity of a latitude (that of depth's second argument).
_PROFILE_QUANTITIES = _QUANTITIES["density"][0]
_LATITUDE = _QUANTITIES["depth"][0][1][1]


def _is_xarray(obj):
    return type(obj).__module__.startswith("xarray.")


def _in_formula_units(value, quantity, where):
    """A DataArray in the formulas' units, converted from the unit its
    attributes give; anything else as it is (the documented units)."""
    if quantity is None or not _is_xarray(value) or type(value).__name__ != "DataArray":
        return value
    units, scale = value.attrs.get("units"), value.attrs.get("temperature_scale")
    if units is None and scale is None:
        return value
    units = "" if units is None else str(units)
    scale = "" if scale is None else str(scale)
    try:
        if not _cast.needs_conversion(quantity, units, scale):
            return value
    except ValueError as e:
        raise ValueError(f"{where}: {e}") from None
    import xarray as xr

    return xr.apply_ufunc(functools.partial(_cast.convert, quantity, units, scale), value,
                          dask="parallelized", output_dtypes=[np.float64])


def _labelled(out, name, units, long_name, standard_name=""):
    if not _is_xarray(out):
        return out
    attrs = {"units": units, "long_name": long_name}
    if standard_name:
        attrs["standard_name"] = standard_name
    out = out.rename(name)
    out.attrs = attrs
    return out


def _function(name):
    ufunc = getattr(_ufuncs, name)
    units, summary = _ufuncs.catalog.get(name, ("1", ufunc.__name__))
    arguments, scale = _QUANTITIES.get(name, ([], ""))

    @functools.wraps(ufunc)
    def call(*args, **kwargs):
        args = [_in_formula_units(a, arguments[i][1], f"{name}: argument {arguments[i][0]}")
                if i < len(arguments) else a for i, a in enumerate(args)]
        out = _labelled(ufunc(*args, **kwargs), name, units, summary)
        if scale and _is_xarray(out):
            out.attrs["temperature_scale"] = scale
        return out

    call.ufunc = ufunc
    call.nin, call.nout = ufunc.nin, ufunc.nout
    return call


def _chunks_along(array, axis):
    """The number of dask chunks along an axis, 1 for anything else."""
    chunks = getattr(array, "chunks", None)
    if not chunks or not isinstance(chunks, tuple) or not isinstance(chunks[0], tuple):
        return 1
    return len(chunks[axis])


def _along_profile(gufunc, column, profiles, scalars, axis, dim):
    """Applies a gufunc along the profile: an axis of arrays, or for xarray
    a dimension by name; a dask array must hold the profile in one chunk.
    The profiles are salinity, temperature and pressure: a DataArray among
    them is brought to the formulas' units as the element-wise functions
    bring theirs."""
    where = gufunc.__name__
    profiles = tuple(_in_formula_units(v, q, f"{where}: argument {a}")
                     for v, (a, q) in zip(profiles, _PROFILE_QUANTITIES))
    if any(_is_xarray(v) for v in profiles + scalars):
        import xarray as xr

        if dim is None:
            dims = {d for v in profiles if _is_xarray(v) for d in v.dims}
            if len(dims) != 1:
                raise ValueError(f"{gufunc.__name__}: name the profile dimension, dim=..., "
                                 f"among {sorted(dims)}")
            dim = dims.pop()
        for v in profiles:
            if _is_xarray(v) and v.chunks is not None and dim in v.dims:
                n = len(v.chunks[v.dims.index(dim)])
                if n > 1:
                    raise ValueError(
                        f"{gufunc.__name__}: the profile dimension {dim!r} is in {n} dask "
                        f"chunks; it needs one: .chunk({{{dim!r}: -1}})")
        # A scalar stands for the whole profile, and a plain 1-D array is one
        # along it (not another dimension, which would make an outer
        # product); dask needs the same chunks in every argument.
        profiles = xr.broadcast(*[
            v if _is_xarray(v) else
            xr.DataArray(v, dims=(dim,)) if np.ndim(v) == 1 else xr.DataArray(v)
            for v in profiles])
        lazy = [v for v in profiles if v.chunks is not None]
        if lazy:
            chunks = dict(zip(lazy[0].dims, lazy[0].chunks))
            profiles = [v.chunk(chunks) for v in profiles]
        out = xr.apply_ufunc(gufunc, *profiles, *scalars,
                             input_core_dims=[[dim]] * len(profiles) + [[]] * len(scalars),
                             output_core_dims=[[dim]], dask="allowed")
        name, units, long_name, standard_name, _ = _DERIVED[column]
        return _labelled(out, name, units, long_name, standard_name)
    # A scalar or a shorter array stands for the whole profile.
    if any(type(v).__module__.startswith("dask.") for v in profiles + scalars):
        import dask.array as da

        profiles = tuple(da.broadcast_arrays(*[da.asarray(v) for v in profiles]))
    else:
        profiles = tuple(np.broadcast_arrays(*[np.asarray(v, dtype=np.float64) for v in profiles]))
    for v in profiles:
        n = _chunks_along(v, axis)
        if n > 1:
            raise ValueError(f"{gufunc.__name__}: the profile axis {axis} is in {n} dask chunks; "
                             f"it needs one: .rechunk({{{axis}: -1}})")
    axes = [(axis,)] * len(profiles) + [()] * len(scalars) + [(axis,)]
    return gufunc(*(profiles + scalars), axes=axes)


def geopotentialAnomaly(S, T, P, axis=-1, dim=None):
    """Geopotential anomaly (J/kg) along each profile: the trapezoid integral
    of the specific volume anomaly over pressure (Pa), zero at the profile's
    first sample. A sample whose anomaly is NaN gets NaN, and the integral
    goes on across it from the sample before to the sample after.

    S practical salinity, T degC (IPTS-68), P dbar, broadcast together; the
    profile runs along `axis`, or for xarray along the dimension `dim` (the
    only dimension when not given). A dask array needs the profile in one
    chunk. Dynamic height in dynamic metres is this divided by 10.

    >>> phi = eos80.geopotentialAnomaly(35, [20, 10, 5], [0, 500, 1000])
    >>> print(f"{phi[2]:.4g} J/kg, {phi[2] / 10:.4g} dynamic metres")
    15.24 J/kg, 1.524 dynamic metres
    """
    return _along_profile(_ufuncs.geopotentialAnomaly, "geopotential_anomaly", (S, T, P), (),
                          axis, dim)


def buoyancyFrequency(S, T, P, latitude, axis=-1, dim=None):
    """Square of the buoyancy frequency N^2 (s^-2) along each profile, at each
    sample from the samples just before and after it, both brought
    adiabatically to its pressure: g^2 (rho_after - rho_before) / (P_after -
    P_before), P in Pa, g the surface gravity at the latitude (degrees, one
    per profile). NaN at the first and last sample, where a neighbour is NaN,
    and where the neighbours' pressures are equal. Positive where stable.

    Arguments and axes as for geopotentialAnomaly.

    >>> n2 = eos80.buoyancyFrequency([35, 35, 35], [20, 15, 10], [100, 150, 200], 45)
    >>> print(f"{n2[1]:.4g}")
    0.0002131
    """
    latitude = _in_formula_units(latitude, _LATITUDE, "buoyancyFrequency: argument latitude")
    return _along_profile(_ufuncs.buoyancyFrequency, "n2", (S, T, P), (latitude,), axis, dim)
