#!/bin/sh
# bench_short_documents quiet, then under a busy loop on every core: in the program's own
# scheduling group (the same session), then in another (setsid), as another program would be.
# Run from the build folder's parent: bench/workspace/run_short_documents.sh [build] [rounds]
# The same loops around any other benchmark: BENCH="build/bench/workspace/bench_end_to_end 20 3 --dense"
set -e
build=${1:-build}
rounds=${2:-5}
bench=${BENCH:-"$build/bench/workspace/bench_short_documents $rounds"}
busy=""
stop_busy() { for pid in $busy; do kill "$pid" 2>/dev/null || true; done; busy=""; }
trap stop_busy EXIT
start_busy() {
  for core in $(seq "$(nproc)"); do
    if [ "$1" = other ]; then setsid sh -c 'while :; do :; done' & else sh -c 'while :; do :; done' & fi
    busy="$busy $!"
  done
}
echo "== quiet"
$bench
for group in own other; do
  echo "== a busy loop a core, in the $group scheduling group"
  start_busy "$group"
  $bench
  stop_busy
done
