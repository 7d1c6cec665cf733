# Sourced by the tests that run the explorer in a window: a work folder, a display of our own
# under Xvfb (so that parallel runs do not meet), and the clean-up of both and of the program
# whose process id the test keeps in app_pid. A test may call its own `fail`; this one only
# says what went wrong.
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# start_display WIDTHxHEIGHT: Xvfb at that size, DISPLAY exported once a client is served (the
# number it writes says that it listens; under load a program started at once was seen to find
# no display).
start_display() {
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 200); do [[ -s "$work/display" ]] && break; sleep 0.05; done
  [[ -s "$work/display" ]] || { cat "$work/xvfb.log"; echo "not ok - Xvfb did not start"; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
  for _ in $(seq 200); do timeout 10 xdotool getdisplaygeometry >/dev/null 2>&1 && return 0; sleep 0.05; done
  cat "$work/xvfb.log"
  echo "not ok - Xvfb on $DISPLAY serves no client"
  exit 1
}

# display_state: what a test that found no display prints beside the program's own words.
display_state() {
  echo "# DISPLAY=$DISPLAY; Xvfb $(kill -0 "$xvfb_pid" 2>/dev/null && echo running || echo gone);" \
    "xdotool: $(timeout 10 xdotool getdisplaygeometry 2>&1)"
  cat "$work/xvfb.log"
}

# find_window NAME_PATTERN: prints the first window whose name matches, looking again until a
# deadline. A search may fail with an X error when a window goes away while it looks (a program
# that just ended), so one failed search is no verdict.
find_window() {
  local found=""
  for _ in $(seq 300); do
    found=$(timeout 10 xdotool search --name "$1" 2>/dev/null | head -1) || true
    [[ -n $found ]] && break
    sleep 0.1
  done
  echo "$found"
}
