#!/usr/bin/env python3
"""Per-element time of each eos80 ufunc over a million float64 elements:
contiguous, strided (every second element of arrays twice as long) and with
a broadcast scalar, beside the C++ native batch loop of the benchmark suite
when its results are given; and potential temperature beside TEOS-10's
gsw.pt_from_t (Debian's python3-gsw), a peer for speed only.

    python3 bench/ufuncs.py [build/bench/results.json]

The inputs are the same ranges as the C++ suite's. Best of 20 runs.
"""
import json
import sys
import timeit

import numpy as np

import eos80

N = 1 << 20
rng = np.random.default_rng(42)
arrays = {
    "S": rng.uniform(0, 42, N), "T": rng.uniform(-2, 40, N), "P": rng.uniform(0, 10000, N),
    "C": rng.uniform(0, 70, N), "x": rng.uniform(0.1, 1.4, N), "dT": rng.uniform(-17, 25, N),
    "latitude": rng.uniform(-90, 90, N), "Pr": np.zeros(N),
}
strided = {k: np.repeat(v, 2)[::2] for k, v in arrays.items()}
ARGS = {
    "sal": "x dT", "dsal": "x dT", "salinity": "C T P", "fusionTemperature": "S P",
    "depth": "P latitude", "saturationO2": "S T", "potentialTemperature": "S T P Pr",
    "potentialDensity": "S T P Pr",
}
table = np.array([1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125])

native = {}
if len(sys.argv) > 1:
    for b in json.load(open(sys.argv[1]))["benchmarks"]:
        kind, name = b["run_name"].split("/", 1)
        if kind == "native" and b.get("aggregate_name", "median") == "median":
            native[name] = b["ns_per_element"]


def per_element(call):
    call()
    return min(timeit.repeat(call, number=1, repeat=20)) / N * 1e9


out = np.empty(N)
print("| function | contiguous ns | strided ns | broadcast ns | C++ native ns | ratio |")
print("|---|---:|---:|---:|---:|---:|")
for name in eos80._UFUNCS:
    f = getattr(eos80, name).ufunc
    if name in ("polynome", "polynome_neg"):
        times = [per_element(lambda: f(arrays["T"], table, out=out)),
                 per_element(lambda: f(strided["T"], table, out=out)), float("nan")]
    else:
        keys = ARGS.get(name, "S T P").split()
        a = [arrays[k] for k in keys]
        s = [strided[k] for k in keys]
        b = [a[0], 12.5] + a[2:]  # the second argument a scalar
        times = [per_element(lambda: f(*a, out=out)), per_element(lambda: f(*s, out=out)),
                 per_element(lambda: f(*b, out=out))]
    ref = native.get(name)
    cells = " | ".join("-" if np.isnan(t) else f"{t:.2f}" for t in times)
    print(f"| `{name}` | {cells} | " + (f"{ref:.2f} | {times[0] / ref:.2f} |" if ref else "- | - |"))

try:
    import gsw
except ImportError:
    sys.exit(0)
S, T, P = arrays["S"], arrays["T"], arrays["P"]
ours = per_element(lambda: eos80.potentialTemperature.ufunc(S, T, P, 0.0, out=out))
theirs = per_element(lambda: gsw.pt_from_t(S, T, P, 0.0))
print(f"\npotential temperature per element: eos80 {ours:.2f} ns, gsw.pt_from_t {theirs:.2f} ns, "
      f"{theirs / ours:.1f} times faster")
