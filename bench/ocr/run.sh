#!/usr/bin/env bash
# Seconds per page through the host's handler against the tesseract command line on the same
# files (OMP_THREAD_LIMIT=1, LSTM, psm 3), the cost of fitting the word boxes to the ink beside
# the recognition's, then pages per minute with several pages in flight.
#   bench/ocr/run.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
cmake --build "$build" --target bench_ocr
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/ocr/bench_ocr" --write-pages "$work"

export OMP_THREAD_LIMIT=1
for page in sparse dense; do
  /usr/bin/time -v tesseract "$work/$page.png" - --oem 1 --psm 3 -l eng >/dev/null 2>"$work/$page.time"
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; print s}' "$work/$page.time")
  cpu=$(awk -F': ' '/User time|System time/ {s+=$2} END {print s}' "$work/$page.time")
  echo "tesseract CLI $page: ${wall}s wall, ${cpu}s CPU"
  echo "$wall" >"$work/$page.cli"
done

# Whole-process CPU against wall time on one page at a time: about equal when the limit holds.
/usr/bin/time -v "$build/bench/ocr/bench_ocr" --benchmark_filter='pageThroughHandler/dense' >/dev/null 2>"$work/handler.time"
awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); w=0; for(i=1;i<=n;i++) w=w*60+t[i]}
            /User time|System time/ {c+=$2}
            END {printf "handler process, one page at a time: %.1fs CPU for %.1fs wall (ratio %.2f)\n", c, w, c/w}' \
  "$work/handler.time"

"$build/bench/ocr/bench_ocr" --benchmark_format=json --benchmark_out="$work/bench.json" --benchmark_out_format=json \
  >/dev/null
python3 - "$work" <<'PY'
import json, sys, os
work = sys.argv[1]
data = json.load(open(os.path.join(work, "bench.json")))
rows = {b["name"]: b for b in data["benchmarks"]}
for page in ("sparse", "dense"):
    b = rows[f"pageThroughHandler/{page}/min_time:{'5.000' if page == 'sparse' else '10.000'}/real_time"]
    handler = b["real_time"] / 1000.0
    cpu = b["cpu_time"] / 1000.0
    cli = float(open(os.path.join(work, f"{page}.cli")).read())
    print(f"handler {page}: {handler:.3f}s per page (CPU of the caller thread {cpu:.3f}s); "
          f"ratio to the command line {handler / cli:.2f} (expect at most 1)")
for page in ("sparse", "dense"):
    recognition = next(b for n, b in rows.items() if n.startswith(f"recognitionOnly/{page}"))["real_time"]
    fitting = next(b for n, b in rows.items() if n.startswith(f"fittingOnly/{page}"))["real_time"]
    print(f"{page}: recognition {recognition:.0f} ms, fitting the word boxes to the ink {fitting:.1f} ms "
          f"({fitting / recognition:.1%} of recognition)")
png = next((b for n, b in rows.items() if n.startswith("wordImages/png")), None)
raw = next((b for n, b in rows.items() if n.startswith("wordImages/uncompressed")), None)
if png and raw:
    print(f"dense page, one engine: {png['cpu_time']:.0f} ms CPU with word images through PNG, "
          f"{raw['cpu_time']:.0f} ms uncompressed ({raw['cpu_time'] / png['cpu_time']:.2f})")
single = None
for name, b in rows.items():
    if name.startswith("pagesInFlight/"):
        n = int(name.split("/")[1])
        ppm = b["pages_per_minute"]
        if n == 1:
            single = ppm
        ideal = f", {ppm / (single * n):.0%} of {n} x the single-page rate" if single else ""
        print(f"{n} page(s) in flight: {ppm:.1f} pages per minute{ideal}")
PY
