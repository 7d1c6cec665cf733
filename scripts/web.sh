#!/usr/bin/env bash
# Builds the explorer as a web page, both ways, into build-web/ (index.html at its root): with
# threads (build-web/threads/, for a page served cross-origin isolated) and with one thread
# (build-web/single/, for any static host); the page picks one. Then serves build-web/ on
# 127.0.0.1 with the two headers the threaded build needs, and prints the address. The site
# is an installable web app that works offline after one visit (manifest, service worker).
#   bash scripts/web.sh [--build] [PORT]     (--build: build only; PORT default 8000)
# CARDIOLUX_WERROR=ON in the environment turns compiler warnings into errors, as in scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_only=false
if [[ "${1:-}" == "--build" ]]; then
  build_only=true
  shift
fi
port=${1:-8000}
bash "$root/scripts/deps.sh" --web
# Emscripten's optimiser needs the acorn module Debian keeps there, whichever node runs it.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
out="$root/build-web"
# The deep part's high precision, built once into the build folder.
bash "$root/scripts/web_mpfr.sh" "$out/mpfr"
for variant in threads single; do
  threads=$([[ $variant == threads ]] && echo ON || echo OFF)
  emcmake cmake -S "$root" -B "$out/cmake-$variant" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCARDIOLUX_WEB_THREADS="$threads" -DCARDIOLUX_WEB_MPFR="$out/mpfr/$variant" \
    -DCARDIOLUX_WERROR="${CARDIOLUX_WERROR:-OFF}" >/dev/null
  cmake --build "$out/cmake-$variant" -j "$(nproc)"
  rm -rf "$out/$variant"
  mkdir -p "$out/$variant"
  # The explorer, the explorer with deep mode (loaded when it is first turned on), and the
  # renderer's timings for bench.html.
  for program in cardiolux cardiolux-deep cardiolux-bench; do
    cp "$out/cmake-$variant/$program".{js,wasm} "$out/$variant/"
    [[ -f "$out/cmake-$variant/$program.worker.js" ]] && cp "$out/cmake-$variant/$program.worker.js" "$out/$variant/"
  done
done
cp "$root/web/index.html" "$root/web/bench.html" "$root/web/manifest.webmanifest" "$out/"
# The deep views bench.html times.
mkdir -p "$out/views"
cp "$root/bench/views/"*.fra "$out/views/"
for script in "$root/web/"*.js; do
  [[ $script == */service_worker.js ]] || cp "$script" "$out/"
done
# The web app's icons, drawn by the batch renderer from the desktop icon's view as the
# desktop's are, then the favicon and the service worker with the site's file list.
native="$out/native"
cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCARDIOLUX_TESTS=OFF >/dev/null
cmake --build "$native" --target cardiolux-render -j "$(nproc)"
for size in 32 192 512; do
  "$native/cardiolux-render" "$root/packaging/icon.fra" --size "${size}x${size}" --supersample 4 \
    -o "$out/icon-$size.png" >/dev/null
done
python3 "$root/web/finish_site.py" "$out" "$root/web/service_worker.js"
echo "The page is in $out (index.html, bench.html, threads/, single/)."
$build_only && exit 0
exec python3 "$root/web/serve.py" "$out" "$port"
