#!/usr/bin/env bash
# Rewrites every scenario's expectations (NAME.json, NAME.png) from the explorer as it is now,
# then shows what changed. Review the pictures and the state diff before committing them.
#   tests/scenarios/update.sh [BUILD_DIR]     (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCARDIOLUX_TESTS=ON >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target cardiolux_tests

# Expectations whose script is gone go with it.
for f in "$here"/*.json "$here"/*.png; do
  [[ -e $f ]] || continue
  [[ -e ${f%.*}.keys ]] || rm -v "$f"
done
CARDIOLUX_UPDATE_SCENARIOS=1 "$build/cardiolux_tests" --gtest_filter='Scenarios/*' --gtest_brief=1

cd "$root"
git status --short -- tests/scenarios
git diff --stat -- tests/scenarios
