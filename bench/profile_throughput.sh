#!/bin/sh
# Times `seawater profile` (best of 3, wall clock, and peak resident memory):
#  - a CSV cast of one million rows and one of 200,000 (memory flat in the
#    row count), and a .cnv cast of one million scans, all columns;
#  - a 24 Hz scan-level .cnv cast of one million scans down to 2000 dbar and
#    up, binned at 1 dbar, against the same cast unbinned;
#  - a cruise of 32 .cnv casts of 100,000 scans, --jobs 1 and all cores.
# Usage: bench/profile_throughput.sh [path/to/seawater]; needs the eos80
# package for the scan-level casts (examples/make_scan_cast.py).
set -eu
tool=${1:-build/release/tools/seawater}
python=${PYTHON:-python3}
here=$(dirname "$0")
. "$here/common.sh"

report() {  # label rows seconds kb
  echo "$1: $(awk "BEGIN{printf \"%d\", $2 / $3}") rows/s ($3 s for $2), peak memory $4 KB"
}

for rows in 1000000 200000; do
  python3 "$here/make_large_cast.py" "$rows" > "$dir/cast.csv"
  set -- $(best "$tool" profile "$dir/cast.csv" --latitude 30)
  report "CSV, $rows rows" "$rows" "$1" "$2"
done

"$python" "$here/../examples/make_scan_cast.py" --rate 24 --scans 1000000 --deepest 2000 > "$dir/scans.cnv"
set -- $(best "$tool" profile "$dir/scans.cnv")
report ".cnv, 1000000 scans" 1000000 "$1" "$2"
set -- $(best "$tool" profile "$dir/scans.cnv" --bin 1)
report ".cnv, 1000000 scans binned at 1 dbar" 1000000 "$1" "$2"

mkdir "$dir/cruise" "$dir/out"
"$python" "$here/../examples/make_scan_cast.py" --rate 24 --scans 100000 --deepest 1000 > "$dir/cruise/c00.cnv"
for i in $(seq 1 31); do cp "$dir/cruise/c00.cnv" "$dir/cruise/c$i.cnv"; done
for jobs in 1 "$(nproc)"; do
  set -- $(best "$tool" profile "$dir"/cruise/*.cnv --output-dir "$dir/out" --jobs "$jobs")
  echo "cruise of 32 casts of 100000 scans, --jobs $jobs: $1 s, peak memory $2 KB"
done
