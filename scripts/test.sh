#!/usr/bin/env bash
# Builds (installing what is missing) and runs every test. In CI (CI=true) the build has
# warnings as errors and runs under AddressSanitizer and UndefinedBehaviorSanitizer.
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
ctest --output-on-failure -j"$(nproc)" "$@"
