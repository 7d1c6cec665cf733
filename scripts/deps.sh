#!/usr/bin/env bash
# Installs the Debian packages the build (and, with --test, the tests) need, when missing; with
# --arm64 those of the arm64 cross build and its tests (multiarch's arm64 added to dpkg first).
set -euo pipefail

packages=(g++ cmake ninja-build pkg-config libsdl2-dev libx11-dev libpng-dev libisal-dev nlohmann-json3-dev)
# The movie tool encodes through FFmpeg's libraries.
packages+=(libavcodec-dev libavformat-dev libavutil-dev libswscale-dev)
# Deep views: the reference orbits in MPFR.
packages+=(libmpfr-dev)
# The build brings in the pyramids' viewer (OpenSeadragon) from the npm registry: Debian's npm,
# unless an npm is there already (a Node.js of its own brings one, and conflicts with Debian's).
command -v npm >/dev/null || packages+=(npm)
# The web page: Emscripten, the server's Python, and dpkg-source for the GMP and MPFR sources
# its deep part is built from (scripts/web_mpfr.sh).
web_packages=(emscripten python3 dpkg-dev)
if [[ "${1:-}" == "--web" ]]; then
  packages+=("${web_packages[@]}")  # the page's icons are drawn by the native renderer
fi
if [[ "${1:-}" == "--test" ]]; then
  # The browser test builds the page and drives Debian's Chromium.
  packages+=("${web_packages[@]}" chromium)
  packages+=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xdotool x11-utils imagemagick)
  # The install test validates the desktop entry and the metainfo.
  packages+=(desktop-file-utils appstream)
  # The cluster test starts a Slurm cluster of its own and reads the movies back with FFmpeg.
  packages+=(slurm-wlm munge ffmpeg)
fi

sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
if [[ "${1:-}" == "--arm64" ]]; then
  # The cross compiler, qemu-user for the programs and the tests, the libraries for arm64
  # (ISA-L's development package cannot be installed beside the native one: the arm64 build
  # deflates with zlib), and lintian for the package.
  packages=(g++-aarch64-linux-gnu qemu-user dpkg-dev lintian python3 nlohmann-json3-dev)
  for p in libsdl2-dev libx11-dev libpng-dev zlib1g-dev libmpfr-dev libgmp-dev libgtest-dev libbenchmark-dev \
           libavcodec-dev libavformat-dev libavutil-dev libswscale-dev; do
    packages+=("$p:arm64")
  done
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${sudo_cmd[@]}" dpkg --add-architecture arm64
    "${sudo_cmd[@]}" apt-get update -q
  fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
