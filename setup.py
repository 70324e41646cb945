"""Builds the eos80 extensions from the library's own C++ (src/ and cast/),
with the library's floating-point rules: no contraction into FMA, no errno,
and -fno-trapping-math so the loops' branches if-convert. Never -ffast-math."""
import re
import subprocess
from pathlib import Path

import numpy
from setuptools import Extension, setup

here = Path(__file__).resolve().parent
header = (here / "include" / "seawater.h").read_text()
version = re.search(r'#define SEAWATER_VERSION_STRING "([^"]+)"', header).group(1)
# The library's floating-point flags, from the one file the CMake build reads.
flags = ["-std=c++17", "-O3", *(here / "src" / "floating_point.flags").read_text().split(),
         "-fno-trapping-math", "-fvisibility=hidden"]
headers = [str(p.relative_to(here)) for d in ("src", "cast") for pattern in ("*.hpp", "*.def")
           for p in (here / d).rglob(pattern)]
# The NetCDF writer is the command's (the package's Datasets write NetCDF
# through xarray, with the same names and attributes from cast/write/cf).
cast_sources = sorted(str(p.relative_to(here)) for p in (here / "cast").rglob("*.cpp")
                      if p.name != "netcdf.cpp")
# UDUNITS-2 reads the units of columns beyond the vendor's spellings, as the
# command's NetCDF has them; without Debian's libudunits2-dev they are left out.
try:
    udunits = subprocess.run(["pkg-config", "--exists", "udunits"]).returncode == 0
except OSError:
    udunits = False

setup(
    version=version,
    ext_modules=[
        Extension(
            "eos80._ufuncs",
            sources=["python/eos80/_ufuncs.cpp"],
            include_dirs=["src", "cast", "include", numpy.get_include()],
            depends=headers,
            language="c++",
            extra_compile_args=flags,
        ),
        Extension(
            "eos80._cast",
            sources=["python/eos80/_cast.cpp"] + cast_sources,
            include_dirs=["src", "cast", "include", numpy.get_include()],
            # Expat reads the vendor's XML calibration files.
            libraries=["expat"] + (["udunits2"] if udunits else []),
            define_macros=[("SEAWATER_HAVE_UDUNITS", None)] if udunits else [],
            depends=headers,
            language="c++",
            extra_compile_args=flags,
        ),
    ],
)
