#!/usr/bin/env bash
# Builds (installing what is missing) and runs every test. In CI (CI=true) the build has
# warnings as errors and runs under AddressSanitizer and UndefinedBehaviorSanitizer.
# Every test that skipped is named at the end, with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=default
build_dir=build
if [ "${CI:-}" = true ] || [ "${QUENDRAL_SANITIZE:-}" = 1 ]; then
  preset=ci
  build_dir=build-ci
fi
scripts/setup.sh "$preset"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
cd "$build_dir"
log=Testing/test-output.log
rc=0
ctest --output-on-failure --output-log "$log" -j"$(nproc)" "$@" || rc=$?
# QtTest prints "SKIP   : Class::function() reason"; CTest marks whole tests it skipped.
skipped=$(sed -n -E 's/^SKIP   : (.*)$/  \1/p; s/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .*\*\*\*Skipped(.*)$/  \1 (skipped by CTest\2)/p' "$log" | sort -u)
if [ -n "$skipped" ]; then
  echo "Skipped tests ($(printf '%s\n' "$skipped" | wc -l)), with their reasons:"
  printf '%s\n' "$skipped"
fi
exit "$rc"
