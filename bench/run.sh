#!/bin/sh
# Builds the benchmarks and runs them all, then prints the table.
# Usage: sh bench/run.sh [extra Google Benchmark flags]
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench > /dev/null
cmake --build --preset bench
out=build/bench/results.json
build/bench/bench/seawater_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json "$@" > /dev/null
grep -m1 "model name" /proc/cpuinfo | sed 's/.*: /model: /'
python3 bench/table.py "$out"
echo
sh bench/profile_throughput.sh build/bench/tools/seawater
