#!/usr/bin/env bash
# The arm64 Debian package, built as the README builds the x86-64 one (Debian's hardening flags,
# for arm64), by CPack from the cross build into BUILD_DIR, and checked by lintian: no error and
# no warning. Prints "ok - ..." and "not ok - ..." lines.
#   tests/arm64/package.sh BUILD_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=${1:?usage: package.sh BUILD_DIR}
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH=arm64 dpkg-buildflags --get "$1"; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$root" -B "$dir" -G Ninja -DCARDIOLUX_TESTS=OFF -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
         -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" &&
       cmake --build "$dir" -j "$(nproc)" && (cd "$dir" && rm -f ./*.deb && cpack -G DEB); } >"$log" 2>&1; then
  tail -20 "$log"
  echo "not ok - the arm64 package is built"
  exit 1
fi
package=$(ls "$dir"/cardiolux_*_arm64.deb 2>/dev/null | head -n 1)
if [[ -z $package ]]; then
  echo "not ok - the arm64 package is built (no cardiolux_*_arm64.deb)"
  exit 1
fi
echo "ok - $(basename "$package") is built"
dpkg-deb -f "$package" Architecture | grep -qx arm64 && echo "ok - its architecture is arm64" ||
  echo "not ok - its architecture is $(dpkg-deb -f "$package" Architecture)"
tags=$(lintian "$package" 2>&1 | grep -E '^(E|W): ' || true)
if [[ -z $tags ]]; then
  echo "ok - lintian finds no error and no warning"
else
  printf '%s\n' "$tags"
  echo "not ok - lintian finds errors or warnings"
fi
