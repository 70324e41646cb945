#!/bin/sh
# Times Wild Edit and Window Filter alone against a plain `seawater process`
# copy (best of 3, wall clock, and peak resident memory), .cnv to .cnv, on a
# generated 24 Hz scan-level cast of one million scans (examples/
# make_scan_cast.py: scan count, pressure, temperature, conductivity and the
# flag). Each step's cost is its time minus the copy's, as a share of the
# copy's (the goal: at most half).
# Usage: bench/wild_window_throughput.sh [path/to/seawater]; needs the eos80
# package (examples/make_scan_cast.py); PYTHON names its interpreter.
set -eu
tool=${1:-build/release/tools/seawater}
python=${PYTHON:-python3}
here=$(dirname "$0")
. "$here/common.sh"
scans=1000000


"$python" "$here/../examples/make_scan_cast.py" --rate 24 --scans "$scans" --deepest 2000 > "$dir/scans.cnv"
columns=$(sed -n 's/^# name [0-9]* = \([^:]*\):.*/\1/p' "$dir/scans.cnv" | tr '\n' ' ')
echo "cast: $scans scans at 24 Hz, columns: $columns"

set -- $(best "$tool" process "$dir/scans.cnv")
copy=$1
echo "plain process copy: $(awk "BEGIN{printf \"%d\", $scans / $1}") scans/s ($1 s), peak memory $2 KB"

step() {  # label, then the step's options
  label=$1
  shift
  set -- $(best "$tool" process "$dir/scans.cnv" "$@")
  echo "$label: $(awk "BEGIN{printf \"%d\", $scans / $1}") scans/s ($1 s), peak memory $2 KB;" \
    "the step adds $(awk "BEGIN{printf \"%.0f\", 100 * ($1 - $copy) / $copy}")% of the copy's time"
}

step "--wild-edit 2,20,100 (every column)" --wild-edit 2,20,100
step "--window-filter c0S/m=boxcar,5" --window-filter c0S/m=boxcar,5
step "--window-filter c0S/m=gaussian,5,1,0.25" --window-filter c0S/m=gaussian,5,1,0.25
step "--window-filter c0S/m=median,5" --window-filter c0S/m=median,5
step "--window-filter c0S/m=boxcar,49 (2 s)" --window-filter c0S/m=boxcar,49
