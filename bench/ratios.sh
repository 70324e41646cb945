#!/bin/sh
# The command's speed as four ratios, each command timed beside its
# yardstick in turn (A B A B ..., five pairs, wall clock, output to a file),
# the median of the five ratios:
#  1. `profile --bin 1` (CSV) against the pandas + GSW script, binned;
#  2. `profile` of every scan (CSV) against the script, every scan;
#  3. `profile` of every scan to .cnv against `process` with no step (a copy);
#  4. a cruise of 32 casts of 100,000 scans, --jobs 1 over --jobs (all cores),
#     into an empty directory, and again over the outputs of the run before.
# The first two on a generated 24 Hz cast of 1,000,000 scans (to 2000 dbar
# and up), as the third.
# Usage: bench/ratios.sh [path/to/seawater]; PYTHON must import eos80 (for
# examples/make_scan_cast.py), pandas and gsw (python3-pandas and
# python3-gsw: `sh scripts/deps.sh bench`); YARDSTICK is the script,
# ../shared/bench/pandas_gsw_profile.py beside the repository by default.
set -eu
tool=${1:-build/release/tools/seawater}
python=${PYTHON:-build/venv/bin/python}
here=$(dirname "$0")
yardstick=${YARDSTICK:-$here/../../shared/bench/pandas_gsw_profile.py}
pairs=${PAIRS:-5}
. "$here/common.sh"

# seconds COMMAND...: its wall time, its output discarded; a failing run
# prints its standard error and stops the script.
seconds() {
  start=$(date +%s.%N)
  "$@" > /dev/null 2> "$dir/err" || { cat "$dir/err"; exit 1; }
  stop=$(date +%s.%N)
  awk "BEGIN{printf \"%.4f\", $stop - $start}"
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# paired A B [PREPARE]: the functions A and B in turn, `pairs` times, the
# function PREPARE (untimed) before each; prints "TA TB R", the median times
# of each and the median of the ratios TA/TB.
paired() {
  ta= tb= r=
  for _ in $(seq "$pairs"); do
    ${3:-:}
    x=$(seconds "$1")
    ${3:-:}
    y=$(seconds "$2")
    ta="$ta $x" tb="$tb $y" r="$r $(awk "BEGIN{printf \"%.4f\", $x / $y}")"
  done
  echo "$(echo "$ta" | median) $(echo "$tb" | median) $(echo "$r" | median)"
}

binned() { "$tool" profile "$dir/scans.cnv" --bin 1 --output "$dir/a.csv"; }
binned_yardstick() { "$python" "$yardstick" "$dir/scans.cnv" bin "$dir/b.csv"; }
scans() { "$tool" profile "$dir/scans.cnv" --output "$dir/a.csv"; }
scans_yardstick() { "$python" "$yardstick" "$dir/scans.cnv" scans "$dir/b.csv"; }
scans_cnv() { "$tool" profile "$dir/scans.cnv" --output "$dir/a.cnv"; }
copy() { "$tool" process "$dir/scans.cnv" --output "$dir/b.cnv"; }
cores=$(nproc)
cruise_one() { "$tool" profile "$dir"/cruise/*.cnv --output-dir "$dir/out" --jobs 1; }
cruise_all() { "$tool" profile "$dir"/cruise/*.cnv --output-dir "$dir/out" --jobs "$cores"; }

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'), $(nproc) cores; $(date -u +%Y-%m-%d)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$python" "$here/../examples/make_scan_cast.py" --rate 24 --scans 1000000 --deepest 2000 > "$dir/scans.cnv"
mkdir "$dir/cruise" "$dir/out"
"$python" "$here/../examples/make_scan_cast.py" --rate 24 --scans 100000 --deepest 1000 > "$dir/cruise/c00.cnv"
for i in $(seq 1 31); do cp "$dir/cruise/c00.cnv" "$dir/cruise/c$i.cnv"; done
# Read once, so that every timed run finds the casts in the page cache.
cat "$dir/scans.cnv" "$dir"/cruise/*.cnv > /dev/null

if [ -f "$yardstick" ]; then
  set -- $(paired binned binned_yardstick)
  echo "1. profile --bin 1, CSV: $1 s; the yardstick binned: $2 s; ratio $3 (goal <= 0.20)"
  set -- $(paired scans scans_yardstick)
  echo "2. profile of every scan, CSV: $1 s; the yardstick: $2 s; ratio $3 (goal <= 0.10)"
else
  echo "1., 2.: no yardstick at $yardstick (set YARDSTICK)"
fi
set -- $(paired scans_cnv copy)
echo "3. profile of every scan to .cnv: $1 s; process (a copy): $2 s; ratio $3 (goal <= 3)"
# Into an empty directory; then over the files of the run before, which
# ext4 writes out to the disk at each rename (the new file's data before
# the old one goes): some 1 GB of CSV a run, at the disk's speed.
empty_out() { rm -rf "$dir/out"; }
set -- $(paired cruise_one cruise_all empty_out)
echo "4. a cruise of 32 casts into an empty directory, --jobs 1: $1 s; --jobs $cores: $2 s;" \
  "speed-up $3, $(awk "BEGIN{printf \"%.2f\", $3 / $cores}") x cores (goal >= 0.7)"
set -- $(paired cruise_one cruise_all)
echo "   the same over the files of the run before: --jobs 1: $1 s; --jobs $cores: $2 s;" \
  "speed-up $3, $(awk "BEGIN{printf \"%.2f\", $3 / $cores}") x cores"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
