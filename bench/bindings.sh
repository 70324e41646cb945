#!/bin/sh
# The bindings' cost per element over a million elements beside a C loop over
# the exported function: Octave (the MEX over arrays, and one call) and the
# Fortran module's elemental wrapper. Uses the test build (cmake --workflow
# --preset test), which builds the MEX and the module.
set -eu
cd "$(dirname "$0")/.."
build=build/test
lib=$build/src
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cc -O2 -Iinclude bench/bindings/c_loop.c -L"$lib" -lseawater -Wl,-rpath,"$PWD/$lib" -o "$dir/c_loop"
gfortran -O2 -I"$build/bindings/fortran/mod" bench/bindings/fortran_loop.f90 \
  "$build/bindings/libseawater_fortran.a" -L"$lib" -lseawater -Wl,-rpath,"$PWD/$lib" -o "$dir/fortran_loop"
"$dir/c_loop"
"$dir/fortran_loop"
octave-cli --no-gui --quiet --norc --eval "addpath('$PWD/$build/bindings/octave'); run('$PWD/bench/bindings/octave_loop.m')"
