#!/usr/bin/env bash
# Makes the README's pictures of the workbench:
#   docs/screenshot.png       the window's screenshot test on the offscreen
#                             platform: the window on the sample database,
#                             Run pressed on the first tab;
#   docs/schema-pane.png      the same with the schema pane open;
#   docs/screenshot-dark.png  the real program with --dark on a virtual X
#                             display, by the Xvfb check
#                             (tests/workbench/xvfb_window.sh), started from a
#                             copy beside the sample files in a scratch folder.
#
#   bash tools/screenshot.sh [BUILD_FOLDER]     (default: build/)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target workbench_screenshot_test quorvane-workbench -j "$(nproc)"
mkdir -p "$root/docs"
QT_QPA_PLATFORM=offscreen QUORVANE_SCREENSHOT="$root/docs/screenshot.png" \
  QUORVANE_SCHEMA_SCREENSHOT="$root/docs/schema-pane.png" \
  "$build/tests/workbench/workbench_screenshot_test"
echo "wrote $root/docs/screenshot.png and $root/docs/schema-pane.png"

home="$(mktemp -d /tmp/quorvane-XXXXXX)"
trap 'rm -rf "$home"' EXIT
cp "$build/app/quorvane-workbench" "$home/"
mkdir -p "$home/data/testdb" "$home/sql"
cp "$root"/data/testdb/*.xml "$home/data/testdb/"
cp "$root"/sql/query*.sql "$home/sql/"
XDG_STATE_HOME="$home/state" bash "$root/tests/workbench/xvfb_window.sh" \
  "$home/quorvane-workbench" "$home/screen.png" "$root/docs/screenshot-dark.png"
echo "wrote $root/docs/screenshot-dark.png"
