#!/usr/bin/env bash
# Builds the slot-file fuzzers (CMake's CARDIOLUX_FUZZ targets: clang, libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for the given
# seconds (default 180), starting from the regression corpus tests/corpus/.
# New inputs go to build-fuzz/corpus/; a crash leaves its input in build-fuzz/ and fails the run.
# Usage: fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
out=build-fuzz
cmake -S . -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCARDIOLUX_FUZZ=ON \
  -DCARDIOLUX_TESTS=OFF -DCARDIOLUX_MOVIE=OFF -DCARDIOLUX_WERROR="${CARDIOLUX_WERROR:-OFF}" >/dev/null
cmake --build "$out" -j "$(nproc)" --target leer_paleta_fuzz leer_fractal_fuzz
for lector in paleta fractal; do
  corpus="$out/corpus/$lector"
  mkdir -p "$corpus"
  log="$out/leer_${lector}.log"
  echo "== leer_${lector}: ${seconds} s (log in $log)"
  status=0
  "$out/leer_${lector}_fuzz" -max_total_time="$seconds" -max_len=2048 -print_final_stats=1 \
    -artifact_prefix="$out/leer_${lector}_" "$corpus" "tests/corpus/$lector" >"$log" 2>&1 || status=$?
  grep -E '^stat::(number_of_executed_units|new_units_added)|ERROR|SUMMARY' "$log" || true
  if [ "$status" -ne 0 ]; then tail -n 40 "$log"; exit "$status"; fi
done
