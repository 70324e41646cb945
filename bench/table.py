#!/usr/bin/env python3
"""Turns the benchmark's JSON output into the table of the README: per
function, ns per exported call and per element of the scalar, baseline and
native batch loops, with the ratios the targets speak of."""
import json
import sys

data = json.load(open(sys.argv[1]))
ns = {}
for b in data["benchmarks"]:
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
        continue
    kind, name = b["run_name"].split("/", 1)
    ns.setdefault(name, {})[kind] = b["ns_per_element"]

ctx = data["context"]
print(f"CPU: {ctx.get('host_name', '?')}, {ctx['num_cpus']} x {ctx['mhz_per_cpu']} MHz")
print()
print("| function | call ns | scalar ns | baseline ns | native ns | call / scalar | call / native |")
print("|---|---:|---:|---:|---:|---:|---:|")
for name, v in ns.items():
    if "call" not in v:  # a cast quantity: inline only, not exported
        print(f"| `{name}` | - | {v['scalar']:.2f} | {v['baseline']:.2f} | {v['native']:.2f} | - | - |")
        continue
    print(f"| `{name}` | {v['call']:.2f} | {v['scalar']:.2f} | {v['baseline']:.2f} | "
          f"{v['native']:.2f} | {v['call'] / v['scalar']:.2f} | {v['call'] / v['native']:.2f} |")
