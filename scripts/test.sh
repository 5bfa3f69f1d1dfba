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
results=$PWD/Testing/results.xml
rm -f "$results"
rc=0
# The whole output of every test goes into the JUnit file, where the skips are found.
ctest --output-on-failure --output-junit "$results" --test-output-size-passed 8000000 -j"$(nproc)" "$@" || rc=$?
# QtTest prints "SKIP   : Class::function() reason"; CTest records the tests it skipped itself.
if [ -f "$results" ]; then
  skipped=$(awk '
    /<testcase / { match($0, /name="[^"]*"/); test = substr($0, RSTART + 6, RLENGTH - 7) }
    /<skipped / { match($0, /message="[^"]*"/); print "  " test ": " substr($0, RSTART + 9, RLENGTH - 10) }
    { sub(/^.*<system-out>/, "") }
    /^SKIP   : / { sub(/^SKIP   : /, ""); print "  " test ": " $0 }' "$results" |
    sed 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&apos;/'"'"'/g; s/&amp;/\&/g' | sort -u)
  if [ -n "$skipped" ]; then
    echo "Skipped, with their reasons:"
    printf '%s\n' "$skipped"
  fi
fi
exit "$rc"
