#!/usr/bin/env python3
"""Writes examples/cast.csv: a synthetic subtropical open-ocean cast.

Smooth profiles of temperature and practical salinity (a 50 dbar mixed layer,
a thermocline, a salinity minimum of intermediate water near 800 dbar and
deep water below) are sampled every 10 dbar from the surface to 5000 dbar and
turned into the conductivity a CTD would measure with the library's own
`conductivity`, then rounded to the resolution of a CTD (1e-4).

    python3 examples/make_cast.py build/release/src/libseawater.so > examples/cast.csv
"""
import ctypes
import math
import sys


def temperature(p):
    if p <= 50.0:
        return 24.0 - 0.004 * p
    # Thermocline decaying towards 2 degC at depth.
    return 1.6 + 21.2 * math.exp(-(p - 50.0) / 550.0) + 0.6 * math.exp(-(p - 50.0) / 40.0)


def salinity(p):
    surface = 36.6 - 1.7 * (1.0 - math.exp(-p / 450.0))
    intermediate = -0.35 * math.exp(-(((p - 800.0) / 300.0) ** 2))
    deep = 0.08 * (1.0 - math.exp(-p / 2500.0))
    return surface + intermediate + deep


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
