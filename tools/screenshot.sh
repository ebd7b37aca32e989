#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture of the workbench, and
# docs/schema-pane.png, the same with the schema pane open: builds the
# window's screenshot test and runs it on the offscreen platform, which
# opens the window on the sample database, presses Run on the first tab
# and saves what the window shows.
#
#   bash tools/screenshot.sh [BUILD_FOLDER]     (default: build/)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target workbench_screenshot_test -j "$(nproc)"
mkdir -p "$root/docs"
QT_QPA_PLATFORM=offscreen QUORVANE_SCREENSHOT="$root/docs/screenshot.png" \
  QUORVANE_SCHEMA_SCREENSHOT="$root/docs/schema-pane.png" \
  "$build/tests/workbench/workbench_screenshot_test"
echo "wrote $root/docs/screenshot.png and $root/docs/schema-pane.png"
