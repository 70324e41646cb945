#!/bin/sh
# Builds and runs every test suite and check. Assumes `sh scripts/deps.sh test`
# has run.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

echo "== C++ library, tool, bindings and tests (the tool's end-to-end tests also under valgrind)"
cmake --workflow --preset test

echo "== static checks"
sh scripts/static.sh

echo "== Python package: pip install into a fresh virtual environment, then pytest"
rm -rf build/venv
/usr/bin/python3 -m venv --system-site-packages build/venv
build/venv/bin/pip install --quiet --no-build-isolation --no-index "$root"
export SEAWATER_LIBRARY="$root/build/test/src/libseawater.so" SEAWATER_TOOL="$root/build/test/tools/seawater"
# The test suite's own units: its command and Python module of them.
export SEAWATER_TEST_UNITS="$root/build/test/tests"
(cd build && "$root/build/venv/bin/python" -m pytest -q -rs -p no:cacheprovider "$root/python/tests")
echo "-- the same outside UTC: New York's zone (as a POSIX rule, which needs no tzdata)"
(cd build && TZ='EST5EDT,M3.2.0,M11.1.0' "$root/build/venv/bin/python" -m pytest -q -rs \
  -p no:cacheprovider "$root/python/tests")
echo "-- the readers, the reduction, the options and the unit conversions through Python, under valgrind"
(cd build && PYTHONMALLOC=malloc valgrind -q --error-exitcode=99 "$root/build/venv/bin/python" -m pytest \
  -q -rs -p no:cacheprovider "$root/python/tests/test_cast.py" -k "read_cnv or profile or bins")
(cd build && PYTHONMALLOC=malloc valgrind -q --error-exitcode=99 "$root/build/venv/bin/python" -m pytest \
  -q -rs -p no:cacheprovider "$root/python/tests/test_units.py" "$root/python/tests/test_options.py" \
  -k "not dask")

echo "-- the source distribution: made from the clone's files alone, installed offline into"
echo "   another fresh virtual environment, and used"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git ls-files -z | xargs -0 cp --parents -t "$scratch"
(cd "$scratch" && "$root/build/venv/bin/python" setup.py -q sdist -d "$scratch/dist" > /dev/null)
rm -rf build/venv-sdist
/usr/bin/python3 -m venv --system-site-packages build/venv-sdist
build/venv-sdist/bin/pip install --quiet --no-build-isolation --no-index "$scratch"/dist/eos80-*.tar.gz
(cd "$scratch" && "$root/build/venv-sdist/bin/python" - "$root/examples/scans.cnv" << 'EOF'
import sys

import eos80

assert eos80.__file__.startswith(sys.prefix), eos80.__file__
assert f"{eos80.density(35, 25, 10000):.10g}" == "1062.538172"
binned = eos80.profile(eos80.read_cnv(sys.argv[1]), bin=1.0)
assert binned.sizes["bin_pressure"] > 100 and float(binned.salinity.mean()) > 34
print("sdist:", eos80.__version__, "installs and reduces a cast")
EOF
)
# The pictures' module and command are in it too.
(cd "$scratch" && "$root/build/venv-sdist/bin/eos80-plot" "$root/examples/scans.cnv" --kind ts \
  --output "$scratch/ts.svg" && test -s "$scratch/ts.svg")

echo "== Debian packages: build, lintian, unpack and use"
sh scripts/packages.sh

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --workflow --preset asan

echo "== ThreadSanitizer"
# GCC 12's ThreadSanitizer cannot map its shadow memory under the widest
# address-space randomisation of newer kernels; run it without randomisation
# where the system allows that.
if setarch "$(uname -m)" -R true 2> /dev/null; then
  setarch "$(uname -m)" -R cmake --workflow --preset tsan
else
  cmake --workflow --preset tsan
fi

echo "== fuzzing, bounded"
sh scripts/fuzz.sh "${SEAWATER_FUZZ_SECONDS:-60}"

echo "== all checks passed"
