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

# start_display WIDTHxHEIGHT: Xvfb at that size, DISPLAY exported once it is up.
start_display() {
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 200); do [[ -s "$work/display" ]] && break; sleep 0.05; done
  [[ -s "$work/display" ]] || { echo "not ok - Xvfb did not start"; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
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
