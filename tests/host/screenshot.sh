#!/usr/bin/env bash
# Starts the host under a virtual X server, lets it save a picture of its window, checks the PNG.
set -euo pipefail
program=$1
shot=$2
rm -f "$shot"
# A runtime folder and a data folder (where the instance lock lives) of its own, so that no
# other instance takes this start over.
XDG_RUNTIME_DIR=$(mktemp -d)
XDG_DATA_HOME=$XDG_RUNTIME_DIR/data
export XDG_RUNTIME_DIR XDG_DATA_HOME
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
xvfb-run -a -s "-screen 0 1400x900x24" \
  env QT_QPA_PLATFORM=xcb QUENDRAL_SMOKE_EXIT=1 QUENDRAL_SMOKE_SCREENSHOT="$shot" "$program"
[ -s "$shot" ] || { echo "no screenshot written" >&2; exit 1; }
head -c 8 "$shot" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || { echo "not a PNG" >&2; exit 1; }
echo "screenshot: $shot"
