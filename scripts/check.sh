#!/bin/sh
# Builds and runs every test suite. Assumes `sh scripts/deps.sh test` has run.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

echo "== C++ library, tool and tests"
cmake --workflow --preset test

echo "== Python package: pip install into a fresh virtual environment, then pytest"
rm -rf build/venv
/usr/bin/python3 -m venv --system-site-packages build/venv
build/venv/bin/pip install --quiet --no-build-isolation --no-index "$root"
(cd build && SEAWATER_LIBRARY="$root/build/test/src/libseawater.so" \
  "$root/build/venv/bin/python" -m pytest -q -p no:cacheprovider "$root/python/tests")
