#!/bin/bash
# How long the program goes on after a logout's SIGTERM with a document being opened, and what
# page images it leaves. Starts the program on the PDF in a fresh home (past the onboarding),
# sends SIGTERM once the given number of page images exists (0: as soon as the PDF is open),
# and prints the seconds from the signal to the end of the process: under 1 s, even while pages
# that take long to draw are drawn (one large image per page keeps Poppler in one drawing step).
#   bench/host/quit_after_signal.sh build/quendral many-pages.pdf [page images before the signal]
set -eu
program=$1
pdf=$(realpath "$2")
wanted=${3:-0}
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
mkdir -p "$base/run" "$base/home/config/com.quendral"
chmod 700 "$base/run"
printf '[General]\nhas_completed_onboarding=true\n' >"$base/home/config/com.quendral/quendral.conf"
export XDG_RUNTIME_DIR=$base/run HOME=$base/home XDG_CONFIG_HOME=$base/home/config XDG_DATA_HOME=$base/home/data \
    XDG_CACHE_HOME=$base/home/cache QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QT_LOGGING_RULES="quendral.*.debug=true"
pages() { find "$base/run" "$base/home/cache" -name 'quendral_*' -type f 2>/dev/null | wc -l; }
"$program" "$pdf" 2>"$base/log" &
pid=$!
until grep -q "PDF opened" "$base/log"; do sleep 0.05; done
while [ "$(pages)" -lt "$wanted" ]; do sleep 0.05; done
echo "page images at the signal: $(pages)"
start=$(date +%s.%N)
kill -TERM "$pid"
most=0
while kill -0 "$pid" 2>/dev/null; do
    now=$(pages)
    [ "$now" -gt "$most" ] && most=$now
    sleep 0.05
done
end=$(date +%s.%N)
status=0
wait "$pid" || status=$?
echo "exit code $status, $(echo "$end - $start" | bc) s after the signal; most page images meanwhile: $most; left: $(pages)"
