"""Builds the eos80 extension from the library's own C++ headers (src/), with
the library's floating-point rules: no contraction into FMA, no errno, and
-fno-trapping-math so the loops' branches if-convert. Never -ffast-math."""
import re
from pathlib import Path

import numpy
from setuptools import Extension, setup

here = Path(__file__).resolve().parent
header = (here / "include" / "seawater.h").read_text()
version = re.search(r'#define SEAWATER_VERSION_STRING "([^"]+)"', header).group(1)

setup(
    version=version,
    ext_modules=[
        Extension(
            "eos80._ufuncs",
            sources=["python/eos80/_ufuncs.cpp"],
            include_dirs=["src", "include", numpy.get_include()],
            depends=[str(p.relative_to(here)) for p in (here / "src").glob("*.hpp")],
            language="c++",
            extra_compile_args=[
                "-std=c++17",
                "-O3",
                "-ffp-contract=off",
                "-fno-math-errno",
                "-fno-trapping-math",
                "-fvisibility=hidden",
            ],
        )
    ],
)
