# Shared by the timing scripts (sourced): a scratch directory removed at
# exit, and the best of three runs of a command.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# best COMMAND...: "SECONDS KB", the wall time and the peak resident memory
# of the fastest of three runs, its standard output discarded; a failing
# run prints its standard error and stops the script.
best() {
  b= m=
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %M" -o "$dir/time" "$@" > /dev/null 2> "$dir/err" || { cat "$dir/err"; exit 1; }
    read -r s kb < "$dir/time"
    if [ -z "$b" ] || awk "BEGIN{exit !($s < $b)}"; then b=$s; m=$kb; fi
  done
  echo "$b $m"
}
