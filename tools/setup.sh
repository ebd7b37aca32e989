#!/usr/bin/env bash
# Sets up Quorvane on a fresh Debian machine and then either runs the demo
# or the whole test suite:
#
#   bash tools/setup.sh demo   installs what is missing, builds the programs
#                              and starts the workbench on the sample
#                              database (without a display: runs
#                              sql/query0.sql with the command-line runner)
#   bash tools/setup.sh test   installs what is missing, checks that the
#                              sources are as clang-format writes them
#                              (tools/check_format.sh), builds everything
#                              with gcc and the engine, dataset and runner
#                              with clang, any warning failing the build,
#                              runs every test with ctest, builds and checks
#                              the Debian package (tools/package_check.sh),
#                              runs the tests again under the sanitizers
#                              (tools/sanitize.sh) and runs each fuzz target
#                              for 30 s (fuzz/run)
#
# The build goes to build/ beside this script's folder. The demo works on
# the copy of data/testdb/ in build/app/, never on the checked-in files.
set -euo pipefail

mode="${1:-}"
case "$mode" in
  demo | test) ;;
  *)
    echo "usage: bash tools/setup.sh demo|test" >&2
    exit 2
    ;;
esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
jobs="$(nproc)"

packages=(build-essential cmake git libgtest-dev libbenchmark-dev libedit-dev libsqlite3-dev pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev
  xvfb x11-utils x11-apps imagemagick fonts-dejavu-core clang libclang-rt-14-dev clang-format)
# The package check: cpack's dependency finder, the desktop entry checker, lintian.
packages+=(dpkg-dev file desktop-file-utils lintian)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=$([ "$(id -u)" = 0 ] || echo sudo)
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
fi

# The test command makes every compiler warning an error; the demo only
# reports them.
werror=OFF
[ "$mode" = test ] && werror=ON
# Line tables only (-g1): a crash or a debugger still names file and line,
# and the build takes about a third less time than with full debug
# information, which matters on a machine of two cores.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DQUORVANE_WERROR="$werror"

if [ "$mode" = demo ]; then
  cmake --build "$build" --target quorvane quorvane-workbench -j "$jobs"
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Starting the workbench on data/testdb/ (press Run to run the first tab)"
    exec "$build/app/quorvane-workbench"
  fi
  echo
  echo "No display found, so here is the first query tab run by the command-line runner:"
  echo "== quorvane sql/query0.sql on data/testdb/ =="
  exec "$build/app/quorvane" "$build/app/sql/query0.sql"
fi

# The sources as clang-format writes them, before anything is built.
bash "$root/tools/check_format.sh"
# Every warning fails the build: gcc builds everything, and clang builds the
# engine, the dataset and the runner once more (unoptimised, which is enough
# for its warnings and keeps it cheap) in a folder of its own.
cmake --build "$build" -j "$jobs"
cmake -S "$root" -B "$root/build-clang" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DQUORVANE_WERROR=ON -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF \
  -DQUORVANE_BUILD_GUI=OFF >/dev/null
cmake --build "$root/build-clang" -j "$jobs" --target quorvane_engine quorvane_dataset quorvane
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
# The Debian package, unpacked into a scratch root and run from there.
bash "$root/tools/package_check.sh" "$build"
# The whole suite once more under AddressSanitizer and UndefinedBehavior-
# Sanitizer, then each fuzz target for half a minute (fuzz/run alone runs
# each for a minute).
bash "$root/tools/sanitize.sh"
exec bash "$root/fuzz/run" -t 30
