#!/bin/sh
# Times `seawater process` over a generated 24 Hz cast of one million scans
# (examples/make_scan_cast.py, down to 2000 dbar and up, .cnv to .cnv),
# best of 3, wall clock, with peak resident memory: a plain copy (no step),
# each step alone, and the whole chain (filter, align, cell thermal mass,
# loop edit, and wild edit and one window filter where the command has
# them). Targets: the chain at 1.5 million scans a second or more; each
# step alone adding at most half of the copy's time.
# Usage: bench/process_throughput.sh [path/to/seawater]; needs the eos80
# package (PYTHON) for the cast.
set -eu
tool=${1:-build/release/tools/seawater}
python=${PYTHON:-python3}
here=$(dirname "$0")
. "$here/common.sh"
scans=1000000


"$python" "$here/../examples/make_scan_cast.py" --rate 24 --scans $scans --deepest 2000 > "$dir/scans.cnv"
set -- $(best "$tool" process "$dir/scans.cnv" --output "$dir/out.cnv")
copy=$1
echo "plain copy: $(awk "BEGIN{printf \"%d\", $scans / $1}") scans/s ($1 s), peak memory $2 KB"

steps="--filter prDM=0.15|--align c0S/m=0.073|--cell-thermal-mass 0.03,7|--loop-edit 0.25"
help=$("$tool" process --help)
case "$help" in *--wild-edit*) steps="$steps|--wild-edit 2,20,100,0" ;; esac
case "$help" in *--window-filter*) steps="$steps|--window-filter c0S/m=boxcar,5" ;; esac
chain=
old_ifs=$IFS
IFS='|'
for step in $steps; do
  IFS=$old_ifs
  # shellcheck disable=SC2086
  set -- $(best "$tool" process "$dir/scans.cnv" $step --output "$dir/out.cnv")
  echo "$step alone: $(awk "BEGIN{printf \"%d\", $scans / $1}") scans/s ($1 s), peak memory $2 KB;" \
    "adds $(awk "BEGIN{printf \"%.0f\", 100 * ($1 - $copy) / $copy}")% of the copy's time" \
    "(target: 50% at most)"
  chain="$chain $step"
  IFS='|'
done
IFS=$old_ifs
# shellcheck disable=SC2086
set -- $(best "$tool" process "$dir/scans.cnv" $chain --output "$dir/out.cnv")
echo "the chain ($chain ): $(awk "BEGIN{printf \"%d\", $scans / $1}") scans/s ($1 s)," \
  "peak memory $2 KB (target: 1500000 scans/s)"
