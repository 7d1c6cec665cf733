#!/usr/bin/env bash
# GMP and MPFR for the page's deep part, built with Emscripten from Debian's own source packages
# (apt-get source checks them against the signed archive as apt checks every package), once,
# into the build folder: OUT/src/ the sources, OUT/threads/ and OUT/single/ the prefixes (include/,
# lib/) for the two variants of the page. A prefix is built again only when the sources change.
#   bash scripts/web_mpfr.sh OUT
set -euo pipefail
out=$(mkdir -p "$1" && cd "$1" && pwd)
# Emscripten's optimiser needs the acorn module Debian keeps there, whichever node runs it.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)

# The source packages come from the archives the machine installs from: where apt has no
# deb-src entry, one beside each of its deb entries.
if ! apt-get source --print-uris gmp >/dev/null 2>&1; then
  echo "Adding deb-src entries beside apt's deb entries"
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -e $f && $(basename "$f") != cardiolux-src-* ]] || continue
    grep -q '^Types:.*\bdeb\b' "$f" || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" | "${sudo_cmd[@]}" tee "/etc/apt/sources.list.d/cardiolux-src-$(basename "$f")" >/dev/null
  done
  if [[ -f /etc/apt/sources.list ]] && grep -q '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/cardiolux-src.list >/dev/null
  fi
  "${sudo_cmd[@]}" apt-get update -q
fi

mkdir -p "$out/src"
cd "$out/src"
for package in gmp mpfr4; do
  # The version apt offers now (asked from an empty folder: apt names only files not there yet);
  # fetched and unpacked when it is not here yet.
  dsc=$(cd "$out" && mkdir -p ask && cd ask && apt-get source --print-uris "$package" |
          sed -n "s/^'[^']*' \(${package}_[^ ]*\.dsc\) .*/\1/p")
  [[ -n $dsc ]] || { echo "apt-get has no source package $package" >&2; exit 1; }
  [[ -f $dsc ]] || apt-get source -q "$package" >/dev/null
done
gmp_dir=$(ls -d gmp-*/ | head -1)
mpfr_dir=$(ls -d mpfr4-*/ | head -1)
gmp_dir=$out/src/${gmp_dir%/}
mpfr_dir=$out/src/${mpfr_dir%/}
# Debian's GMP leaves its manual out (its rules regenerate the build files); an empty one keeps
# the configure script's list of makefiles whole.
mkdir -p "$gmp_dir/doc"
[[ -f $gmp_dir/doc/Makefile.in ]] || printf 'all:\n.DEFAULT:\n\t@:\n' >"$gmp_dir/doc/Makefile.in"

# build NAME SOURCE_DIR BUILD_DIR PREFIX FLAGS [configure options...]: a static library of
# plain C (WebAssembly has no assembly of GMP's) into PREFIX.
build() {
  local name=$1 source=$2 dir=$3 prefix=$4 flags=$5
  shift 5
  mkdir -p "$dir"
  (cd "$dir" &&
     emconfigure "$source/configure" --host=none --disable-shared --enable-static --prefix="$prefix" \
       CFLAGS="$flags" "$@" >configure.log 2>&1 &&
     emmake make -j "$(nproc)" >make.log 2>&1 && emmake make install >install.log 2>&1) ||
    { echo "$name's build failed: $dir/*.log" >&2; exit 1; }
}

sources="$(basename "$gmp_dir") $(basename "$mpfr_dir")"
for variant in threads single; do
  prefix=$out/$variant
  [[ -f $prefix/built && $(cat "$prefix/built") == "$sources" ]] && continue
  echo "== GMP and MPFR for the page ($variant)"
  flags="-O2"
  [[ $variant == threads ]] && flags="-O2 -pthread"
  rm -rf "$prefix" "$out/build-$variant"
  build GMP "$gmp_dir" "$out/build-$variant/gmp" "$prefix" "$flags" --disable-assembly
  build MPFR "$mpfr_dir" "$out/build-$variant/mpfr" "$prefix" "$flags" --with-gmp="$prefix"
  echo "$sources" >"$prefix/built"
done
