#!/usr/bin/env python3
"""Draws the pictures of docs/plots.md with eos80.plot, from the bundled
casts: the summary page of examples/scans.cnv after Loop Edit, its profiles
binned to 1 dbar, the T-S diagram of examples/cast.csv, what Loop Edit
flagged in examples/scans.cnv, and the section of a synthetic cruise of six
casts of the bundled cast's water (make_cast.py's profiles), the thermocline
40 dbar deeper at each cast to the east.

    python3 examples/make_pictures.py [DIR]      (default: docs/images)

Needs the eos80 package, xarray and matplotlib.
"""
import io
import os
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import xarray as xr  # noqa: E402

import eos80  # noqa: E402
import eos80.plot  # noqa: E402

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from make_cast import salinity, temperature  # noqa: E402

# Small enough to keep in the repository, a few tens of kB each: 72 dots an
# inch, 256 colours.
DPI = 72
# The date the steps write into their header lines (the summary shows them):
# an hour after the cast's start, so that the pictures come out the same.
os.environ["SOURCE_DATE_EPOCH"] = "1798030800"


def csv_cast(path):
    """A CSV of the command's names as a Dataset: IPTS-68, mS/cm, dbar."""
    table = np.genfromtxt(path, delimiter=",", names=True)
    return xr.Dataset({name: ("row", table[name]) for name in table.dtype.names},
                      attrs={"source": path.name})


def cruise():
    """Six casts along 30 N, 40 W to 35 W, to 1500 dbar, binned to 10 dbar."""
    casts = []
    p = np.arange(0.0, 1501.0, 2.0)
    for k in range(6):
        deeper = 40.0 * k
        t = np.array([temperature(max(x - deeper, 0.0)) for x in p])
        s = np.array([salinity(max(x - deeper, 0.0)) for x in p])
        ds = xr.Dataset({"pressure": ("row", p), "temperature": ("row", t),
                         "conductivity": ("row", eos80.conductivity(s, t, p))},
                        attrs={"source": f"station {k + 1}", "latitude": 30.0,
                               "longitude": -40.0 + k})
        casts.append(eos80.profile(ds, bin=10.0))
    return casts


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else HERE.parent / "docs" / "images"
    out.mkdir(parents=True, exist_ok=True)
    scans = eos80.read_cnv(HERE / "scans.cnv")
    edited = eos80.loop_edit(scans, 0.25)
    pictures = {
        "summary.png": eos80.plot.summary(edited),
        "profile.png": eos80.plot.profile(eos80.profile(scans, bin=1.0)),
        "ts.png": eos80.plot.ts(eos80.profile(csv_cast(HERE / "cast.csv"))),
        "steps.png": eos80.plot.steps(scans, edited),
        "section.png": eos80.plot.section(cruise(), "potential_temperature"),
    }
    from PIL import Image

    for name, fig in pictures.items():
        png = io.BytesIO()
        fig.savefig(png, format="png", dpi=DPI)
        plt.close(fig)
        png.seek(0)
        Image.open(png).convert("RGB").quantize(256).save(out / name, optimize=True)
        print(out / name)


if __name__ == "__main__":
    main()
