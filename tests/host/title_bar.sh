#!/usr/bin/env bash
# A virtual X server and a private session bus around the title-bar test.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- env QT_QPA_PLATFORM=xcb "$@"
