#!/usr/bin/env bash
# The deep renderer's benchmark: the views of bench/views at their sizes by cardiolux-bench
# --deep, and a 300-frame 640x360 movie from the default view to dendrite-1e-300, each the
# median of ROUNDS runs. With a second build (another commit's), both run in turn, so that
# both see the same machine, and each line gives how many times faster the first is.
# Usage: bench/deep.sh [BUILD_DIR] [OTHER_BUILD_DIR] [ROUNDS]
set -euo pipefail
export LC_ALL=C  # the seconds of EPOCHREALTIME with a decimal point
views=$(cd "$(dirname "$0")/views" && pwd)
build_dir=$(cd "${1:-build}" && pwd)
other_dir=${2:+$(cd "$2" && pwd)}
rounds=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'MANDELBROT\r\nx1=-2.5\r\ny1=-1.2\r\nx2=0.7\r\ny2=1.2\r\na1=1\r\np1=2\r\na2=3\r\np2=4\r\na3=5\r\np3=0\r\nlm=256\r\n' \
  >"$work/default.fra"
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One run of a case on a build: its milliseconds, and the bench's last line or the movie's
# peak memory.
run_case() {
  local build=$1 view=$2 size=$3
  if [ "$view" = movie ]; then
    local start end
    start=$EPOCHREALTIME
    if [ -x /usr/bin/time ]; then
      /usr/bin/time -f 'peak_kib=%M' -o "$work/time" "$build/cardiolux-movie" "$work/default.fra" \
        "$views/dendrite-1e-300.fra" --frames 300 --size "$size" --compute-only 2>/dev/null
    else
      "$build/cardiolux-movie" "$work/default.fra" "$views/dendrite-1e-300.fra" --frames 300 --size "$size" \
        --compute-only 2>/dev/null
      echo 'peak_kib=?' >"$work/time"
    fi
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f ", (e - s) * 1000 }'
    tail -n 1 "$work/time"
  else
    "$build/cardiolux-bench" --deep "$views/$view.fra" --size "$size" --repeat 1 | tail -n 1 |
      sed 's/^median_ms=\([0-9.]*\) min_ms=[0-9.]* \(.*\)/\1 \2/'
  fi
}

for c in minibrot-6e-299:640x480 minibrot-6e-299:1920x1440 dendrite-1e-300:640x480 dendrite-1e-300:1920x1440 \
  dendrite-1e-1000:640x480 dendrite-1e-1000:1920x1440 bulb-1e-13:1024x768 movie:640x360; do
  view=${c%%:*} size=${c#*:}
  : >"$work/new" >"$work/old"
  for _ in $(seq "$rounds"); do
    run_case "$build_dir" "$view" "$size" >>"$work/new"
    if [ -n "$other_dir" ]; then run_case "$other_dir" "$view" "$size" >>"$work/old"; fi
  done
  new_ms=$(cut -d' ' -f1 "$work/new" | median)
  line="case=$view size=$size ms=$new_ms $(tail -n 1 "$work/new" | cut -d' ' -f2-)"
  if [ -n "$other_dir" ]; then
    old_ms=$(cut -d' ' -f1 "$work/old" | median)
    line+=$(awk -v n="$new_ms" -v o="$old_ms" 'BEGIN { printf " other_ms=%s speedup=%.2f", o, o / n }')
  fi
  echo "$line"
done
