"""Seawater properties as NumPy ufuncs: EOS-80 density, PSS-78 practical
salinity and the UNESCO 1983 algorithms, the potential quantities, and the
quantities along a cast.

Units: salinity S practical salinity, temperature T in degC on the IPTS-68
scale (an ITS-90 reading T90 goes in as 1.00024 * T90), pressure P sea
pressure in dbar, conductivity C in mS/cm, latitude in degrees. Every
function broadcasts its arguments, casts integers and float32 to float64,
returns float64, and works on xarray DataArrays (the result named after the
quantity, with its units) and dask arrays (lazily, chunk by chunk). A
DataArray whose `units` (or `temperature_scale`) attribute names another unit
the command reads (S/m, uS/cm, psi, ITS-90, degF, ...) is converted first, as
the command converts a file's columns; one it cannot read is a ValueError.

NaN is a missing sample: every function gives NaN for it, salinity and
conductivity included (the C functions give 0 there), and no warning.

>>> import eos80
>>> print(f"{eos80.density(35, 25, 10000):.10g}")
1062.538172
"""
from . import _ufuncs
from ._functions import _function, buoyancyFrequency, geopotentialAnomaly  # noqa: F401
from .cast import as_netcdf, bin_average, process, profile, read_cnv, read_hex, split  # noqa: F401
from .processing import align, cell_thermal_mass, loop_edit, low_pass, write_cnv  # noqa: F401
from .editing import wild_edit, window_filter  # noqa: F401
from .files import CastResult, CastsFailed, cruise, process_files  # noqa: F401
# The pictures: matplotlib is imported when one is drawn.
from . import plot  # noqa: F401,E402

__version__ = _ufuncs.__version__

# The kernel, then every function of the catalog the extension was built
# from, in its order: the list is the C++ catalog's, not written here.
_UFUNCS = ["polynome", "polynome_neg"] + list(_ufuncs.catalog)
globals().update({name: _function(name) for name in _UFUNCS})

__all__ = _UFUNCS + ["geopotentialAnomaly", "buoyancyFrequency", "read_cnv", "profile"]
__all__ += ["wild_edit", "window_filter", "read_hex", "bin_average", "split", "as_netcdf"]
__all__ += ["low_pass", "align", "cell_thermal_mass", "loop_edit", "write_cnv", "process"]
__all__ += ["process_files", "cruise", "CastResult", "CastsFailed"]
