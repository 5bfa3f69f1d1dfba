#!/bin/sh
# The window's peak memory and longest UI stretch at 20, 100 and 200 pages, then the freeze
# while a 50-page scan opens with recognition running. Under Xvfb when it is installed.
# Run from the build folder's parent: bench/workspace/run_window.sh [build]
#
# bench/workspace/run_window.sh --load [build] [pages] [rounds]
# instead measures the window under load: a busy loop on every core, the program opening,
# scanning and redacting a scanned PDF (20 pages) with recognition running, then undoing
# "Redact all PII", redoing it and exporting, and beside it, at the same moment, the control: a
# bare window with the same timer. Rounds alternate the program as it runs now and as it ran
# before (--before); each prints the program's and the control's longest gap and gaps over
# 500 ms, and for every phase both longest gaps and how many times the control's the
# program's is (the goal: at most 1.5). WINDOW_BEFORE=none runs the program as it runs now only;
# WINDOW_BEFORE_BENCH=PATH runs the bench_window of another build (an older commit's) as before. With BUSY_SESSION=own the busy loops run in a session of their
# own (setsid): the scheduler then weighs them as another program, and the program's threads as
# one group, as a desktop session does. WINDOW_BEFORE=--whole-pages compares with pages read whole,
# WINDOW_BEFORE=--workers-unlowered with the OCR workers at the window's priority, WINDOW_BEFORE=--workers-niced
# with them below it by their nice value (as before they yielded to the window alone), instead of with
# the program as it ran before.
set -e
if [ "$1" = "--load" ]; then
  build=${2:-build}
  pages=${3:-20}
  rounds=${4:-2}
  bench="$build/bench/workspace/bench_window"
  busy=""
  trap 'for pid in $busy; do kill "$pid" 2>/dev/null || true; done' EXIT
  for core in $(seq "$(nproc)"); do
    if [ "${BUSY_SESSION:-}" = own ]; then
      setsid sh -c 'while :; do :; done' &
    else
      sh -c 'while :; do :; done' &
    fi
    busy="$busy $!"
  done
  run_with_control() {
    stop=$(mktemp -u)
    phases=$(mktemp)
    out=$(mktemp)
    "$bench" --control "$stop" "$phases" >"$out.control" &
    control=$!
    "${program:-$bench}" "$pages" --ocr --phases "$phases" "$@" >"$out" || echo "the program failed"
    touch "$stop"
    wait "$control"
    grep -E "pages|open:|scan,|Redact|recognised|watched|Undo|Redo|export" "$out" | grep -v "^program, "
    grep -v "^control, " "$out.control"
    # Per phase: the program's longest gap, the control's, and their ratio.
    grep -h -E "^(program|control), " "$out" "$out.control" | awk '
      { who = $1; sub(/,$/, "", who); line = $0; sub(/^[a-z]+, /, "", line); name = line; sub(/: longest UI gap.*/, "", name)
        ms = line; sub(/.*longest UI gap /, "", ms); sub(/ ms.*/, "", ms)
        if (!(name in seen)) { seen[name] = 1; order[++n] = name }
        gap[who, name] = ms }
      END { for (i = 1; i <= n; ++i) { p = gap["program", order[i]]; c = gap["control", order[i]]
              printf "  %-22s program %5d ms, control %5d ms, ratio %.2f\n", order[i], p, c, (c > 0 ? p / c : 0) } }'
    rm -f "$stop" "$phases" "$out" "$out.control"
  }
  echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) busy loops"
  for round in $(seq "$rounds"); do
    echo "round $round, now:"
    run_with_control
    if [ -n "${WINDOW_BEFORE_BENCH:-}" ]; then
      echo "round $round, as before ($WINDOW_BEFORE_BENCH):"
      program=$WINDOW_BEFORE_BENCH
      run_with_control
      program=
    elif [ "${WINDOW_BEFORE:-}" != none ]; then
      echo "round $round, as before:"
      run_with_control ${WINDOW_BEFORE:---before}
    fi
    echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
  done
  exit 0
fi
build=${1:-build}
run() {
  if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$build/bench/workspace/bench_window" "$@"
  else
    "$build/bench/workspace/bench_window" "$@"
  fi
}
for pages in 20 100 200; do run "$pages"; done
run 50 --ocr
