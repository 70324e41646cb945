#!/bin/sh
# A million-scan cast to NetCDF against the same to CSV: wall time (best of
# 3), peak resident memory and size on disk, at scan level and binned at
# 1 dbar. The cast is a 24 Hz .cnv down to 2000 dbar and up, from
# examples/make_scan_cast.py (which needs the eos80 package: PYTHON names an
# interpreter that has it).
# Usage: bench/netcdf.sh [path/to/seawater]
set -eu
tool=${1:-build/release/tools/seawater}
python=${PYTHON:-python3}
here=$(dirname "$0")
. "$here/common.sh"


"$python" "$here/../examples/make_scan_cast.py" --rate 24 --scans 1000000 --deepest 2000 > "$dir/scans.cnv"
echo "| output | wall time | peak memory | size on disk |"
echo "|---|---:|---:|---:|"
for bins in "" "--bin 1"; do
  for ext in csv nc; do
    # shellcheck disable=SC2086
    set -- $(best "$tool" profile "$dir/scans.cnv" $bins --output "$dir/out.$ext")
    size=$(du -k "$dir/out.$ext" | cut -f1)
    echo "| .$ext${bins:+, $bins} | $1 s | $(( $2 / 1024 )) MB | $(awk "BEGIN{printf \"%.1f\", $size / 1024}") MB |"
  done
done
