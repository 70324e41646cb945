#!/bin/sh
# Builds the benchmarks and runs them all, then prints the table.
# Usage: sh bench/run.sh [extra Google Benchmark flags]
set -eu
cd "$(dirname "$0")/.."
cmake --preset bench > /dev/null
cmake --build --preset bench
# The calls go to the installed shared object, as a program linked with
# -lseawater reaches it: the library path puts it before the build tree's.
cmake --install build/bench --prefix build/bench/prefix > /dev/null
libdir=$(dirname "$(find build/bench/prefix -name 'libseawater.so.1' | head -n 1)")
out=build/bench/results.json
LD_LIBRARY_PATH="$libdir" LD_DEBUG=libs build/bench/bench/seawater_bench --benchmark_list_tests 2>&1 |
  grep -m1 "calling init: .*libseawater.so.1" | sed 's/.*calling init: /library: /'
LD_LIBRARY_PATH="$libdir" build/bench/bench/seawater_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json "$@" > /dev/null
grep -m1 "model name" /proc/cpuinfo | sed 's/.*: /model: /'
python3 bench/table.py "$out"
echo
# The scan-level casts need the eos80 package: the test run's virtual
# environment, or PYTHON.
PYTHON=${PYTHON:-build/venv/bin/python} sh bench/profile_throughput.sh build/bench/tools/seawater
PYTHON=${PYTHON:-build/venv/bin/python} sh bench/ratios.sh build/bench/tools/seawater
PYTHON=${PYTHON:-build/venv/bin/python} sh bench/wild_window_throughput.sh build/bench/tools/seawater
PYTHON=${PYTHON:-build/venv/bin/python} sh bench/process_throughput.sh build/bench/tools/seawater
