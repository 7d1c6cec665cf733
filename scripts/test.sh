#!/usr/bin/env bash
# Builds everything and runs every test: the plain build (with the real-window test)
# and a build under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCARDIOLUX_TESTS=ON >/dev/null
cmake --build build -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCARDIOLUX_TESTS=ON -DCARDIOLUX_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$jobs" --target cardiolux_tests cardiolux-replay

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
(cd build-sanitize && ctest --output-on-failure -j "$jobs" -LE window)
echo "== tests"
(cd build && ctest --output-on-failure -j "$jobs")
