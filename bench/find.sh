#!/usr/bin/env bash
# The feature finder's time: minibrots of period P by the antenna's tip (their nucleus near
# -2 + 3.7 4^(1 - P), their size about 16^-P), each found from a view 4^(1 - P) wide around that
# guess, by its period alone (--minibrot) and with it given (--period P), medians of ROUNDS.
# Usage: bench/find.sh [BUILD_DIR] [ROUNDS] [PERIOD...]
set -euo pipefail
export LC_ALL=C  # the seconds of EPOCHREALTIME with a decimal point
build_dir=$(cd "${1:-build}" && pwd)
rounds=${2:-5}
shift $(($# > 2 ? 2 : $#))
periods=("$@")
[[ ${#periods[@]} -gt 0 ]] || periods=(100 250 500 1000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for period in "${periods[@]}"; do
  # The view's edges in decimal, every digit its width needs (Python's decimal module).
  python3 - "$period" >"$work/view.fra" <<'PY'
import sys
from decimal import Decimal, getcontext
p = int(sys.argv[1])
getcontext().prec = int(p * 0.61) + 60
w = Decimal(4) ** (1 - p)
c = Decimal(-2) + Decimal("3.7") * w
e = lambda v: format(v, "e")
sys.stdout.write("MANDELBROT\r\nx1=%s\r\ny1=%s\r\nx2=%s\r\ny2=%s\r\n" % (e(c - w / 2), e(-w * 3 / 8), e(c + w / 2), e(w * 3 / 8)))
sys.stdout.write("a1=10\r\np1=2\r\na2=40\r\np2=3\r\na3=63\r\np3=5\r\nlm=256\r\n")
PY
  for mode in "--minibrot" "--minibrot --period $period"; do
    : >"$work/ms"
    for _ in $(seq "$rounds"); do
      start=$EPOCHREALTIME
      # shellcheck disable=SC2086  # the mode's words
      "$build_dir/cardiolux-find" "$work/view.fra" $mode --most-period "$((period + 10))" -o "$work/out.fra" >"$work/said"
      end=$EPOCHREALTIME
      awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }' >>"$work/ms"
    done
    echo "period=$period mode='$mode' ms=$(median <"$work/ms") found_$(sed -n 's/^period /period=/p' "$work/said") $(sed -n 's/^size /size=/p' "$work/said")"
  done
done
