"""Seawater properties as NumPy ufuncs: EOS-80 density, PSS-78 practical
salinity and the UNESCO 1983 algorithms.

Units: salinity S practical salinity, temperature T in degC, pressure P sea
pressure in dbar, conductivity C in mS/cm, latitude in degrees. Every function
broadcasts its arguments, casts integers and float32 to float64, returns
float64, and works on xarray DataArrays and dask arrays (lazily, chunk by
chunk) through NumPy's ufunc protocol.

>>> import eos80
>>> print(f"{eos80.density(35, 25, 10000):.10g}")
1062.538172
"""
from ._ufuncs import (  # noqa: F401
    __version__,
    adiabaticTemperatureGradient,
    conductivity,
    density,
    densitySigma,
    depth,
    dsal,
    fusionTemperature,
    polynome,
    polynome_neg,
    sal,
    salinity,
    saturationO2,
    soundVelocity,
    specificHeat,
    volume,
    volumeAnomaly,
)

__all__ = [
    "polynome",
    "polynome_neg",
    "density",
    "densitySigma",
    "volume",
    "volumeAnomaly",
    "sal",
    "dsal",
    "salinity",
    "conductivity",
    "specificHeat",
    "fusionTemperature",
    "adiabaticTemperatureGradient",
    "depth",
    "soundVelocity",
    "saturationO2",
]
