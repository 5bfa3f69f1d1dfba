#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests or benchmarks: scripts/test.sh
# builds those), and starts it. Arguments go to the program (a PDF, PNG or JPEG path opens that
# file).
set -euo pipefail
cd "$(dirname "$0")/.."
# The program is a window: without a graphical session there is nothing to start it in, so
# say so before the set-up spends its time.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set): start this from a desktop session; scripts/test.sh builds and tests without one." >&2
  exit 1
fi
# The program target brings everything it loads: the application module and the libraries
# of host and module. The desktop entry is written when the build is configured, and the model
# runtime is run from runtime/llm as it is.
scripts/setup.sh default quendral
exec build/quendral "$@"
