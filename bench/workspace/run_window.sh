#!/bin/sh
# The window's peak memory and longest UI stretch at 20, 100 and 200 pages, then the freeze
# while a 50-page scan opens with recognition running. Under Xvfb when it is installed.
# Run from the build folder's parent: bench/workspace/run_window.sh [build]
set -e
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
