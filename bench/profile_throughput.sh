#!/bin/sh
# Times `seawater profile` on generated casts of one million and of 200,000
# rows (all columns, depth included) and prints rows per second and peak
# resident memory. Usage: bench/profile_throughput.sh [path/to/seawater]
set -eu
tool=${1:-build/release/tools/seawater}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
here=$(dirname "$0")
for rows in 1000000 200000; do
  python3 "$here/make_large_cast.py" "$rows" > "$dir/cast.csv"
  sync
  best=
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$dir/time" "$tool" profile "$dir/cast.csv" --latitude 30 > /dev/null
    read -r secs kb < "$dir/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($secs < $best)}"; then best=$secs; mem=$kb; fi
  done
  echo "$rows rows: best of 3 $best s, $(awk "BEGIN{printf \"%d\", $rows / $best}") rows/s, peak memory $mem KB"
done
