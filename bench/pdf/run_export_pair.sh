#!/bin/sh
# Export cost of this build beside another's, in turn, so both meet the same load: dense,
# digital and mixed pages (bench_export's figures: wall and CPU seconds a page, bytes against
# ImageMagick's PNG), each run with the load average before it.
#   bench/pdf/run_export_pair.sh BEFORE_BUILD [AFTER_BUILD] [rounds] [filter]
set -e
before="$1/bench/pdf/bench_export"
after="${2:-build}/bench/pdf/bench_export"
rounds=${3:-2}
filter=${4:-'(dense|digital|mixed)Pages'}
for round in $(seq "$rounds"); do
  for side in before after; do
    if [ "$side" = before ]; then bench=$before; else bench=$after; fi
    echo "== round $round, $side, load $(cut -d' ' -f1-3 /proc/loadavg)"
    "$bench" --benchmark_filter="$filter" 2>/dev/null | grep -E "Pages/"
  done
done
