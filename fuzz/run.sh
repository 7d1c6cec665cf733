#!/usr/bin/env bash
# Builds the fuzzers of the slot files and the PNG reader (CMake's CARDIOLUX_FUZZ targets: clang,
# libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for the
# given seconds (default 180), starting from the regression corpus tests/corpus/.
# New inputs go to build-fuzz/corpus/; a crash leaves its input in build-fuzz/ and fails the run.
# Each fuzzer ends with a line "ok - NAME: N runs in S s, 0 crashes" (or "not ok - ...").
# Usage: fuzz/run.sh [seconds] [NAME...]   (names: leer_paleta leer_fractal png_reader)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
shift || true
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(leer_paleta leer_fractal png_reader)
out=build-fuzz
cmake -S . -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCARDIOLUX_FUZZ=ON \
  -DCARDIOLUX_TESTS=OFF -DCARDIOLUX_MOVIE=OFF -DCARDIOLUX_WERROR="${CARDIOLUX_WERROR:-OFF}" >/dev/null
cmake --build "$out" -j "$(nproc)" --target "${names[@]/%/_fuzz}"
for name in "${names[@]}"; do
  case $name in
    leer_paleta) seeds=paleta max_len=2048 ;;
    leer_fractal) seeds=fractal max_len=2048 ;;
    png_reader) seeds=png max_len=8192 ;;
    *) echo "unknown fuzzer $name"; exit 2 ;;
  esac
  corpus="$out/corpus/$seeds"
  mkdir -p "$corpus"
  log="$out/${name}.log"
  echo "== ${name}: ${seconds} s (log in $log)"
  status=0
  "$out/${name}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$out/${name}_" "$corpus" "tests/corpus/$seeds" >"$log" 2>&1 || status=$?
  grep -E '^stat::(number_of_executed_units|new_units_added)|ERROR|SUMMARY' "$log" || true
  runs=$(grep -Eo '^stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo 0)
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    echo "not ok - ${name}: a crash after $runs runs (input in $out/${name}_*)"
    exit "$status"
  fi
  echo "ok - ${name}: $runs runs in $seconds s, 0 crashes"
done
