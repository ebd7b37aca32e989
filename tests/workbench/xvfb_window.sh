#!/usr/bin/env bash
# Starts the real workbench program on a virtual X display, waits for its
# window "Form1" to be mapped, takes a screenshot of the display into the
# given file and checks that the picture is not blank (a window that
# failed to draw leaves the display one flat colour). With a third file,
# starts it once more with --dark and takes a picture of the window alone
# in its dark palette there (tools/screenshot.sh puts it into docs/).
#
#   bash xvfb_window.sh PROGRAM OUTPUT.png [DARK_OUTPUT.png]
#
# Exits 77 (skipped) when Xvfb, xwininfo, xwd or convert is missing.
set -euo pipefail

program="$1"
output="$2"
dark_output="${3:-}"

for tool in Xvfb xwininfo xwd convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
stop_program() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  app_pid=""
}
cleanup() {
  stop_program
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; cat "$log"; }
  done
  exit 1
}

# Xvfb picks a free display number itself and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start"
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb gave no display number"
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

# Starts the program with the given arguments and waits until its window
# is mapped; `window_id` is then the window's X id.
window_id=""
start_program() {
  QT_QPA_PLATFORM=xcb "$program" "$@" >"$work/program.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 300); do
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before its window showed"
    if xwininfo -name Form1 >"$work/window" 2>/dev/null &&
      grep -q "Map State: IsViewable" "$work/window"; then
      window_id="$(sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p' "$work/window")"
      return 0
    fi
    sleep 0.1
  done
  fail "no window Form1 appeared within 30 seconds"
}

# The window is mapped; give it a moment to paint, then look until the
# picture shows more than a handful of colours. `what` is the xwd option
# that names the part of the display to take.
take_picture() {
  local target="$1"
  shift
  colours=0
  for _ in $(seq 50); do
    sleep 0.2
    xwd -silent "$@" >"$work/screen.xwd" || fail "xwd could not read the display"
    convert "xwd:$work/screen.xwd" "$target" || fail "convert could not write $target"
    colours="$(convert "$target" -format '%k' info:)"
    [ "$colours" -ge 16 ] && break
  done
  [ "$colours" -ge 16 ] || fail "the screenshot $target is blank ($colours colours)"
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended while its window showed"
}

start_program
take_picture "$output" -root
echo "window Form1 shown on $DISPLAY; screenshot $output with $colours colours"

if [ -n "$dark_output" ]; then
  stop_program
  start_program --dark
  take_picture "$dark_output" -id "$window_id"
  # Dark: most of the window's pixels are darker than mid-grey.
  mean="$(convert "$dark_output" -colorspace Gray -format '%[fx:mean]' info:)"
  awk -v m="$mean" 'BEGIN { exit !(m < 0.5) }' ||
    fail "the --dark window is not dark (mean brightness $mean)"
  echo "window Form1 with --dark; screenshot $dark_output with $colours colours"
fi
