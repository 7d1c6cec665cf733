#!/usr/bin/env bash
# Measures the CPU the explorer uses while it waits for a key in a window under Xvfb.
# Usage: bench/idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build_dir=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
trap 'kill $app_pid $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
cd "$work"
"$build_dir/cardiolux" >/dev/null 2>&1 &
app_pid=$!
sleep 3  # the first picture is drawn; from here on the program waits for a key
ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "idle_cpu_percent=%.3f over %d s (%d ticks of 1/%d s)\n", 100 * t / hz / s, s, t, hz }'
