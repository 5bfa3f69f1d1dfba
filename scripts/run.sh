#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. Arguments go to the program
# (a PDF, PNG or JPEG path opens that file).
set -euo pipefail
cd "$(dirname "$0")/.."
# The program is a window: without a graphical session there is nothing to start it in, so
# say so before the set-up spends its time.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set): start this from a desktop session; scripts/test.sh builds and tests without one." >&2
  exit 1
fi
scripts/setup.sh
exec build/quendral "$@"
