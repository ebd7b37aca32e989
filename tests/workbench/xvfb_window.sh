#!/usr/bin/env bash
# Starts the real workbench program on a virtual X display, waits for its
# window "Form1" to be mapped, takes a screenshot of the display into the
# given file and checks that the picture is not blank (a window that
# failed to draw leaves the display one flat colour).
#
#   bash xvfb_window.sh PROGRAM OUTPUT.png
#
# Exits 77 (skipped) when Xvfb, xwininfo, xwd or convert is missing.
set -euo pipefail

program="$1"
output="$2"

for tool in Xvfb xwininfo xwd convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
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

QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app_pid=$!

mapped=""
for _ in $(seq 300); do
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended before its window showed"
  if xwininfo -name Form1 2>/dev/null | grep -q "Map State: IsViewable"; then
    mapped=yes
    break
  fi
  sleep 0.1
done
[ -n "$mapped" ] || fail "no window Form1 appeared within 30 seconds"

# The window is mapped; give it a moment to paint, then look until the
# picture shows more than a handful of colours.
colours=0
for _ in $(seq 50); do
  sleep 0.2
  xwd -root -silent >"$work/screen.xwd" || fail "xwd could not read the display"
  convert "xwd:$work/screen.xwd" "$output" || fail "convert could not write $output"
  colours="$(convert "$output" -format '%k' info:)"
  [ "$colours" -ge 16 ] && break
done
[ "$colours" -ge 16 ] || fail "the screenshot is blank ($colours colours)"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended while its window showed"

echo "window Form1 shown on $DISPLAY; screenshot $output with $colours colours"
