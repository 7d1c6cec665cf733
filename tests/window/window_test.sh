#!/usr/bin/env bash
# The explorer in a real window under Xvfb, driven with xdotool: after each step the window's
# pixels must equal the replay driver's picture for the same keys, and S at the exit
# question must end the program with status 0. Every wait has a deadline, and the whole test
# gives up after a few minutes, so a hang fails with a message instead of holding up a run.
set -euo pipefail
if [[ -z "${CARDIOLUX_WINDOW_TEST_TIMED:-}" ]]; then
  CARDIOLUX_WINDOW_TEST_TIMED=1 exec timeout 240 bash "$0" "$@"
fi
build_dir=$(cd "${1:?usage: window_test.sh BUILD_DIR}" && pwd)
for tool in Xvfb xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "window test needs $tool"; exit 1; }
done

source "$(dirname "$0")/../support/xvfb.sh"
trap 'echo "not ok - the window test took too long"; exit 1' TERM
start_display 1024x768

cd "$work"
"$build_dir/cardiolux" >"$work/out.txt" 2>&1 &
app_pid=$!
window=$(find_window '^Cardiolux')
[[ -n "$window" ]] || { display_state; echo "no window"; exit 1; }
# The first seconds' title names the legend key (the window may show its bare name first).
title=""
for _ in $(seq 30); do
  title=$(timeout 10 xdotool getwindowname "$window" 2>/dev/null) || true
  [[ $title == "Cardiolux - F11: "* ]] && break
  sleep 0.1
done
[[ $title == "Cardiolux - F11: "* ]] ||
  { echo "not ok - the title at start does not name the legend key: $title"; exit 1; }
echo "ok - the title at start names the legend key"

keys_so_far=""
step() {  # step NAME "xdotool keys" "replay tokens"
  local name=$1 xkeys=$2 tokens=$3
  [[ -n "$xkeys" ]] && timeout 10 xdotool key --window "$window" --delay 80 $xkeys
  expect_picture "$name" "$tokens"
}

# mouse X Y BUTTON [CLICKS]: clicks at window point X,Y (1 left, 3 right, 4 and 5 the wheel).
mouse() {
  timeout 10 xdotool mousemove --window "$window" "$1" "$2"
  timeout 10 xdotool click --window "$window" --repeat "${4:-1}" --delay 60 "$3"
}

# size_window WxH: resizes the window and waits until it has that size.
size_window() {
  timeout 10 xdotool windowsize "$window" "${1%x*}" "${1#*x}"
  for _ in $(seq 100); do
    [[ $(timeout 10 xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}') == "$1" ]] && return 0
    sleep 0.1
  done
  echo "not ok - the window does not take the size $1"
  exit 1
}

expect_picture() {  # expect_picture NAME "replay tokens": the window shows the replay's picture
  local name=$1 tokens=$2
  keys_so_far="$keys_so_far $tokens"
  timeout 60 "$build_dir/cardiolux-replay" --keys "$keys_so_far" --png "$work/want-$name.png"
  for _ in $(seq 100); do
    timeout 10 import -window "$window" "$work/got-$name.png" 2>/dev/null || true
    if [[ -f "$work/got-$name.png" ]] &&
       [[ $(compare -metric AE "$work/got-$name.png" "$work/want-$name.png" null: 2>&1) == 0 ]]; then
      echo "ok - $name"
      return 0
    fi
    sleep 0.1
  done
  echo "not ok - $name: the window differs from the replay's picture"
  compare -metric AE "$work/got-$name.png" "$work/want-$name.png" null: 2>&1 || true
  exit 1
}

step first-picture "" ""
step swapped-scheme "F2" "F2"
# F11 shows the legend over the picture and F11 hides it, the explorer's state untouched.
timeout 10 xdotool key --window "$window" F11
legend=""
for _ in $(seq 100); do
  timeout 10 import -window "$window" "$work/legend.png" 2>/dev/null || true
  if [[ -f "$work/legend.png" && $(compare -metric AE "$work/legend.png" "$work/want-swapped-scheme.png" null: 2>&1) -gt 20000 ]]; then
    legend=shown
    break
  fi
  sleep 0.1
done
[[ $legend == shown ]] || { echo "not ok - F11 shows no legend"; exit 1; }
echo "ok - F11 shows the legend"
step legend-hidden "F11" ""
step about-box "F12" "F12"
step about-closed "x" "x"
step zoom-grid "z Right" "Z Right"
step finer-grid "Prior Prior" "PgUp PgUp"
step coarser-grid "Next" "PgDn"
# Modified keys give the console's own codes, which the command loop ignores: no zoom out,
# no scheme, no move, and no letter typed alongside.
step modified-keys "alt+x shift+F2 ctrl+Right alt+z" "Alt+X Shift+F2 Ctrl+Right Alt+Z"
step zoom-in "Return" "Enter"
step ctrl-m-is-enter "z ctrl+m" "Z Enter"

# Ctrl+F5 saves the screen as Print Screen does, without the program seeing a key.
timeout 10 xdotool key --window "$window" ctrl+F5
for _ in $(seq 100); do [[ -s "$work/cardiolux-0001.png" ]] && break; sleep 0.1; done
[[ $(compare -metric AE "$work/cardiolux-0001.png" "$work/want-ctrl-m-is-enter.png" null: 2>&1) == 0 ]] ||
  { echo "not ok - Ctrl+F5 wrote no capture of the screen"; exit 1; }
echo "ok - Ctrl+F5 captures the screen"

# The title in UTF-8 for today's desktops and in Latin-1 as the legacy name: a capture with no
# name left says "ningún", whose ú is 0xc3 0xba in one and 0xfa in the other. SDL names the
# window first and the legacy name is set after it, so the names are read until both are there.
touch "$work"/cardiolux-{0002..9999}.png
timeout 10 xdotool key --window "$window" ctrl+F5
both_names() {
  [[ $names == *'WM_NAME(STRING) = '*'0x6e, 0x67, 0xfa, 0x6e, 0x20'* &&
     $names == *'_NET_WM_NAME(UTF8_STRING) = '*'0x6e, 0x67, 0xc3, 0xba, 0x6e, 0x20'* ]]
}
for _ in $(seq 100); do
  names=$(xprop -id "$window" -f WM_NAME 8x -f _NET_WM_NAME 8x WM_NAME _NET_WM_NAME 2>/dev/null)
  both_names && break
  sleep 0.1
done
both_names || { echo "not ok - the window's names after a failed capture: $names"; exit 1; }
rm -f "$work"/cardiolux-{0002..9999}.png
echo "ok - the title in UTF-8 and, as the legacy name, in Latin-1"

# The mouse gives the keys of the replay's pointer tokens; a double click is a click, then the
# second click of the pair. The window is 640x480, so its points are the picture's pixels.
mouse 320 240 1; expect_picture click-shows-grid "Click:320,240"
mouse 100 400 1; expect_picture click-moves-target "Click:100,400"
mouse 600 50 1 2; expect_picture double-click-zooms "Click:600,50 DoubleClick:600,50"
mouse 200 300 4; expect_picture wheel-up-zooms "WheelUp:200,300"
mouse 320 240 5; expect_picture wheel-down-zooms-out "WheelDown:320,240"
mouse 20 20 3; expect_picture right-click-zooms-out "RightClick:20,20"
# At 1000x600 the picture is 800x600 between bars of 100: clicks on the bars do nothing, one at
# the window's centre is one at the picture's. At 0,0 the whole window is on the screen.
timeout 10 xdotool windowmove "$window" 0 0
size_window 1000x600
mouse 50 300 1
mouse 950 300 1 2
mouse 500 300 1
size_window 640x480
expect_picture clicks-through-the-bars "Click:320,240"
# In a box the mouse does nothing; the keys still work.
timeout 10 xdotool key --window "$window" c
mouse 320 240 1 2
mouse 320 240 3
step box-ignores-the-mouse "Escape" "C Esc"

# A box on black, then its one-pixel outline at sizes between whole multiples: every side
# and every point carries the same ink, and a window made too small comes back to 640x480.
mkdir -p "$work/fra"
printf 'MANDELBROT\r\nx1=-0.2\r\ny1=-0.1\r\nx2=0.05\r\ny2=0.1\r\na1=1\r\np1=2\r\na2=3\r\np2=4\r\na3=5\r\np3=0\r\nlm=64\r\n' \
  >"$work/fra/9.fra"
step inside-the-set "f 9" "F 9"
step exit-question "Escape" "Esc"
timeout 10 xdotool windowmove "$window" 0 0
for size in 960x720 1000x750 1024x768; do
  timeout 10 xdotool windowsize "$window" "${size%x*}" "${size#*x}"
  verdict=""
  for _ in $(seq 100); do
    timeout 10 import -window "$window" "PNG24:$work/scaled.png" 2>/dev/null || true
    if [[ $(identify -format '%wx%h' "$work/scaled.png" 2>/dev/null) == "$size" ]]; then
      verdict=$("$build_dir/cardiolux_line_ink" "$work/scaled.png" "$work/want-exit-question.png" 215 225 430 255) && break
    fi
    sleep 0.1
  done
  [[ $verdict == even* ]] || { echo "not ok - lines at $size: $verdict"; exit 1; }
  echo "ok - even lines at $size ($verdict)"
done
timeout 10 xdotool windowsize "$window" 320 240
for _ in $(seq 100); do
  geometry=$(timeout 10 xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
  [[ $geometry == 640x480 ]] && break
  sleep 0.1
done
[[ $geometry == 640x480 ]] || { echo "not ok - a window made 320x240 stays $geometry"; exit 1; }
echo "ok - the window never gets smaller than 640x480"

xdotool key --window "$window" S 2>/dev/null || true  # the window may be gone before the key is released
status=0
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$app_pid" || status=$?
app_pid=""
[[ $status -eq 0 ]] || { echo "not ok - exit status $status"; exit 1; }
echo "ok - S at the exit question ends the program with status 0"
