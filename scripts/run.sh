#!/usr/bin/env bash
# Builds the explorer and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCARDIOLUX_TESTS=OFF >/dev/null
cmake --build build --target cardiolux
exec build/cardiolux
