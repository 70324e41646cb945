#!/bin/sh
# Static checks: formatting, clang-tidy and cppcheck on the library, the cast
# layer (its sources and each of its headers), the tool, the Python
# extensions (with Python's and NumPy's headers) and the bindings (the MEX
# file with Octave's headers, the generator). Needs the compile commands of
# the test build (build/test), Debian's python3-numpy and octave-dev.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "-- clang-format"
files=$(git ls-files '*.c' '*.h' '*.cpp' '*.hpp' 2>/dev/null || find include src tools tests bench fuzz python -name '*.[ch]pp' -o -name '*.[ch]')
# shellcheck disable=SC2086
clang-format --dry-run --Werror $files

# The flags setuptools and mkoctfile compile the extensions and the MEX file
# with, which are not in the compile commands.
fp=$(cat src/floating_point.flags)
py_inc=$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_paths()["include"])')
np_inc=$(/usr/bin/python3 -c 'import numpy; print(numpy.get_include())')
oct_inc=$(mkoctfile -p INCFLAGS | sed 's/-I/-isystem /g')

echo "-- clang-tidy"
# One file a process, on every core. A header alone takes the flags of the
# sources beside it.
{ ls src/exports.cpp tools/*.cpp bindings/generate.cpp; find cast -name '*.cpp' -o -name '*.hpp'; } |
  sort | xargs -P "$jobs" -n 1 clang-tidy --quiet -p build/test
# shellcheck disable=SC2086
ls python/eos80/*.cpp | xargs -P "$jobs" -I {} clang-tidy --quiet {} -- -std=c++17 $fp \
  -Isrc -Icast -Iinclude -isystem "$py_inc" -isystem "$np_inc"
# shellcheck disable=SC2086
clang-tidy --quiet bindings/octave/seawater_mex.cpp -- -std=c++17 $fp -Isrc -Iinclude $oct_inc

echo "-- cppcheck"
check() {
  cppcheck --quiet --enable=warning,performance,portability,style --std=c++17 --language=c++ \
    --error-exitcode=1 --inline-suppr --suppress=missingIncludeSystem -I include -I src -I cast "$@"
}
check -I tools src cast tools bindings
# The Python API as cppcheck's library knows it. NumPy hands a loop its
# arrays as char pointers to doubles; and cppcheck takes the length of
# batch.hpp's blocks of 256 for 0 (it is at least 1).
check --library=python --suppress=invalidPointerCast:python/eos80/_ufuncs.cpp \
  --suppress=knownConditionTrueFalse:src/batch.hpp python/eos80
echo "static checks clean"
