#!/bin/sh
# Installs what the build needs ("build") or what the whole test suite needs
# ("test"), or the benchmarks ("bench") from Debian 12's packages. Run as root.
set -eu
what=${1:-build}
build="g++ cmake make pkg-config libcli11-dev libnetcdf-dev libexpat1-dev libudunits2-dev"
python="python3 python3-dev python3-venv python3-pip python3-setuptools python3-numpy python3-pytest
  python3-xarray python3-dask python3-distributed python3-matplotlib python3-netcdf4"
# ncdump, and udunits2 for the check that every unit written parses; the CF
# conventions' checker (../shared/tools/cf) runs with Debian's python3 and these.
netcdf="netcdf-bin udunits-bin"
cf="python3-netcdf4 python3-numpy python3-cftime python3-packaging python3-future libudunits2-0"
analysis="clang libclang-rt-14-dev clang-tidy clang-format cppcheck valgrind git"
bindings="octave-dev gfortran"
packaging="dpkg-dev lintian file"
test="$build binutils googletest libgtest-dev zlib1g-dev $python $netcdf $cf $analysis $bindings $packaging"
bench="$build libbenchmark-dev python3 $python python3-pandas python3-gsw $bindings"
case "$what" in
build) pkgs=$build ;;
test) pkgs=$test ;;
bench) pkgs=$bench ;;
*) echo "usage: $0 build|test|bench" >&2; exit 2 ;;
esac
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $pkgs
