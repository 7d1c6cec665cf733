#!/usr/bin/env bash
# Builds the slot-file fuzzers with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for the given seconds (default 180), starting from the regression corpus.
# New inputs go to build-fuzz/corpus/; a crash leaves its input in build-fuzz/ and fails the run.
# Usage: fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
out=build-fuzz
mkdir -p "$out"
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -ffp-contract=off -Isrc -Isrc/slots -Isrc/graficos -Ifuzz)
sources=(src/slots/contenido_slot.cpp src/exstr.cpp src/texto_dos.cpp)
for lector in paleta fractal; do
  clang++ "${flags[@]}" "fuzz/leer_${lector}_fuzz.cpp" "${sources[@]}" -o "$out/leer_${lector}_fuzz"
done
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
