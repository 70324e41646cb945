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
# Installed into a scratch dpkg database, then removed: nothing stays behind
# (a package with a postrm, even an empty one, would stay as "rc").
db=$scratch/dpkg
mkdir -p "$db/var/lib/dpkg/info" "$db/var/lib/dpkg/updates" "$db/var/lib/dpkg/triggers"
: > "$db/var/lib/dpkg/status"
# (Its dependencies are not in that database: dpkg says so, and goes on.)
dpkg --root="$db" --force-not-root --force-depends --force-script-chrootless -i build/deb/*.deb \
  > "$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; exit 1; }
dpkg --root="$db" --force-not-root --force-depends --force-script-chrootless \
  -r seawater-tools libseawater-dev libseawater1 > "$scratch/dpkg.log" 2>&1 ||
  { cat "$scratch/dpkg.log" >&2; exit 1; }
left=$(dpkg-query --root="$db" -W -f='${db:Status-Abbrev} ${Package}\n' 2> /dev/null || true)
if [ -n "$left" ]; then
  echo "left behind by dpkg -r: $left" >&2
  exit 1
fi
for deb in build/deb/*.deb; do dpkg-deb -x "$deb" "$scratch"; done
pcdir=$(dirname "$(find "$scratch" -name seawater.pc)")
libdir=$(dirname "$pcdir")
# shellcheck disable=SC2046
cc -std=c99 -Wall -Werror "$root/tests/consumer/main.c" \
  $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs seawater) -lm -o "$scratch/consumer"
LD_LIBRARY_PATH="$libdir" "$scratch/consumer"
LD_LIBRARY_PATH="$libdir" "$scratch/usr/bin/seawater" eval density 35 25 10000
echo "packages clean"
