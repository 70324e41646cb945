#!/bin/sh
# Builds the Debian packages (CPack), checks them with lintian (no errors
# allowed), unpacks them into a scratch root without installing them, and
# builds and runs the C consumer against the unpacked libseawater-dev
# through pkg-config, and the unpacked command.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
cmake --workflow --preset deb > /dev/null
rm -f build/deb/*.deb
(cd build/deb && cpack -G DEB > /dev/null)
ls build/deb/*.deb
lintian --fail-on error --tag-display-limit 0 build/deb/*.deb
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for deb in build/deb/*.deb; do dpkg-deb -x "$deb" "$scratch"; done
pcdir=$(dirname "$(find "$scratch" -name seawater.pc)")
libdir=$(dirname "$pcdir")
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror "$root/tests/consumer/main.c" \
  $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs seawater) -lm -o "$scratch/consumer"
LD_LIBRARY_PATH="$libdir" "$scratch/consumer"
LD_LIBRARY_PATH="$libdir" "$scratch/usr/bin/seawater" eval density 35 25 10000
echo "packages clean"
