#!/usr/bin/env python3
"""Per-element time of each eos80 ufunc over a million contiguous float64
elements, beside the C++ native batch loop of the benchmark suite.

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
    "latitude": rng.uniform(-90, 90, N),
}
ARGS = {
    "sal": "x dT", "dsal": "x dT", "salinity": "C T P", "fusionTemperature": "S P",
    "depth": "P latitude", "saturationO2": "S T",
}
table = np.array([1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125])

native = {}
if len(sys.argv) > 1:
    for b in json.load(open(sys.argv[1]))["benchmarks"]:
        kind, name = b["run_name"].split("/", 1)
        if kind == "native" and b.get("aggregate_name", "median") == "median":
            native[name] = b["ns_per_element"]

out = np.empty(N)
print("| function | eos80 ns | C++ native ns | ratio |")
print("|---|---:|---:|---:|")
for name in eos80.__all__:
    f = getattr(eos80, name)
    if name in ("polynome", "polynome_neg"):
        args = (arrays["T"], table)
        call = lambda: f(*args, out=out)  # noqa: E731
    else:
        args = [arrays[a] for a in ARGS.get(name, "S T P").split()]
        call = lambda: f(*args, out=out)  # noqa: E731
    call()
    best = min(timeit.repeat(call, number=1, repeat=20)) / N * 1e9
    ref = native.get(name)
    ratio = f"{best / ref:.2f}" if ref else "-"
    print(f"| `{name}` | {best:.2f} | {ref:.2f} | {ratio} |" if ref else
          f"| `{name}` | {best:.2f} | - | - |")
