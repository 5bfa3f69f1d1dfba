#!/bin/sh
# A long scan with the runtime folder a systemd desktop gives an 8 GB machine: a tmpfs of 10 %
# of memory. Opens, scans, redacts and exports a scanned PDF of the given pages (500 by
# default) and prints each step's time, where the page images went and the peak memory.
# Mounting the tmpfs needs root.
#   bench/workspace/long_scan.sh build/bench/workspace/bench_end_to_end [pages] [runtime size]
set -eu
bench=$1
pages=${2:-500}
size=${3:-819m}
runtime=$(mktemp -d)
trap 'umount "$runtime" 2>/dev/null || true; rmdir "$runtime"' EXIT
mount -t tmpfs -o "size=$size,mode=0700" tmpfs "$runtime"
echo "runtime folder: tmpfs of $size at $runtime"
QUENDRAL_BENCH_RUNTIME=$runtime QUENDRAL_BENCH_NO_BASELINE=1 /usr/bin/time -v "$bench" "$pages" 1 2>&1 |
    grep --line-buffered -E "pages|page images|open |round|end to end|peak memory|Maximum resident|Elapsed|black-outs|failed|cannot"
