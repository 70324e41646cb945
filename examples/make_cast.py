#!/usr/bin/env python3
"""Writes examples/cast.csv: a synthetic subtropical open-ocean cast.

Smooth profiles of temperature and practical salinity, statically stable
from top to bottom: a mixed layer of uniform temperature and salinity to
50 dbar, a thermocline below it where both fall, a salinity minimum of
intermediate water near 850 dbar, and deep water below, salting towards
34.9 as it cools towards 1.6 degC, to 5000 dbar. They are sampled every
10 dbar and turned into the conductivity a CTD would measure with the
library's own `conductivity`, then rounded to the resolution of a CTD
(1e-4).

    python3 examples/make_cast.py build/release/src/libseawater.so > examples/cast.csv
"""
import ctypes
import math
import sys

MIXED = 50.0  # dbar: the base of the mixed layer


def temperature(p):
    """In-situ temperature, degC (IPTS-68): uniform in the mixed layer, then
    a thermocline decaying towards 1.6 degC at depth."""
    d = max(p, MIXED) - MIXED
    return 1.6 + 21.8 * math.exp(-d / 550.0) + 0.6 * math.exp(-d / 40.0)


def salinity(p):
    """Practical salinity: uniform in the mixed layer, falling through the
    thermocline to the intermediate water's minimum, then rising to 34.9."""
    p = max(p, MIXED)
    thermocline = 1.7 * math.exp(-(p - MIXED) / 350.0)
    intermediate = -0.55 * math.exp(-(((p - 800.0) / 350.0) ** 2))
    return 34.9 + thermocline + intermediate


def main():
    lib = ctypes.CDLL(sys.argv[1] if len(sys.argv) > 1 else "libseawater.so.1")
    lib.conductivity.restype = ctypes.c_double
    lib.conductivity.argtypes = [ctypes.c_double] * 3
    print("pressure,temperature,conductivity")
    for i in range(501):
        p = 10.0 * i
        t = temperature(p)
        c = lib.conductivity(salinity(p), t, p)
        print(f"{p:.1f},{t:.4f},{c:.4f}")


if __name__ == "__main__":
    main()
