#!/bin/sh
# Builds the libFuzzer harnesses (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60), from
# the seed corpus in fuzz/corpus. New inputs go to build/fuzz/corpus-*, not
# into the repository. Longer runs: sh scripts/fuzz.sh 3600
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz
for name in csv cnv hex calibration psa functions; do
  work=build/fuzz/corpus-$name
  mkdir -p "$work"
  echo "-- fuzz_$name for $seconds s"
  build/fuzz/fuzz/fuzz_$name -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    "$work" "fuzz/corpus/$name" 2> "build/fuzz/fuzz_$name.log" || {
    tail -n 40 "build/fuzz/fuzz_$name.log"
    exit 1
  }
  grep -E "^(Done|stat::number_of_executed_units|stat::new_units_added)" "build/fuzz/fuzz_$name.log"
done
