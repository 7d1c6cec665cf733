#!/usr/bin/env bash
# Installs the build into a temporary prefix as a user would, checks that every file is there
# and valid, and starts the installed explorer in a window under Xvfb: with --dir it opens its
# window and Esc S ends it with status 0; through the desktop entry's Exec line a save lands in
# the per-user folder and a capture in the pictures folder. Every wait has a deadline, and the
# whole test gives up after a few minutes, so a hang fails with a message.
set -euo pipefail
if [[ -z "${CARDIOLUX_INSTALL_TEST_TIMED:-}" ]]; then
  CARDIOLUX_INSTALL_TEST_TIMED=1 exec timeout 170 bash "$0" "$@"
fi
build_dir=$(cd "${1:?usage: install_test.sh BUILD_DIR [--with-movie]}" && pwd)
with_movie=${2:-}
for tool in Xvfb xdotool import compare identify gzip; do
  command -v "$tool" >/dev/null || { echo "install test needs $tool"; exit 1; }
done

source "$(dirname "$0")/../support/xvfb.sh"
trap 'echo "not ok - the install test took too long"; exit 1' TERM
fail() { echo "not ok - $*"; exit 1; }

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; }
echo "ok - cmake --install into a temporary prefix"

id=org.cardiolux.Cardiolux
programs=(cardiolux cardiolux-render cardiolux-replay cardiolux-bench cardiolux-find cardiolux-slurm)
[[ $with_movie == --with-movie ]] && programs+=(cardiolux-movie)
for p in "${programs[@]}"; do
  [[ -x $prefix/bin/$p ]] || fail "no program bin/$p"
  page=$prefix/share/man/man1/$p.1.gz
  gzip -t "$page" 2>/dev/null || fail "no manual page share/man/man1/$p.1.gz"
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "the manual page of $p: $warnings"
  fi
done
echo "ok - programs and manual pages: ${programs[*]}"

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
[[ -f $desktop ]] || fail "no desktop entry"
[[ -f $metainfo ]] || fail "no metainfo"
gzip -t "$prefix/share/doc/cardiolux/changelog.gz" 2>/dev/null || fail "no changelog"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry names another icon"
exec_lines=$(sed -n 's/^Exec=//p' "$desktop" | tr '\n' ';')
exec_line=${exec_lines%%;*}
[[ $exec_lines == "cardiolux --desktop;cardiolux --desktop --deep;" ]] ||
  fail "the desktop entry and its action run '$exec_lines'"
grep -qx 'Name\[es\]=Zoom profundo' "$desktop" || fail "the desktop entry's deep action is not named in Spanish"
for size in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [[ $(identify -format '%wx%h' "$icon" 2>/dev/null) == "${size}x${size}" ]] ||
    fail "no ${size}x${size} icon"
done
echo "ok - desktop entry, metainfo, icons and changelog"

copyright=$prefix/share/doc/cardiolux/copyright
[[ -f $copyright ]] || fail "no copyright file"
head -1 "$copyright" | grep -q '^Format: .*copyright-format/1.0/' || fail "the copyright file is not in the machine-readable format"
grep -qx 'License: MIT' "$copyright" || fail "the copyright file names no MIT licence"
grep -q 'Permission is hereby granted, free of charge' "$copyright" || fail "the copyright file lacks the licence's text"
echo "ok - the copyright file, machine-readable, with the MIT licence"

viewer=$prefix/share/cardiolux/viewer
[[ -s $viewer/openseadragon.min.js && -s $viewer/LICENSE.txt && -d $viewer/images ]] ||
  fail "no viewer in share/cardiolux/viewer"
mkdir -p "$work/pyramid"
icon_view=$(cd "$(dirname "$0")/../../packaging" && pwd)/icon.fra
(cd "$work/pyramid" && "$prefix/bin/cardiolux-render" "$icon_view" --size 300x200 -o print.dzi) ||
  fail "the installed renderer made no pyramid"
cmp -s "$viewer/openseadragon.min.js" "$work/pyramid/print_files/viewer/openseadragon.min.js" ||
  fail "the pyramid's page has not the installed viewer beside it"
[[ -s $work/pyramid/print.dzi && -s $work/pyramid/print.html ]] || fail "no print.dzi or print.html"
echo "ok - the installed viewer, copied beside a pyramid the installed renderer made"

if command -v desktop-file-validate >/dev/null; then
  said=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $said"
  [[ -z $said ]] || fail "desktop-file-validate: $said"
  echo "ok - desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --pedantic --no-net "$metainfo" || fail "appstreamcli validate --pedantic"
  echo "ok - appstreamcli validate"
fi

version=$("$prefix/bin/cardiolux" --version)
[[ $version =~ ^cardiolux\ [0-9]+\.[0-9]+\.[0-9]+( \(git [0-9a-f]+(-dirty)?\))?$ ]] || fail "--version printed '$version'"
release=${version#cardiolux }
release=${release%% *}
grep -q "<release version=\"$release\"" "$metainfo" || fail "the metainfo lacks release $release"
"$prefix/bin/cardiolux" --help | grep -q '^usage: cardiolux' || fail "--help"
status=0
"$prefix/bin/cardiolux" --bogus 2>"$work/bogus.txt" || status=$?
[[ $status -eq 2 && $(wc -l <"$work/bogus.txt") -eq 1 ]] || fail "an unknown option gave status $status"
echo "ok - $version, --help, an unknown option ends with 2"

# A free display of our own, so parallel runs do not meet.
start_display 1024x768
"$prefix/bin/cardiolux-replay" --keys "" --png "$work/first.png"

window=""
# start LOG COMMAND...: starts the explorer and waits for its window and its first picture.
start() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  app_pid=$!
  window=$(find_window '^Cardiolux')
  [[ -n $window ]] || { cat "$log"; display_state; fail "no window from $*"; }
  for _ in $(seq 300); do
    timeout 10 import -window "$window" "$work/got.png" 2>/dev/null || true
    [[ $(compare -metric AE "$work/got.png" "$work/first.png" null: 2>&1) == 0 ]] && return 0
    sleep 0.1
  done
  fail "the window never showed the first picture"
}
# wait_for FILE WHAT: a file appears, or the test fails.
wait_for() {
  for _ in $(seq 300); do [[ -s $1 ]] && return 0; sleep 0.1; done
  fail "$2: no $1"
}
# leave: Esc S, and the explorer must end with status 0.
leave() {
  timeout 10 xdotool key --window "$window" Escape
  xdotool key --window "$window" S 2>/dev/null || true  # the window may go before the key is up
  for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [[ $status -eq 0 ]] || fail "Esc S ended the explorer with status $status"
}

mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
start "$work/dir.txt" "$prefix/bin/cardiolux" --dir "$work/slots"
timeout 10 xdotool search --class '^cardiolux$' | grep -qx "$window" ||
  fail "the window's class is not the desktop entry's StartupWMClass"
echo "ok - the installed explorer opens its window with --dir"
timeout 10 xdotool key --window "$window" --delay 80 F5 g 3 Return
wait_for "$work/slots/fra/3.fra" "a save with --dir"
leave
[[ -z $(ls -A "$work/elsewhere") ]] || fail "files in the working directory: $(ls -A "$work/elsewhere")"
echo "ok - a save lands in the --dir folder, and Esc S ends the explorer with status 0"

# As the menu starts it: the Exec line with a home of our own.
home=$work/home
mkdir -p "$home/config"
printf 'XDG_PICTURES_DIR="$HOME/Imágenes"\n' >"$home/config/user-dirs.dirs"
pictures=$home/Pictures
command -v xdg-user-dir >/dev/null && pictures=$home/Imágenes
# shellcheck disable=SC2086  # the Exec line is split into words as a launcher splits it
start "$work/desktop.txt" env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  PATH="$prefix/bin:$PATH" $exec_line
timeout 10 xdotool key --window "$window" --delay 80 F5 g 3 Return
wait_for "$home/data/cardiolux/fra/3.fra" "a save from the menu"
timeout 10 xdotool key --window "$window" ctrl+F5
wait_for "$pictures/cardiolux-0001.png" "a capture from the menu"
leave
[[ -z $(ls -A "$work/elsewhere") ]] || fail "files in the working directory: $(ls -A "$work/elsewhere")"
echo "ok - from the menu a save lands in \$XDG_DATA_HOME/cardiolux and a capture in the pictures folder"
