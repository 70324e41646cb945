#!/bin/sh
# Times `seawater convert` on a synthetic SBE 19plus V2 upload of one million
# scans (bench/make_hex.py) to the vendor's .cnv, best of 3 (wall clock, one
# core: the conversion is one stream), with its peak resident memory; then
# the same upload to a derived, 1-dbar binned profile.
# Usage: bench/hex_throughput.sh [path/to/seawater] [scans]
set -eu
tool=${1:-build/release/tools/seawater}
scans=${2:-1000000}
here=$(dirname "$0")
. "$here/common.sh"

report() {  # label scans seconds kb
  echo "$1: $(awk "BEGIN{printf \"%d\", $2 / $3}") scans/s ($3 s for $2), peak memory $4 KB"
}

python3 "$here/make_hex.py" "$scans" > "$dir/cast.hex"
set -- $(best "$tool" convert "$dir/cast.hex" --output "$dir/cast.cnv")
report "convert .hex to .cnv, $scans scans" "$scans" "$1" "$2"
set -- $(best "$tool" profile "$dir/cast.hex" --bin 1 --latitude 30)
report "profile .hex, binned at 1 dbar, $scans scans" "$scans" "$1" "$2"
