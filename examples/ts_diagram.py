#!/usr/bin/env python3
"""Draws a potential temperature-salinity diagram of the bundled cast, with
contours of sigma-theta (potential density less 1000, referred to the sea
surface) computed by eos80.

    python3 examples/ts_diagram.py [cast.csv] [out.png]
"""
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import eos80  # noqa: E402


def main():
    here = Path(__file__).resolve().parent
    cast = Path(sys.argv[1]) if len(sys.argv) > 1 else here / "cast.csv"
    out = Path(sys.argv[2]) if len(sys.argv) > 2 else Path("ts_diagram.png")
    data = np.genfromtxt(cast, delimiter=",", names=True)
    pressure, temperature = data["pressure"], data["temperature"]
    salinity = eos80.salinity(data["conductivity"], temperature, pressure)
    # Potential temperature: deep water is colder than its in-situ reading.
    theta = eos80.potentialTemperature(salinity, temperature, pressure, 0.0)

    s = np.linspace(salinity.min() - 0.2, salinity.max() + 0.2, 200)
    t = np.linspace(theta.min() - 1.0, theta.max() + 1.0, 200)
    S, T = np.meshgrid(s, t)
    sigma_theta = eos80.potentialDensity(S, T, 0.0, 0.0) - 1000.0  # theta at the surface

    fig, ax = plt.subplots(figsize=(7, 6), dpi=100)
    lines = ax.contour(S, T, sigma_theta, levels=np.arange(23.0, 29.0, 0.5), colors="0.5",
                       linewidths=0.8)
    ax.clabel(lines, fmt="%.1f", fontsize=8)
    points = ax.scatter(salinity, theta, c=pressure, cmap="viridis_r", s=8)
    fig.colorbar(points, ax=ax, label="sea pressure (dbar)")
    ax.set_xlabel("practical salinity")
    ax.set_ylabel("potential temperature θ (°C)")
    ax.set_title(f"{cast.name}: θ-S diagram, σθ contours (kg/m³)")
    fig.tight_layout()
    fig.savefig(out)
    print(out)


if __name__ == "__main__":
    main()
