#!/usr/bin/env bash
# Builds the explorer and starts it in a window, in the folder this was called from: its slots
# (pal/, fra/) and captures land there. The build has a folder of its own, build-run/, so that
# the test command's build/ is never reconfigured by it.
set -euo pipefail
here=$(pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build-run" -G Ninja -DCARDIOLUX_TESTS=OFF >/dev/null
cmake --build "$root/build-run" --target cardiolux
cd "$here"
exec "$root/build-run/cardiolux" "$@"
