"""Pictures of casts, with matplotlib: the profiles, a T-S diagram with
isopycnals, what a processing step did, a one-page summary and a section of
a cruise. Each function takes the Datasets the package makes (read_cnv,
read_hex, the steps, profile) or a cruise (the NetCDF file of `seawater
profile A.cnv B.cnv ... --output cruise.nc` opened with xarray, or a list of
casts), and returns the matplotlib Figure, whose axes (`fig.axes`, in the
order each function says) can be restyled. matplotlib is imported when a
picture is drawn, not with eos80.

A cast's variables are found by their CF standard_name (sea_water_pressure,
sea_water_temperature, ...), else by the names of the command's CSV
(pressure, temperature, salinity), else, for the pressure, by the .cnv short
names the command reads (prDM, prSM, ...). What a picture needs and the cast
lacks (salinity, potential temperature, sigma-theta) is derived as
eos80.profile derives it. The scans whose flag is the bad value (NaN: Loop
Edit's) are drawn apart, in grey, and counted. Axis labels are the
variables' long names and units as their attributes give them."""
import math
import warnings

import numpy as np

from . import _cast

# The roles a picture asks for, as CF names them.
_STANDARD = {
    "pressure": "sea_water_pressure",
    "temperature": "sea_water_temperature",
    "conductivity": "sea_water_electrical_conductivity",
    "salinity": "sea_water_practical_salinity",
    "potential_temperature": "sea_water_potential_temperature",
    "sigma_theta": "sea_water_sigma_theta",
}
# Oxygen as a concentration, the unit first found first (the vendor's SBE 43
# columns; a NetCDF file of the command keeps the .cnv unit in
# original_units).
_OXYGEN_UNITS = ["umol/kg", "ml/l", "mg/l", "umol/l"]
# The mean radius of the Earth, km: the distance between casts is a great
# circle's.
_EARTH_RADIUS = 6371.0
# Where EOS-80 holds: practical salinity 0 to 42, temperature -2 to 40 degC.
# A T-S diagram spans the cast within them, and counts the scans outside
# (a CTD's scans in air on deck).
_SALINITY_RANGE = (0.0, 42.0)
_TEMPERATURE_RANGE = (-2.0, 40.0)


def _pyplot():
    import matplotlib.pyplot as plt

    return plt


def _numeric(ds, name):
    return ds[name].ndim == 1 and np.issubdtype(ds[name].dtype, np.number)


def _pressure(ds, what):
    """The name of the cast's pressure: a variable with the CF name
    sea_water_pressure (the dimension's coordinate first, then another
    coordinate, then a data variable), else one named pressure (the
    command's CSV), else the .cnv pressure column as the command finds it."""
    found = [v for v in ds.variables if _numeric(ds, v)
             and ds[v].attrs.get("standard_name") == "sea_water_pressure"]
    if found:
        for prefer in ([v for v in found if v in ds.dims], [v for v in found if v in ds.coords]):
            if prefer:
                return prefer[0]
        return found[0]
    for v in ds.variables:
        if str(v).strip().lower() == "pressure" and _numeric(ds, v):
            return v
    candidates = [v for v in ds.variables if _numeric(ds, v)]
    if candidates:
        roles = _cast.inputs([(str(v), str(ds[v].attrs.get("units", ""))) for v in candidates],
                             "cnv")
        if roles["pressure"] is not None:
            return candidates[roles["pressure"]]
    raise ValueError(f"{what}: {_name(ds)} has no pressure: no variable with standard_name "
                     "sea_water_pressure, none named pressure, and no .cnv pressure column "
                     "(prDM, prSM, ...)")


def _oxygen(ds):
    """The name of the first oxygen concentration of the cast, or None."""
    def unit(v):
        attrs = ds[v].attrs
        return str(attrs.get("original_units", attrs.get("units", ""))).strip().lower()

    found = [v for v in ds.data_vars if _numeric(ds, v)
             and (str(ds[v].attrs.get("long_name", "")).lower().startswith("oxygen,")
                  or "oxygen" in str(ds[v].attrs.get("standard_name", "")))
             and unit(v) in _OXYGEN_UNITS]
    found.sort(key=lambda v: _OXYGEN_UNITS.index(unit(v)))
    return found[0] if found else None


def _find(ds, role, what):
    """The name of the variable that plays `role` in the cast, or None.
    `role` is a variable's own name, one of _STANDARD's roles, or oxygen."""
    if role == "pressure":
        return _pressure(ds, what)
    if role == "oxygen":
        return _oxygen(ds)
    if role in ds.variables and role not in _STANDARD:
        return role
    # A .cnv short name the NetCDF names made valid (c0S/m is c0S_m).
    for v in ds.variables:
        if ds[v].attrs.get("original_name") == role:
            return v
    standard = _STANDARD.get(role)
    if standard:
        along = [v for v in list(ds.data_vars) + list(ds.coords) if _numeric(ds, v)]
        for v in along:
            if ds[v].attrs.get("standard_name") == standard:
                return v
    for v in ds.variables:
        if str(v).strip().lower() == role and _numeric(ds, v):
            return v
    return None


def _derived(ds, roles, what):
    """The cast with a variable for each of `roles`: as it is when it has
    them, else with what eos80.profile derives from it (the command's
    values, on its input's temperature scale); where profile cannot read
    the cast (a NetCDF file of `seawater process`, its names made valid),
    the eos80 functions on its pressure, temperature and conductivity, whose
    units they read from the attributes."""
    if all(_find(ds, r, what) is not None for r in roles):
        return ds
    from .cast import profile

    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            out = profile(ds)
        if all(_find(out, r, what) is not None for r in roles):
            return out
    except ValueError:
        pass
    return _from_functions(ds, roles, what)


def _from_functions(ds, roles, what):
    import eos80

    p, t = _find(ds, "pressure", what), _find(ds, "temperature", what)
    s, c = _find(ds, "salinity", what), _find(ds, "conductivity", what)
    missing = [r for r in roles if _find(ds, r, what) is None]
    if t is None or (s is None and c is None):
        raise ValueError(f"{what}: {_name(ds)} has no {', '.join(missing)}, and no temperature "
                         "and conductivity or salinity to derive them from")
    P, T = ds[p], ds[t]
    S = ds[s] if s is not None else eos80.salinity(ds[c], T, P)
    theta = eos80.potentialTemperature(S, T, P, 0.0)
    made = {"salinity": (S, "sea_water_practical_salinity", "practical salinity"),
            "potential_temperature": (theta, "sea_water_potential_temperature",
                                      "potential temperature"),
            "sigma_theta": (eos80.densitySigma(S, theta, 0.0), "sea_water_sigma_theta",
                            "potential density less 1000")}
    out = ds.copy()
    for role in missing:
        if role not in made:
            raise ValueError(f"{what}: {_name(ds)} has no {role}")
        value, standard, long_name = made[role]
        value = value.copy()
        value.attrs.update(standard_name=standard, long_name=long_name)
        out[role if role not in out.variables else role + "_derived"] = value
    return out


def _name(ds):
    """The cast's name: its profile_name, else the file it was read from."""
    if "profile_name" in ds.variables and ds["profile_name"].ndim == 0:
        value = ds["profile_name"].values.item()
        return value.decode() if isinstance(value, bytes) else str(value)
    for key in ("source", "source_file"):
        if ds.attrs.get(key):
            return str(ds.attrs[key])
    return "cast"


def _label(da):
    """An axis label: the long name and, for a unit other than none and 1
    (practical salinity, counts), the units, with the temperature scale
    where the units do not say it."""
    name = str(da.attrs.get("long_name") or da.name)
    units = str(da.attrs.get("units", "")).strip()
    scale = str(da.attrs.get("temperature_scale", "")).strip()
    if scale and scale not in units:
        units = f"{units}, {scale}" if units else scale
    return f"{name} [{units}]" if units and units != "1" else name


def _flagged(ds, n):
    """Which of the cast's n rows (scans or bins) are flagged: their flag
    is the bad value (NaN, as Loop Edit leaves it) and they hold data (the
    bins a cast of a cruise file lacks are missing in every variable)."""
    if "flag" not in ds.variables or not _numeric(ds, "flag") or ds["flag"].shape != (n,):
        return np.zeros(n, dtype=bool)
    bad = np.isnan(_values(ds, "flag"))
    data = [v for v in ds.data_vars if v not in ("flag", "nbin") and _numeric(ds, v)
            and ds[v].shape == (n,)]
    if data:
        bad &= np.any([np.isfinite(_values(ds, v)) for v in data], axis=0)
    return bad


def _rows(ds):
    """What a cast's rows are, in a count."""
    return "bins" if _binned(ds) else "scans"


def _count(n, rows):
    """n scans (or bins), one scan."""
    return f"{int(n)} {rows if n != 1 else rows[:-1]}"


def _values(ds, name):
    return np.asarray(ds[name].values, dtype=np.float64)


def _casts(cruise, what):
    """The casts of a cruise, each a Dataset of one cast: a Dataset of one
    cast, a list of them, or the command's NetCDF cruise (a `profile`
    dimension: along bin_pressure, or rows one cast after another along
    `obs` with rowSize)."""
    import xarray as xr

    if isinstance(cruise, xr.Dataset):
        items = [cruise]
    elif isinstance(cruise, (list, tuple)):
        items = list(cruise)
    else:
        raise TypeError(f"{what}: give an xarray Dataset or a list of them, "
                        f"not {type(cruise).__name__}")
    casts = []
    for ds in items:
        if not isinstance(ds, xr.Dataset):
            raise TypeError(f"{what}: give an xarray Dataset or a list of them, "
                            f"not a list holding {type(ds).__name__}")
        if "profile" not in ds.dims:
            casts.append(ds)
        elif "rowSize" in ds.variables:
            sample = ds["rowSize"].attrs.get("sample_dimension", "obs")
            start = 0
            for i, n in enumerate(np.asarray(ds["rowSize"].values, dtype=np.int64)):
                cast = ds.isel(profile=i, **{sample: slice(start, start + int(n))})
                casts.append(cast.drop_vars("rowSize"))
                start += int(n)
        else:
            casts.extend(ds.isel(profile=i) for i in range(ds.sizes["profile"]))
    if not casts:
        raise ValueError(f"{what}: no casts")
    return casts


def _along(ds, name, what):
    """A variable's values, which must run along the cast (1-D)."""
    if ds[name].ndim != 1:
        raise ValueError(f"{what}: {_name(ds)}: {name} has dimensions {ds[name].dims}, "
                         "not those of one cast")
    return _values(ds, name)


def _same_units(casts, names, what):
    """The casts' variables must be in one unit to share an axis."""
    seen = {}
    for ds, name in zip(casts, names):
        attrs = ds[name].attrs
        seen.setdefault((str(attrs.get("units", "")), str(attrs.get("temperature_scale", ""))),
                        []).append(_name(ds))
    if len(seen) > 1:
        said = "; ".join(f"{', '.join(c)}: {u[0] or 'no units'}{' ' + u[1] if u[1] else ''}"
                         for u, c in seen.items())
        raise ValueError(f"{what}: {names[0]} is in different units in the casts ({said})")


def profile(ds, variables=None, *, fig=None):
    """The profiles of a cast (or of the casts of a cruise, one line each)
    against pressure, pressure increasing downward: one panel a variable,
    sharing the pressure axis.

    `variables` are names in the Dataset or the roles temperature,
    salinity, sigma_theta, potential_temperature, conductivity and oxygen;
    by default temperature, salinity, sigma_theta and, where the cast has
    one, its first oxygen concentration. Flagged scans are grey dots, their
    count in the legend. Returns the Figure (`fig=` draws on that one); its
    axes are the panels in order. A cast without pressure, or a variable it
    has not and cannot derive, or one without a value, is a ValueError.
    """
    what = "profile"
    casts = _casts(ds, what)
    if variables is None:
        variables = ["temperature", "salinity", "sigma_theta"]
        if _oxygen(casts[0]) is not None:
            variables.append("oxygen")
    elif isinstance(variables, str):
        variables = [variables]
    if not variables:
        raise ValueError(f"{what}: no variables to draw")
    casts = [_derived(c, ["pressure"] + list(variables), what) for c in casts]
    plt = _pyplot()
    if fig is None:
        fig = plt.figure(figsize=(2.6 * len(variables) + 1.0, 6.5), layout="constrained")
    axes = fig.subplots(1, len(variables), sharey=True, squeeze=False)[0]
    pressures = [_pressure(c, what) for c in casts]
    _same_units(casts, pressures, what)
    for ax, role in zip(axes, variables):
        names = []
        for c in casts:
            name = _find(c, role, what)
            if name is None:
                raise ValueError(f"{what}: {_name(c)} has no {role}")
            names.append(name)
        _same_units(casts, names, what)
        drawn = 0
        for c, p, name in zip(casts, pressures, names):
            drawn += _profile_line(ax, c, p, name, what, label=_name(c) if len(casts) > 1 else None)
        if drawn == 0:
            raise ValueError(f"{what}: {names[0]} has no value in {', '.join(map(_name, casts))}")
        ax.set_xlabel(_label(casts[0][names[0]]))
        ax.grid(True, linewidth=0.3)
        if ax.get_legend_handles_labels()[0]:
            ax.legend(fontsize="small")
    axes[0].set_ylabel(_label(casts[0][pressures[0]]))
    axes[0].invert_yaxis()
    fig.suptitle(", ".join(_name(c) for c in casts))
    return fig


def _profile_line(ax, ds, p, name, what, label=None, **style):
    """One variable of a cast against its pressure, the flagged scans apart;
    the number of values drawn."""
    pressure, x = _along(ds, p, what), _along(ds, name, what)
    flagged = _flagged(ds, len(x))
    ax.plot(np.where(flagged, np.nan, x), pressure, linewidth=0.9, label=label, **style)
    if flagged.any():
        ax.plot(x[flagged], pressure[flagged], linestyle="none", marker=".", markersize=2,
                color="0.6", label=f"flagged: {_count(int(flagged.sum()), _rows(ds))}")
    return int(np.count_nonzero(np.isfinite(x) & np.isfinite(pressure)))


def ts(ds, *, ax=None, levels=10):
    """A T-S diagram of a cast (or of the casts of a cruise): potential
    temperature (referred to the sea surface) against practical salinity,
    each scan or bin a dot coloured by its pressure, over isopycnals of
    sigma-theta that eos80.densitySigma computes on a grid spanning the
    plot (in the potential temperature's own units and scale), labelled in
    kg/m^3. `levels` are the isopycnals: their values, or at most how many
    (matplotlib places them). Flagged scans are grey dots, counted in the
    legend; scans outside EOS-80's range (salinity 0 to 42, temperature -2
    to 40 degC: a CTD in air on deck) are left out and counted.

    Returns the Figure (`ax=` draws into that Axes): its axes are the
    diagram, then the pressure's colour bar; the diagram's `contour_set`
    attribute is the isopycnals' matplotlib ContourSet.
    """
    import eos80
    import xarray as xr

    what = "ts"
    casts = [_derived(c, ["pressure", "salinity", "potential_temperature"], what)
             for c in _casts(ds, what)]
    names = [(_pressure(c, what), _find(c, "salinity", what),
              _find(c, "potential_temperature", what)) for c in casts]
    for k in range(3):
        _same_units(casts, [n[k] for n in names], what)
    points = []
    for c, (p, s, theta) in zip(casts, names):
        P, S, T = _along(c, p, what), _along(c, s, what), _along(c, theta, what)
        flagged = _flagged(c, len(P))
        good = ~flagged & np.isfinite(S) & np.isfinite(T)
        points.append((c, P, S, T, good, flagged & np.isfinite(S) & np.isfinite(T)))
    outside = 0
    for k, (c, P, S, T, good, flagged) in enumerate(points):
        inside = (S >= _SALINITY_RANGE[0]) & (S <= _SALINITY_RANGE[1]) \
            & (T >= _TEMPERATURE_RANGE[0]) & (T <= _TEMPERATURE_RANGE[1])
        outside += int(np.count_nonzero(good & ~inside))
        points[k] = (c, P, S, T, good & inside, flagged & inside)
    if not any(g.any() for *_, g, _f in points):
        raise ValueError(f"{what}: no scan of {', '.join(map(_name, casts))} has both a "
                         "salinity and a potential temperature"
                         + (f" within EOS-80's range ({outside} outside it)" if outside else ""))
    S_all = np.concatenate([S[g] for _, _, S, _, g, _ in points])
    T_all = np.concatenate([T[g] for _, _, _, T, g, _ in points])
    P_all = np.concatenate([P[g] for _, P, _, _, g, _ in points])

    # The grid spans the data with a margin, so that the isopycnals reach the
    # plot's edges; the potential temperature keeps its attributes, so that
    # densitySigma converts it (ITS-90 to IPTS-68) as it converts the cast's.
    def span(x, least):
        lo, hi = float(np.min(x)), float(np.max(x))
        pad = max(0.05 * (hi - lo), least)
        return lo - pad, hi + pad

    s_lo, s_hi = span(S_all, 0.05)
    t_lo, t_hi = span(T_all, 0.25)
    s_lo, s_hi = max(s_lo, _SALINITY_RANGE[0]), min(s_hi, _SALINITY_RANGE[1])
    t_lo, t_hi = max(t_lo, _TEMPERATURE_RANGE[0]), min(t_hi, _TEMPERATURE_RANGE[1])
    s_grid = np.linspace(s_lo, s_hi, 201)
    t_grid = np.linspace(t_lo, t_hi, 201)
    theta_attrs = casts[0][names[0][2]].attrs
    grid_t = xr.DataArray(np.broadcast_to(t_grid[:, None], (201, 201)), dims=("t", "s"),
                          attrs={k: theta_attrs[k] for k in ("units", "temperature_scale")
                                 if k in theta_attrs})
    sigma = eos80.densitySigma(s_grid[None, :], grid_t, 0.0)

    plt = _pyplot()
    if ax is None:
        fig = plt.figure(figsize=(7.5, 6.5), layout="constrained")
        fig.suptitle(", ".join(map(_name, casts)))
        ax = fig.add_subplot()
    cs = ax.contour(s_grid, t_grid, sigma.values, levels=levels, colors="0.45",
                    linewidths=0.7)
    ax.clabel(cs, fontsize=7, fmt="%g")
    ax.contour_set = cs
    norm = plt.Normalize(float(np.nanmin(P_all)), float(np.nanmax(P_all)))
    scatter = None
    for c, P, S, T, good, flagged in points:
        if flagged.any():
            ax.scatter(S[flagged], T[flagged], s=4, color="0.65",
                       label=f"flagged: {_count(int(flagged.sum()), _rows(c))}"
                       + (f" ({_name(c)})" if len(points) > 1 else ""))
        if good.any():
            scatter = ax.scatter(S[good], T[good], c=P[good], norm=norm, cmap="viridis_r", s=5,
                                 label=_name(c) if len(points) > 1 else None)
    ax.set_xlim(s_lo, s_hi)
    ax.set_ylim(t_lo, t_hi)
    ax.set_xlabel(_label(casts[0][names[0][1]]))
    ax.set_ylabel(_label(casts[0][names[0][2]]))
    if outside:
        ax.plot([], [], linestyle="none",
                label=f"outside EOS-80's range: {_count(outside, _rows(casts[0]))}")
    ax.set_title(f"isopycnals: σθ [{sigma.attrs.get('units', 'kg/m^3')}]", fontsize="medium")
    if ax.get_legend_handles_labels()[0]:
        ax.legend(fontsize="small", markerscale=2)
    bar = ax.figure.colorbar(scatter, ax=ax)
    bar.set_label(_label(casts[0][names[0][0]]))
    bar.ax.invert_yaxis()
    return ax.figure


def _new_lines(before, after):
    """What the step wrote: the entries of after's `processing` past
    before's (the call, then the vendor's header lines), else the lines the
    step appended to the history (two files of the vendor's): those after
    the last that before's history has too, in its order (a module's lines
    repeat those of an earlier run of it, and the vendor's paths in them
    may differ)."""
    import difflib

    done, now = list(before.attrs.get("processing", [])), list(after.attrs.get("processing", []))
    if now[:len(done)] == done and len(now) > len(done):
        return [str(line).rstrip() for line in now[len(done):]]
    old = str(before.attrs.get("history", "")).splitlines()
    new = str(after.attrs.get("history", "")).splitlines()
    blocks = difflib.SequenceMatcher(None, old, new, autojunk=False).get_matching_blocks()
    end = max((b.b + b.size for b in blocks if b.size), default=0)
    return [line.rstrip() for line in new[end:]]


def steps(before, after, *, against="scan", fig=None):
    """What a processing step did: its input `before` and its output `after`
    (two Datasets of the same scans, as a step of eos80 or two of the
    vendor's files give them).

    Each column the step changed is a panel of its values before (grey) and
    after, against the scan (`against="scan"`: the scan column, else the
    scan's place from 1) or against pressure (`against="pressure"`, pressure
    increasing downward). Scans the step flagged (Loop Edit: the flag
    became the bad value) are marked on a panel of the pressure against
    the scan, those it set to the bad value in a column (Wild Edit) on that
    column's panel, each with its count in the legend. The figure's title
    is the step's lines: the call and the vendor's header lines (from the
    `processing` attribute, else the history lines after has and before
    has not).

    Returns the Figure: its axes are the flag panel (when the step flagged
    scans), then the changed columns in the Dataset's order. Casts of
    different scans (Split, Bin Average), or an `after` that is `before`
    unchanged with no step recorded, are a ValueError.
    """
    what = "steps"
    if against not in ("scan", "pressure"):
        raise ValueError(f'{what}: against="{against}" is not scan or pressure')
    p_before, p_after = _pressure(before, what), _pressure(after, what)
    n = len(_along(before, p_before, what))
    if len(_along(after, p_after, what)) != n:
        raise ValueError(f"{what}: before has {n} scans and after "
                         f"{after.sizes[after[p_after].dims[0]]}: a step that keeps the scans "
                         "(Split and Bin Average do not; profile() draws their casts)")
    flag_before, flag_after = _flagged(before, n), _flagged(after, n)
    newly = flag_after & ~flag_before
    changed, set_bad = [], {}
    for name in after.variables:
        if name == "flag" or name not in before.variables or not _numeric(after, name) \
                or not _numeric(before, name) or after[name].shape != (n,) \
                or before[name].shape != (n,):
            continue
        a, b = _values(before, name), _values(after, name)
        if not np.array_equal(a, b, equal_nan=True):
            changed.append(name)
            set_bad[name] = np.isfinite(a) & np.isnan(b)
    lines = _new_lines(before, after)
    if not changed and not newly.any() and not lines:
        raise ValueError(f"{what}: after is before unchanged, and no step is recorded between "
                         "them")
    if "scan" in before.variables and _numeric(before, "scan") and before["scan"].shape == (n,):
        scan, scan_label = _values(before, "scan"), _label(before["scan"])
    else:
        scan, scan_label = np.arange(1.0, n + 1.0), "scan (its place in the cast, from 1)"
    panels = (["flag"] if newly.any() or not changed else []) + changed
    plt = _pyplot()
    if fig is None:
        size = (8.0, 1.8 + 2.4 * len(panels)) if against == "scan" else \
            (1.0 + 2.8 * len(panels), 6.5)
        fig = plt.figure(figsize=size, layout="constrained")
    shape = (len(panels), 1) if against == "scan" else (1, len(panels))
    axes = fig.subplots(*shape, squeeze=False, sharex=against == "scan").ravel()
    P_before, P_after = _values(before, p_before), _values(after, p_after)
    for ax, name in zip(axes, panels):
        if name == "flag":
            # The pressure against the scan shows the loops and soaks that
            # Loop Edit takes out.
            ax.plot(scan, P_after, color="C0", linewidth=0.8, label=_label(after[p_after]))
            ax.plot(scan[newly], P_after[newly], linestyle="none", marker="x", markersize=3,
                    color="C3", label=f"flagged by the step: {_count(newly.sum(), 'scans')}")
            already = flag_before & flag_after
            if already.any():
                ax.plot(scan[already], P_after[already], linestyle="none", marker=".",
                        markersize=2, color="0.6",
                        label=f"flagged before: {_count(already.sum(), 'scans')}")
            ax.set_ylabel(_label(after[p_after]))
            ax.invert_yaxis()
            ax.set_xlabel(scan_label)
        else:
            a, b = _values(before, name), _values(after, name)
            bad = set_bad[name]

            def xy(values, pressure, rows=slice(None)):
                # The values along the scans, or across the pressure.
                if against == "scan":
                    return scan[rows], values[rows]
                return values[rows], pressure[rows]

            ax.plot(*xy(a, P_before), color="0.6", label="before", linewidth=0.8)
            ax.plot(*xy(b, P_after), color="C0", label="after", linewidth=0.8)
            if bad.any():
                ax.plot(*xy(a, P_before, bad), linestyle="none", marker="x", markersize=4,
                        color="C3", label=f"set to bad by the step: {_count(bad.sum(), 'scans')}")
            if against == "scan":
                ax.set_ylabel(_label(after[name]))
                ax.set_xlabel(scan_label)
            else:
                ax.set_xlabel(_label(after[name]))
                ax.set_ylabel(_label(after[p_after]))
                if not ax.yaxis_inverted():
                    ax.invert_yaxis()
        if name == "flag" and not newly.any():
            ax.plot([], [], linestyle="none", label="no scan flagged or changed")
        ax.grid(True, linewidth=0.3)
        ax.legend(fontsize="small")
    shown = [_cut(line, 100) for line in lines[:8]]
    shown += [f"... and {len(lines) - 8} lines more"] if len(lines) > 8 else []
    fig.suptitle("\n".join(shown) or f"{_name(before)} and {_name(after)}",
                 fontsize="small", family="monospace")
    return fig


def _cut(line, width):
    """A line of at most `width` characters, its middle left out: the end
    of a path names the file."""
    if len(line) <= width:
        return line
    keep = width - 3
    return line[:keep // 3] + "..." + line[len(line) - (keep - keep // 3):]


def _position(ds):
    """The cast's (latitude, longitude) in degrees, or None: scalar
    coordinates or attributes, else the first scan with both in latitude
    and longitude columns (a ship's NMEA fix logged with the scans)."""
    found = []
    for key in ("latitude", "longitude"):
        value = None
        if key in ds.variables:
            values = np.asarray(ds[key].values, dtype=np.float64).ravel()
            value = values
        elif ds.attrs.get(key) is not None:
            value = np.array([float(ds.attrs[key])])
        if value is None:
            return None
        found.append(value)
    lat, lon = found
    if lat.size != lon.size:
        lat, lon = lat[:1], lon[:1]
    both = np.isfinite(lat) & np.isfinite(lon)
    if not both.any():
        return None
    k = int(np.argmax(both))
    return float(lat[k]), float(lon[k])


def _history(ds):
    """The cast's processing as lines: the vendor's (history) then this
    package's steps (processing)."""
    lines = str(ds.attrs.get("history", "")).splitlines()
    return lines + [str(line).rstrip() for line in ds.attrs.get("processing", [])]


def summary(ds, *, fig=None):
    """One page on a cast: its temperature and salinity against pressure,
    the T-S diagram (as ts), its position on a plain longitude-latitude
    frame (when the cast has one), and what is known of it as text: the
    instrument, start time, scans and flagged scans, and its processing
    history, the last lines when there are many.

    Returns the Figure: its axes are the temperature profile, the salinity
    (sharing its pressure axis), the T-S diagram, its colour bar, the
    position and the text. A cruise of more than one cast is a ValueError.
    """
    what = "summary"
    casts = _casts(ds, what)
    if len(casts) != 1:
        raise ValueError(f"{what}: draws one cast, and this cruise has {len(casts)} "
                         f"({', '.join(map(_name, casts))}): give one of them")
    # What is said of the cast is the cast's own; what is drawn may be derived.
    original = casts[0]
    cast = _derived(original, ["pressure", "temperature", "salinity", "potential_temperature"],
                    what)
    p, t, s = (_find(cast, r, what) for r in ("pressure", "temperature", "salinity"))
    plt = _pyplot()
    if fig is None:
        fig = plt.figure(figsize=(11.0, 9.0), layout="constrained")
    grid = fig.add_gridspec(2, 2)
    ax_t = fig.add_subplot(grid[0, 0])
    ax_s = ax_t.twiny()
    drawn = _profile_line(ax_t, cast, p, t, what, color="C3")
    drawn += _profile_line(ax_s, cast, p, s, what, color="C0")
    if drawn == 0:
        raise ValueError(f"{what}: {_name(cast)} has no temperature or salinity value")
    ax_t.set_xlabel(_label(cast[t]), color="C3")
    ax_s.set_xlabel(_label(cast[s]), color="C0")
    ax_t.set_ylabel(_label(cast[p]))
    ax_t.invert_yaxis()
    ax_t.grid(True, linewidth=0.3)
    ts(cast, ax=fig.add_subplot(grid[0, 1]))
    ax_map = fig.add_subplot(grid[1, 0])
    position = _position(original)
    if position is None:
        ax_map.text(0.5, 0.5, "no position in the cast", ha="center", va="center",
                    transform=ax_map.transAxes)
        ax_map.set_axis_off()
    else:
        lat, lon = position
        ax_map.plot(lon, lat, marker="o", color="C3")
        ax_map.annotate(f"{abs(lat):.4f}°{'N' if lat >= 0 else 'S'} "
                        f"{abs(lon):.4f}°{'E' if lon >= 0 else 'W'}", (lon, lat),
                        textcoords="offset points", xytext=(6, 6), fontsize="small")
        ax_map.set_xlim(max(lon - 10.0, -180.0), min(lon + 10.0, 180.0))
        ax_map.set_ylim(max(lat - 10.0, -90.0), min(lat + 10.0, 90.0))
        # Degrees of longitude shrink with the cosine of the latitude.
        ax_map.set_aspect(1.0 / max(math.cos(math.radians(lat)), 0.1))
        ax_map.set_xlabel("longitude [degrees_east]")
        ax_map.set_ylabel("latitude [degrees_north]")
        ax_map.grid(True, linewidth=0.3)
    ax_text = fig.add_subplot(grid[1, 1])
    ax_text.set_axis_off()
    flagged = _flagged(original, original[_pressure(original, what)].size)
    about = [_name(original)]
    for key, label in (("instrument", "instrument"), ("start_time", "start")):
        if original.attrs.get(key):
            about.append(f"{label}: {original.attrs[key]}")
    if "time" in original.variables and original["time"].ndim == 0 \
            and "start_time" not in original.attrs:
        about.append(f"start: {np.datetime_as_string(original['time'].values, unit='s')}")
    rows = cast.sizes[cast[p].dims[0]]
    about.append(f"{rows} {_rows(original)}, {int(flagged.sum())} flagged")
    history = _history(original)
    keep = 30 - len(about)
    if len(history) > keep:
        history = [f"... {len(history) - keep + 1} earlier lines"] + history[-(keep - 1):]
    text = "\n".join(_cut(line, 80) for line in
                     about + (["", "processing:"] + history if history else []))
    # Out of the layout: long lines (the vendor's Windows paths) are cut and
    # must not squeeze the panels.
    ax_text.text(0.0, 1.0, text, va="top", ha="left", family="monospace", fontsize=7,
                 transform=ax_text.transAxes, in_layout=False)
    fig.suptitle(_name(original))
    return fig


def _binned(ds):
    """Whether the cast is of bins: a bin count (nbin), the command's
    bin_width, or a bin centre."""
    return ("nbin" in ds.variables or ds.attrs.get("bin_width") is not None
            or "bin_pressure" in ds.variables or "bin_depth" in ds.variables)


def _distance(a, b):
    """The great-circle distance between two positions (degrees), km."""
    lat1, lon1, lat2, lon2 = map(math.radians, (*a, *b))
    h = math.sin((lat2 - lat1) / 2) ** 2 + \
        math.cos(lat1) * math.cos(lat2) * math.sin((lon2 - lon1) / 2) ** 2
    return 2.0 * _EARTH_RADIUS * math.asin(min(1.0, math.sqrt(h)))


def section(cruise, variable="potential_temperature", *, ax=None, levels=15):
    """A section of a cruise of binned casts: `variable` (a name, or a role
    as profile takes them) as filled contours over the distance along the
    cruise (km, great circles from cast to cast, in the order given) and
    pressure (increasing downward), each cast marked by a line over its
    bins and its name on top. Casts without a position are spaced evenly in
    their order, with a warning. The bins of the casts are matched by their
    centres (bin_pressure) or pressures; a bin a cast lacks is left blank.

    `cruise` is the command's NetCDF cruise opened with xarray, or a list of
    binned casts (eos80.profile(ds, bin=...), bin_average, the vendor's
    binned files). `levels` goes to matplotlib's contourf. Returns the
    Figure (`ax=` draws into that Axes): its axes are the section, then the
    colour bar; the section's `contour_set` attribute is the ContourSet and
    its `section` attribute the gridded values (an xarray DataArray over
    cast and pressure, with each cast's distance and name). Fewer than two
    casts, a cast of scans, casts at one position, or bins the casts do not
    share are a ValueError.
    """
    import xarray as xr

    what = "section"
    casts = _casts(cruise, what)
    if len(casts) < 2:
        raise ValueError(f"{what}: a section needs two casts or more, not {len(casts)}")
    for c in casts:
        if not _binned(c):
            raise ValueError(f"{what}: {_name(c)} is a cast of scans, not of bins: bin the "
                             "casts first (eos80.profile(ds, bin=1.0), seawater profile --bin "
                             "1, or eos80-plot --bin 1)")
    casts = [_derived(c, ["pressure", variable], what) for c in casts]
    pressures = [("bin_pressure" if "bin_pressure" in c.variables else _pressure(c, what))
                 for c in casts]
    names = [_find(c, variable, what) for c in casts]
    _same_units(casts, pressures, what)
    _same_units(casts, names, what)
    columns = []
    for c, p, name in zip(casts, pressures, names):
        P, v = _along(c, p, what), _along(c, name, what)
        keep = np.isfinite(P)
        if len(np.unique(P[keep])) != np.count_nonzero(keep):
            raise ValueError(f"{what}: {_name(c)} has bins at the same pressure twice (the "
                             "downcast and the upcast?): give one leg (cast=\"down\")")
        columns.append((P[keep], v[keep]))
    grid = np.unique(np.concatenate([P for P, _ in columns]))
    values = np.full((len(casts), len(grid)), np.nan)
    for i, (P, v) in enumerate(columns):
        values[i, np.searchsorted(grid, P)] = v
    if not np.isfinite(values).any():
        raise ValueError(f"{what}: {names[0]} has no value in any cast")
    # Neighbouring casts must share most of their bins, or the contours
    # between them would be made of scattered single bins.
    for i in range(len(casts) - 1):
        a, b = (set(columns[k][0][np.isfinite(columns[k][1])]) for k in (i, i + 1))
        if min(len(a), len(b)) and len(a & b) < 0.5 * min(len(a), len(b)):
            raise ValueError(f"{what}: {_name(casts[i])} and {_name(casts[i + 1])} share "
                             f"{len(a & b)} of their bins' pressures: bin the casts alike "
                             "(eos80.profile(ds, bin=1.0) centres the bins)")
    positions = [_position(c) for c in casts]
    if all(x is not None for x in positions):
        steps_km = [_distance(positions[i], positions[i + 1]) for i in range(len(casts) - 1)]
        for i, d in enumerate(steps_km):
            if d == 0.0:
                raise ValueError(f"{what}: {_name(casts[i])} and {_name(casts[i + 1])} are at "
                                 "the same position")
        x = np.concatenate([[0.0], np.cumsum(steps_km)])
        x_label = "distance along the cruise [km]"
    else:
        lacking = [_name(c) for c, at in zip(casts, positions) if at is None]
        warnings.warn(f"{what}: no position for {', '.join(lacking)}: the casts are spaced "
                      "evenly, in their order", UserWarning, stacklevel=2)
        x = np.arange(1.0, len(casts) + 1.0)
        x_label = "cast, in the order given"
    cast_names = [_name(c) for c in casts]
    gridded = xr.DataArray(values, dims=("cast", "pressure"),
                           coords={"pressure": grid, "distance": ("cast", x),
                                   "profile_name": ("cast", cast_names)},
                           attrs=dict(casts[0][names[0]].attrs), name=str(names[0]))
    plt = _pyplot()
    if ax is None:
        fig = plt.figure(figsize=(10.0, 6.0), layout="constrained")
        ax = fig.add_subplot()
    cs = ax.contourf(x, grid, np.ma.masked_invalid(values.T), levels=levels, cmap="viridis")
    ax.contour_set = cs
    ax.section = gridded
    for xi, (P, v), name in zip(x, columns, cast_names):
        have = P[np.isfinite(v)]
        if have.size:
            ax.plot([xi, xi], [have.min(), have.max()], color="k", linewidth=0.6)
    ax.plot(x, np.full(len(x), float(grid.min())), linestyle="none", marker="v", color="k",
            clip_on=False)
    top = ax.secondary_xaxis("top")
    top.set_xticks(x, cast_names, rotation=30, ha="left", fontsize="small")
    ax.set_ylim(float(grid.max()), float(grid.min()))
    ax.set_xlabel(x_label)
    ax.set_ylabel(_label(casts[0][pressures[0]]))
    bar = ax.figure.colorbar(cs, ax=ax)
    bar.set_label(_label(casts[0][names[0]]))
    return ax.figure
