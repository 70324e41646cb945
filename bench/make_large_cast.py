#!/usr/bin/env python3
"""Writes a synthetic cast of N rows (default one million) to standard output,
with values spread over the ocean's range, for timing `seawater profile`."""
import random
import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
rng = random.Random(1)
out = sys.stdout
out.write("pressure,temperature,conductivity\n")
for _ in range(n):
    out.write(f"{rng.uniform(0, 6000):.1f},{rng.uniform(-2, 30):.4f},{rng.uniform(25, 60):.4f}\n")
