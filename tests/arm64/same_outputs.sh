#!/usr/bin/env bash
# The arm64 build's outputs against the x86-64 build's, under qemu-user: a print of the view
# each scenario ends at (PGM, byte for byte: the palette entries), the PNG frames of a movie
# (decoded, pixel for pixel), and the kernel the benchmark names. Prints "ok - ..." and
# "not ok - ..." lines.
#   tests/arm64/same_outputs.sh NATIVE_BUILD ARM64_BUILD
set -uo pipefail
native=$(cd "${1:?usage: same_outputs.sh NATIVE_BUILD ARM64_BUILD}" && pwd)
arm64=$(cd "${2:?usage: same_outputs.sh NATIVE_BUILD ARM64_BUILD}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
emulator=(timeout 600 qemu-aarch64)
failures=0
check() {  # check OK WHAT
  if [[ $1 == 0 ]]; then echo "ok - $2"; else echo "not ok - $2"; failures=$((failures + 1)); fi
}

# Each scenario's last view and limit as a fractal file (a deep one drawn in high precision).
python3 - "$root/tests/scenarios" "$work" <<'PY'
import json, os, sys
scenarios, work = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(scenarios)):
    if not name.endswith('.json'):
        continue
    state = json.load(open(os.path.join(scenarios, name)))['state']
    edges = state.get('deep_view') or [repr(state[k]) for k in ('gf_x1', 'gf_y1', 'gf_x2', 'gf_y2')]
    lines = ['MANDELBROT'] + [f'{k}={v}' for k, v in zip(('x1', 'y1', 'x2', 'y2'), edges)]
    lines += ['a1=10', 'p1=2', 'a2=40', 'p2=3', 'a3=63', 'p3=5', f'lm={state["gn_pasos"]}']
    deep = 'deep' if state.get('deep_view') else 'plain'
    with open(os.path.join(work, f'{name[:-5]}.{deep}.fra'), 'w', newline='') as f:
        f.write('\r\n'.join(lines) + '\r\n')
PY
for view in "$work"/*.fra; do
  name=$(basename "$view" .fra)
  deep=()
  [[ $name == *.deep ]] && deep=(--deep)
  "$native/cardiolux-render" "$view" "${deep[@]}" --size 320x240 -o "$work/x86.png" --pgm "$work/x86.pgm" 2>/dev/null
  "${emulator[@]}" "$arm64/cardiolux-render" "$view" "${deep[@]}" --size 320x240 -o "$work/arm64.png" \
    --pgm "$work/arm64.pgm" 2>/dev/null
  cmp -s "$work/x86.pgm" "$work/arm64.pgm"
  check $? "the print of ${name%.*}'s view is the same bytes on arm64"
done

# A movie's PNG frames from the first view into a deep one, drawn in doubles and by perturbation.
start=$work/start.fra
printf 'MANDELBROT\r\nx1=-2.5\r\ny1=-1.2\r\nx2=0.7\r\ny2=1.2\r\na1=10\r\np1=2\r\na2=40\r\np2=3\r\na3=63\r\np3=5\r\nlm=256\r\n' >"$start"
end=$root/bench/views/dendrite-1e-300.fra
"$native/cardiolux-movie" "$start" "$end" -o "$work/x86/" --frames 12 --size 160x120 >/dev/null 2>&1
"${emulator[@]}" "$arm64/cardiolux-movie" "$start" "$end" -o "$work/arm64/" --frames 12 --size 160x120 >/dev/null 2>&1
same=0
for frame in "$work"/x86/frame-*.png; do
  a=$("$native/cardiolux_png_rows" "$frame" | sed 's/^[^:]*: //')
  b=$("$native/cardiolux_png_rows" "$work/arm64/$(basename "$frame")" 2>/dev/null | sed 's/^[^:]*: //')
  [[ -n $a && $a == "$b" ]] && same=$((same + 1))
done
[[ $same -eq 12 ]]
check $? "a movie's 12 PNG frames show the same pixels on arm64 ($same the same)"

line=$(CARDIOLUX_KERNEL=neon "${emulator[@]}" "$arm64/cardiolux-bench" --view -2.5,-1.2,0.7,1.2 --limit 256 \
         --mode direct --repeat 1 2>&1 | tail -n 1)
[[ $line == *kernel=neon* ]]
check $? "CARDIOLUX_KERNEL=neon cardiolux-bench names kernel=neon ($line)"
[[ $failures -eq 0 ]]
