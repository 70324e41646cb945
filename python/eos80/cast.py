"""Casts as xarray Datasets: Sea-Bird .cnv files read by the seawater
command's own reader, and the Python twin of `seawater profile`, which adds
the derived variables (the same table, the same doubles) and bins them."""
import os

import numpy as np

from . import _cast

# CF standard names of the inputs, by role.
_STANDARD = {
    "pressure": "sea_water_pressure",
    "temperature": "sea_water_temperature",
    "conductivity": "sea_water_electrical_conductivity",
    "salinity": "sea_water_practical_salinity",
}


def read_cnv(path):
    """Reads a Sea-Bird .cnv file (ASCII) into an xarray.Dataset.

    One variable per column, named by its short name (a name given twice
    gets _2), with `units` (the text in brackets) and `long_name` from the
    header, and a CF `standard_name` for pressure, temperature, conductivity
    and salinity; the file's bad values are NaN. The pressure is the
    coordinate. The header's latitude and longitude (degrees), start time
    (ISO 8601 where it could be read), bad flag and interval are attributes
    where the header has them. A malformed file raises ValueError naming the
    line and column.
    """
    import xarray as xr

    path = os.fspath(path)
    r = _cast.read_cnv(path)
    columns = r["columns"]
    roles = _cast.inputs([(name, unit) for name, unit, _ in columns], "cnv")
    names = roles["names"]
    values = r["values"]
    pressure = roles["pressure"]
    dim = names[pressure] if pressure is not None else "scan"
    variables, coords = {}, {}
    for i, (name, unit, description) in enumerate(columns):
        attrs = {"units": unit, "long_name": description or name}
        for role, standard in _STANDARD.items():
            if roles[role] == i:
                attrs["standard_name"] = standard
        (coords if i == pressure else variables)[names[i]] = (dim, values[:, i].copy(), attrs)
    attrs = {"source": os.path.basename(path)}
    for key in ("latitude", "longitude"):
        if r[key] is not None:
            attrs[key] = r[key][0]
    for key in ("start_time", "interval"):
        if r[key]:
            attrs[key] = r[key]
    if r["bad_flag"] is not None:
        attrs["bad_flag"] = r["bad_flag"]
    return xr.Dataset(variables, coords=coords, attrs=attrs)


def _csv_names(ds):
    lower = {str(name).strip().lower() for name in ds.variables}
    return "pressure" in lower and "temperature" in lower


_CONDUCTIVITY_UNITS = {"S/m": "S/m", "S m-1": "S/m", "mS/cm": "mS/cm", "mS cm-1": "mS/cm",
                       "uS/cm": "uS/cm", "uS cm-1": "uS/cm", "µS/cm": "uS/cm"}


def profile(ds, *, latitude=None, reference_pressure=0.0, bin=None, cast=None, min_samples=1,
            sensor=1, conductivity_unit=None, temperature_scale=None):
    """The derived variables of a cast, as `seawater profile` gives them.

    `ds` is a Dataset of one cast along one dimension, as read_cnv returns,
    or with variables named pressure, temperature and conductivity or
    salinity (and latitude) as the command's CSV input. Its 1-D numeric
    variables along the cast are its columns, with the units of their
    `units` attributes (.cnv short names) or of `conductivity_unit` (default:
    the conductivity's `units` attribute, else mS/cm) and
    `temperature_scale` ("ipts68", the default, or "its90").

    Returns the Dataset with every derived variable added (units, long_name,
    standard_name where CF has one, and how it is computed as comment), or
    with `bin` (dbar) a Dataset of the bins along `bin_pressure`: the means
    of the numeric variables and of the per-sample derived ones, N^2 and the
    geopotential anomaly on the binned profile, and the count nbin. `cast`
    is "down", "up" or "all" (default "down" with bins, "all" without);
    `min_samples` leaves out smaller bins. The latitude is `latitude`, else
    a latitude variable, else the Dataset's latitude attribute.
    """
    import xarray as xr

    pressure_dims = [ds[v].dims for v in ds.variables if ds[v].ndim == 1]
    if not pressure_dims:
        raise ValueError("profile: the dataset has no 1-D variables")
    csv = _csv_names(ds)
    fmt = "csv" if csv else "cnv"
    candidates = [v for v in ds.variables
                  if ds[v].ndim == 1 and np.issubdtype(ds[v].dtype, np.number)]
    columns = [(str(v), str(ds[v].attrs.get("units", ""))) for v in candidates]
    roles = _cast.inputs(columns, fmt, sensor)
    if roles["error"]:
        raise ValueError(roles["error"])
    dim = ds[candidates[roles["pressure"]]].dims[0]
    candidates = [v for v in candidates if ds[v].dims == (dim,)]
    columns = [(str(v), str(ds[v].attrs.get("units", ""))) for v in candidates]
    roles = _cast.inputs(columns, fmt, sensor)
    if csv and conductivity_unit is None and roles["conductivity"] is not None:
        conductivity_unit = _CONDUCTIVITY_UNITS.get(columns[roles["conductivity"]][1], "mS/cm")
    values = np.column_stack([np.asarray(ds[v].values, dtype=np.float64) for v in candidates])
    header_latitude = ds.attrs.get("latitude")
    r = _cast.reduce(columns, values, fmt, latitude=latitude,
                     header_latitude=None if header_latitude is None else float(header_latitude),
                     reference_pressure=float(reference_pressure),
                     bin=0.0 if bin is None else float(bin), cast=cast,
                     min_samples=int(min_samples), sensor=int(sensor),
                     conductivity_unit=conductivity_unit or "mS/cm",
                     temperature_scale=temperature_scale or "ipts68")

    def derived(along):
        out = {}
        for k, (name, units, long_name, standard_name, definition) in enumerate(r["derived"]):
            attrs = {"units": units, "long_name": long_name, "comment": definition}
            if standard_name:
                attrs["standard_name"] = standard_name
            out[name] = (along, r["values"][:, k], attrs)
        return out

    if bin is None:
        rows = r["rows"][:, 0].astype(np.intp)
        selected = ds if len(rows) == ds.sizes[dim] else ds.isel({dim: rows})
        return selected.assign(derived(dim))
    variables = {}
    for i, v in enumerate(candidates):
        variables[r["carried_names"][i]] = ("bin_pressure", r["carried"][:, i],
                                            dict(ds[v].attrs))
    variables.update(derived("bin_pressure"))
    variables["nbin"] = ("bin_pressure", r["counts"][:, 0].astype(np.int64),
                         {"long_name": "samples averaged into the bin", "units": "1"})
    coords = {"bin_pressure": ("bin_pressure", r["rows"][:, 0],
                               {"units": "dbar", "long_name": "centre of the pressure bin",
                                "standard_name": "sea_water_pressure"})}
    attrs = dict(ds.attrs)
    attrs["bin_width"] = float(bin)
    attrs["samples_dropped_as_loops"] = int(r["loops"])
    return xr.Dataset(variables, coords=coords, attrs=attrs)
