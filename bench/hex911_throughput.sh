#!/bin/sh
# Times `seawater convert` on a synthetic SBE 911plus upload of one million
# scans with its .xmlcon (bench/make_hex911.py: 40-byte scans, 21 columns
# out) to the vendor's .cnv, best of 3 (wall clock, one core: the
# conversion is one stream), with its peak resident memory; each run writes
# a new file (the one before is removed first, untimed: replacing a file
# of 230 MB costs the kernel a tenth of a second more). Then the same
# upload to a derived, 1-dbar binned profile.
# Usage: bench/hex911_throughput.sh [path/to/seawater] [scans]
set -eu
tool=${1:-build/release/tools/seawater}
scans=${2:-1000000}
here=$(dirname "$0")
. "$here/common.sh"

# best, with OUT removed before each run: best_fresh OUT COMMAND...
best_fresh() {
  out=$1
  shift
  b= m=
  for _ in 1 2 3; do
    rm -f "$out"
    set -- $(best_one "$@") "$@"
    if [ -z "$b" ] || awk "BEGIN{exit !($1 < $b)}"; then b=$1; m=$2; fi
    shift 2
  done
  echo "$b $m"
}
best_one() {
  /usr/bin/time -f "%e %M" -o "$dir/time" "$@" > /dev/null 2> "$dir/err" || { cat "$dir/err" >&2; exit 1; }
  cat "$dir/time"
}
report() {  # label scans seconds kb
  echo "$1: $(awk "BEGIN{printf \"%d\", $2 / $3}") scans/s ($3 s for $2), peak memory $4 KB"
}

python3 "$here/make_hex911.py" "$scans" "$dir/cast.xmlcon" > "$dir/cast.hex"
set -- $(best_fresh "$dir/cast.cnv" "$tool" convert "$dir/cast.hex" --xmlcon "$dir/cast.xmlcon" \
  --output "$dir/cast.cnv")
report "convert 911plus .hex to .cnv, $scans scans" "$scans" "$1" "$2"
set -- $(best "$tool" profile "$dir/cast.hex" --xmlcon "$dir/cast.xmlcon" --bin 1)
report "profile 911plus .hex, binned at 1 dbar, $scans scans" "$scans" "$1" "$2"
