#!/bin/sh
# Times Bin Average (`seawater process --bin`, best of 3, wall clock and peak
# resident memory) on a generated 24 Hz scan-level cast of one million scans
# down to 2000 dbar and up: binned at 1 dbar, both legs, without and with
# --interpolate, written as .cnv and as CSV, against the same cast unbinned
# (a plain copy through the .cnv writer, and CSV); and `seawater profile`
# (with the derived columns) the same ways.
# Usage: bench/bins.sh [path/to/seawater]; needs the eos80 package for
# examples/make_scan_cast.py.
set -eu
tool=${1:-build/release/tools/seawater}
python=${PYTHON:-python3}
here=$(dirname "$0")
. "$here/common.sh"


"$python" "$here/../examples/make_scan_cast.py" --rate 24 --scans 1000000 --deepest 2000 > "$dir/scans.cnv"
printf '| command | options | output | wall time (s) | peak memory (MB) |\n|---|---|---|---:|---:|\n'
for command in process profile; do
  for options in "" "--bin 1 --cast both" "--bin 1 --cast both --interpolate"; do
    for ext in cnv csv; do
      # shellcheck disable=SC2086
      set -- $(best "$tool" "$command" "$dir/scans.cnv" $options --output "$dir/out.$ext")
      printf '| %s | %s | .%s | %s | %s |\n' "$command" "${options:-(unbinned)}" "$ext" "$1" \
        "$(awk "BEGIN{printf \"%.1f\", $2 / 1024}")"
    done
  done
done
