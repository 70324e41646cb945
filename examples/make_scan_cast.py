#!/usr/bin/env python3
"""Writes a synthetic scan-level Sea-Bird .cnv cast, as a CTD records it
before any processing: down at 0.8 dbar/s, 10 s at the bottom, up at
1 dbar/s, RATE scans a second, the ship's roll moving the instrument up and
down by 1.5 dbar every 8 s (loops on the way down), ITS-90 temperature and
conductivity in S/m, with sensor noise. The water is that of
examples/cast.csv (make_cast.py's profiles). Given a number of scans, the
speeds are slowed (or quickened) to fit one cast into them.

    python3 examples/make_scan_cast.py > examples/scans.cnv
    python3 examples/make_scan_cast.py --rate 24 --scans 1000000 --deepest 2000 > big.cnv

Needs the eos80 package (for the conductivity of each scan's water).
"""
import argparse
import math
import random
import sys
from pathlib import Path

import numpy as np

import eos80

sys.path.insert(0, str(Path(__file__).resolve().parent))
from make_cast import salinity, temperature  # noqa: E402


def pressures(rate, scans, deepest, speed):
    """Down at `speed` dbar/s with the roll, a soak at the bottom, up at 1.25
    times the speed."""
    down = deepest / speed
    for i in range(scans):
        t = i / rate
        if t < down:
            p = speed * t + 1.5 * math.sin(2 * math.pi * t / 8.0)
        elif t < down + 10.0:
            p = deepest
        else:
            p = deepest - 1.25 * speed * (t - down - 10.0)
        yield max(p, -0.2)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rate", type=float, default=8.0, help="scans a second")
    parser.add_argument("--scans", type=int, help="default: the cast at 0.8 dbar/s")
    parser.add_argument("--deepest", type=float, default=200.0, help="dbar")
    args = parser.parse_args()
    speed = 0.8
    if args.scans is None:
        args.scans = int(args.rate * (args.deepest / speed * 1.8 + 10.0))
    else:
        speed = 1.8 * args.deepest / (args.scans / args.rate - 10.0)
    rng = random.Random(7)
    p = np.fromiter(pressures(args.rate, args.scans, args.deepest, speed), float, args.scans)
    surface = np.maximum(p, 0.0)
    t68 = np.vectorize(temperature)(surface)
    s = np.vectorize(salinity)(surface)
    c = eos80.conductivity(s, t68, p) / 10.0  # S/m
    t90 = t68 / 1.00024
    out = sys.stdout
    out.write("* Sea-Bird SBE 9 Data File:\n"
              "* FileName = scans.hex (synthetic: examples/make_scan_cast.py)\n"
              "* NMEA Latitude = 30 00.00 N\n"
              "* NMEA Longitude = 040 00.00 W\n"
              "** Station: synthetic scan-level cast\n"
              "# nquan = 5\n"
              f"# nvalues = {args.scans}\n"
              "# units = specified\n"
              "# name 0 = scan: Scan Count\n"
              "# name 1 = prDM: Pressure, Digiquartz [db]\n"
              "# name 2 = t090C: Temperature [ITS-90, deg C]\n"
              "# name 3 = c0S/m: Conductivity [S/m]\n"
              "# name 4 = flag: flag\n"
              f"# interval = seconds: {1.0 / args.rate:g}\n"
              "# start_time = Dec 23 2026 12:00:00 [Instrument's time stamp, header]\n"
              "# bad_flag = -9.990e-29\n"
              "# file_type = ascii\n"
              "*END*\n")
    for i in range(args.scans):
        out.write(f"{i + 1:11d}{p[i] + rng.gauss(0, 0.01):11.3f}"
                  f"{t90[i] + rng.gauss(0, 0.0005):11.4f}{c[i] + rng.gauss(0, 0.00005):11.6f}"
                  f"{0.0:11.4e}\n")


if __name__ == "__main__":
    main()
