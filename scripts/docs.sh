#!/bin/sh
# The manual's pages made from the code, made again after an option, a unit
# or a public function changed: docs/command.md from the options'
# declarations, and docs/python.md's signatures and keyword lists from the
# package built from this tree. The tests (command_reference_current,
# python/tests/test_api_docs.py) fail while either is not current.
# From the root of a clone: sh scripts/docs.sh
set -eu
root=$(pwd)
[ -f build/test/CMakeCache.txt ] || cmake --preset test > /dev/null
cmake --build --preset test --target command_reference > /dev/null
[ -x build/venv/bin/python ] || /usr/bin/python3 -m venv --system-site-packages build/venv
build/venv/bin/pip install --quiet --no-build-isolation --no-index "$root"
SEAWATER_LIBRARY="$root/build/test/src/libseawater.so" build/venv/bin/python scripts/python_reference.py
git status --short docs/command.md docs/python.md
