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


def pkg_config(*args):
    """pkg-config's answer as a list of words; None where it has none."""
    try:
        r = subprocess.run(["pkg-config", *args], capture_output=True, text=True)
    except OSError:
        return None
    return r.stdout.split() if r.returncode == 0 else None


# UDUNITS-2 reads the units of columns beyond the vendor's spellings, as the
# command's NetCDF has them; without Debian's libudunits2-dev they are left out.
udunits = pkg_config("--exists", "udunits") is not None
# The NetCDF writer is the command's, for the cast files eos80.process_files
# writes as NetCDF (the Datasets write theirs through xarray, with the same
# names and attributes from cast/write/cf); without Debian's libnetcdf-dev
# that format is left out, and asking for it says so.
netcdf = pkg_config("--cflags", "--libs", "netcdf", "hdf5")
cast_sources = sorted(str(p.relative_to(here)) for p in (here / "cast").rglob("*.cpp")
                      if netcdf is not None or p.name != "netcdf.cpp")
netcdf_flags = [f for f in netcdf or [] if f.startswith("-I")]
netcdf_links = [f for f in netcdf or [] if not f.startswith("-I")]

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
            define_macros=([("SEAWATER_HAVE_UDUNITS", None)] if udunits else [])
            + ([("SEAWATER_HAVE_NETCDF", None)] if netcdf is not None else []),
            depends=headers,
            language="c++",
            extra_compile_args=flags + netcdf_flags,
            extra_link_args=netcdf_links,
        ),
    ],
)
