#!/usr/bin/env bash
# Builds the whole project, the window included, under AddressSanitizer
# and UndefinedBehaviorSanitizer (every report fatal) and runs the whole
# test suite once with ctest.
#
#   bash tools/sanitize.sh [build-folder]     (default build-asan beside tools/)
#
# The compiler is the usual c++ (gcc) unless CXX names another. Benchmarks
# are left out. Window tests run on the offscreen Qt platform. Every
# sanitizer report, from a test or from a program a test starts, is also
# written to <build-folder>/sanitizer-reports/; the script exits non-zero
# when a test fails or any report was written. lsan.supp beside this
# script lists the leaks of Qt's own libraries that are not ours.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-asan}")"
jobs="$(nproc)"
reports="$build/sanitizer-reports"

# gcc's -Wmaybe-uninitialized misfires inside libstdc++ (std::regex) once
# the sanitizers instrument it; the normal build keeps the warning.
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
sanitize+=" -Wno-maybe-uninitialized"
configure=(-S "$root" -B "$build"
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1"
  "-DCMAKE_CXX_FLAGS=$sanitize"
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
  "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined"
  -DQUORVANE_BUILD_TESTS=ON -DQUORVANE_BUILD_BENCH=OFF -DQUORVANE_BUILD_FUZZ=OFF
  -DQUORVANE_BUILD_GUI=ON)
[ -z "${CXX:-}" ] || [ -f "$build/CMakeCache.txt" ] || configure+=("-DCMAKE_CXX_COMPILER=$CXX")

# The same options for the test listing that the build runs and for the
# tests themselves.
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

started=$SECONDS
cmake "${configure[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
built=$SECONDS
echo "tools/sanitize.sh: built in $((built - started)) s"

status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 || status=1
echo "tools/sanitize.sh: tests ran in $((SECONDS - built)) s"

shopt -s nullglob
found=("$reports"/*)
if [ "${#found[@]}" -gt 0 ]; then
  status=1
  for report in "${found[@]}"; do
    echo "==== sanitizer report: $report"
    head -60 "$report"
  done
fi
if [ "$status" -eq 0 ]; then
  echo "tools/sanitize.sh: clean"
else
  echo "tools/sanitize.sh: FAILED (see above)"
fi
exit "$status"
