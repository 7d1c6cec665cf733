#!/usr/bin/env bash
# How much longer a print takes than computing its picture alone: the wall time of
# cardiolux-render writing the PNG to a new file, against cardiolux-bench --size's median of the
# same view and size, taken in turn ROUNDS times so that both see the same machine.
# Usage: bench/print_overhead.sh [BUILD_DIR] [WxH] [ROUNDS]
set -euo pipefail
export LC_ALL=C  # the seconds of EPOCHREALTIME with a decimal point
build_dir=$(cd "${1:-build}" && pwd)
size=${2:-8192x6144}
rounds=${3:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'MANDELBROT\r\nx1=-2.5\r\ny1=-1.2\r\nx2=0.7\r\ny2=1.2\r\na1=1\r\np1=2\r\na2=3\r\np2=4\r\na3=5\r\np3=0\r\nlm=256\r\n' \
  >default.fra
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for _ in $(seq "$rounds"); do
  "$build_dir/cardiolux-bench" --view -2.5,-1.2,0.7,1.2 --limit 256 --mode direct --size "$size" --repeat 5 |
    tail -n 1 | sed 's/^median_ms=\([0-9.]*\).*/\1/' >>compute
  rm -f print.png
  # Read by the shell itself: a `date` started for each reading added its own start-up (2 to
  # 4 ms here) to the print's time.
  start=$EPOCHREALTIME
  "$build_dir/cardiolux-render" default.fra --size "$size" -o print.png
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }' >>print
done
compute_ms=$(median <compute)
print_ms=$(median <print)
awk -v c="$compute_ms" -v p="$print_ms" -v s="$size" -v r="$rounds" \
  'BEGIN { printf "size=%s rounds=%d compute_ms=%.1f print_ms=%.1f ratio=%.3f\n", s, r, c, p, p / c }'
