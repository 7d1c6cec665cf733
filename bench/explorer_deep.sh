#!/usr/bin/env bash
# Deep mode's drawing against the batch renderer's, for the deep views of bench/views: the
# explorer's direct and progressive drawings (cardiolux-bench --deep FILE --mode ..., each from
# nothing), the computing alone of a print at the same size (cardiolux-bench --deep FILE) and a
# whole cardiolux-render run, medians of ROUNDS, and their ratios.
# Usage: bench/explorer_deep.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
export LC_ALL=C  # the seconds of EPOCHREALTIME with a decimal point
views=$(cd "$(dirname "$0")/views" && pwd)
build_dir=$(cd "${1:-build}" && pwd)
rounds=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
bench_ms() { "$build_dir/cardiolux-bench" "$@" --repeat "$rounds" | tail -n 1 | sed 's/^median_ms=\([0-9.]*\).*/\1/'; }
for view in minibrot-6e-299 dendrite-1e-300 dendrite-1e-1000; do
  file=$views/$view.fra
  compute=$(bench_ms --deep "$file")
  direct=$(bench_ms --deep "$file" --mode direct)
  progressive=$(bench_ms --deep "$file" --mode progressive)
  for _ in $(seq "$rounds"); do
    start=$EPOCHREALTIME
    "$build_dir/cardiolux-render" "$file" -o "$work/print.png"
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }'
  done >"$work/render"
  render=$(median <"$work/render")
  awk -v v="$view" -v c="$compute" -v d="$direct" -v p="$progressive" -v r="$render" 'BEGIN {
    printf "view=%s compute_ms=%s direct_ms=%s progressive_ms=%s render_ms=%s direct/render=%.2f direct/compute=%.2f progressive/direct=%.2f\n",
      v, c, d, p, r, d / r, d / c, p / d }'
done
