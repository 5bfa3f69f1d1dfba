#!/usr/bin/env bash
# The Windows hand-over, run under wine64 on a virtual X server: quendral.exe A with the stub
# engine writes each "openFile" path to a file; B, started from another folder with a relative
# path, must get the absolute path across, byte for byte in UTF-8, and exit 0. B with flags only
# sends nothing. Wine stubs DWM and DPI, so only the hand-over is checked here.
set -euo pipefail
exe=$1
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine64 is missing (scripts/setup.sh installs it)" >&2; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8 LC_ALL=C.UTF-8
cleanup() { /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/other/sub" "$work/first"
log=$work/open_file.log
export QUENDRAL_STUB_OPEN_FILE_LOG="Z:${log}"
cp "$exe" "$work/first/quendral.exe"
cp "$exe" "$work/other/quendral.exe"

"$wine" wineboot --init >/dev/null 2>&1
/usr/lib/wine/wineserver -w

shown=$work/shown
(cd "$work/first" && QUENDRAL_STUB_SHOWN_FILE="Z:${shown}" exec "$wine" quendral.exe) &
# B must start after A holds the mutex and shows its window, or B would become the instance.
for _ in $(seq 1 120); do
  [ -e "$shown" ] && break
  sleep 0.25
done
[ -e "$shown" ] || { echo "A never showed its window" >&2; exit 1; }

(cd "$work/other" && timeout 30 "$wine" quendral.exe -x "" 'sub\Zoë 1.pdf') || { echo "B exited $?" >&2; exit 1; }
expected="Z:${work//\//\\}\\other\\sub\\Zoë 1.pdf"
if [ "$(cat "$log")" != "$expected" ]; then
  echo "handed over: $(od -c "$log" | head -5)" >&2
  echo "expected:    $expected" >&2
  exit 1
fi

(cd "$work/other" && timeout 30 "$wine" quendral.exe -x --flag) || { echo "B with flags exited $?" >&2; exit 1; }
[ "$(wc -l < "$log")" -eq 1 ] || { echo "flags only still sent a path" >&2; exit 1; }
echo "wine hand-over: ok"
