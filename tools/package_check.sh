#!/usr/bin/env bash
# Builds the Debian package from a configured and built build folder and
# proves that it works without installing it into the machine:
#
#   bash tools/package_check.sh [BUILD_FOLDER]     (default: build/)
#
# - cpack -G DEB makes the package; its dependencies come from the
#   libraries the programs link, its version is the project's;
# - lintian finds no error and no warning in it (info tags are allowed);
# - dpkg -x unpacks it into a scratch root;
# - the unpacked runner, with a scratch HOME, seeds the per-user folder on
#   its first start and prints the four records of the sample query;
# - both programs' --version print the package's version;
# - the unpacked workbench starts on the offscreen platform and ends by
#   itself (--quit-after) with status 0;
# - desktop-file-validate accepts the desktop entry.
#
# Exits non-zero, saying what failed, when anything is wrong.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "package check FAILED: $*" >&2
  exit 1
}
step() { echo "== $*"; }

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps desktop-file-validate lintian; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

step "cpack -G DEB"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack could not make the package"; }
shopt -s nullglob
debs=("$scratch"/out/quorvane_*.deb)
[ "${#debs[@]}" = 1 ] || fail "expected one quorvane_*.deb, found ${#debs[@]}"
deb="${debs[0]}"
echo "$(basename "$deb")"

version="$(dpkg-deb -f "$deb" Version)"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for lib in libc6 libstdc++6 libqt6widgets6 libsqlite3-0; do
  [[ "$depends" == *"$lib "* ]] || fail "Depends does not name $lib: $depends"
done

step "lintian"
status=0
lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
grep -v "running with root privileges" "$scratch/lintian.log" || true
[ "$status" = 0 ] || fail "lintian reports errors or warnings"

step "dpkg -x into a scratch root"
dpkg -x "$deb" "$scratch/root"
bin="$scratch/root/usr/bin"
share="$scratch/root/usr/share"
for file in "$bin/quorvane" "$bin/quorvane-workbench" \
  "$share/applications/quorvane-workbench.desktop" \
  "$share/icons/hicolor/scalable/apps/quorvane.svg" \
  "$share/icons/hicolor/16x16/apps/quorvane.svg" "$share/icons/hicolor/24x24/apps/quorvane.svg" \
  "$share/icons/hicolor/32x32/apps/quorvane.svg" \
  "$share/man/man1/quorvane.1.gz" "$share/man/man1/quorvane-workbench.1.gz" \
  "$share/doc/quorvane/copyright" "$share/doc/quorvane/README.md" \
  "$share/quorvane/samples/data/testdb/people.xml" "$share/quorvane/samples/sql/query0.sql"; do
  [ -f "$file" ] || fail "the package holds no ${file#"$scratch/root"}"
done
gzip -t "$share/man/man1/quorvane.1.gz" "$share/man/man1/quorvane-workbench.1.gz" ||
  fail "a man page is not a whole gzip file"

step "desktop-file-validate"
desktop-file-validate "$share/applications/quorvane-workbench.desktop" ||
  fail "the desktop entry does not validate"

# The programs run as a user would run them: a home of their own, no
# XDG_DATA_HOME, and a current folder that holds nothing of theirs.
home="$scratch/home"
user_folder="$home/.local/share/quorvane"
mkdir -p "$home" "$scratch/cwd"
run() { (cd "$scratch/cwd" && env -u XDG_DATA_HOME HOME="$home" "$@"); }

step "first start of the runner seeds $user_folder"
expected="name,city,age
Ann,Oslo,42
Cy,Porto,30
Dana,Oslo,25
Farah,Porto,36"
status=0
got="$(run "$bin/quorvane" --format csv \
  -e "SELECT name, city, age FROM people WHERE age > 20 ORDER BY name" 2>"$scratch/runner.err")" ||
  status=$?
[ "$status" = 0 ] || { cat "$scratch/runner.err" >&2; fail "the sample query ended with status $status"; }
[ "$got" = "$expected" ] || fail "the sample query printed:
$got"
for unit in data sql; do
  diff -r "$share/quorvane/samples/$unit" "$user_folder/$unit" >/dev/null ||
    fail "the seeded $unit/ differs from the installed samples"
done
[ -f "$user_folder/quorvane.log" ] || fail "no quorvane.log in $user_folder"
[ ! -e "$bin/quorvane.log" ] || fail "the runner wrote its log beside the executable"
echo "$got"

step "the installed runner reads in full SQL"
got="$(run "$bin/quorvane" --full --format csv \
  -e "SELECT city, COUNT(*) FROM people WHERE age > 20 GROUP BY city ORDER BY city" 2>&1)" ||
  fail "the full-SQL read failed: $got"
[ "$got" = "city,COUNT(*)
Oslo,2
Porto,2" ] || fail "the full-SQL read printed:
$got"

step "--version of both programs"
for program in quorvane quorvane-workbench; do
  reported="$(run "$bin/$program" --version)"
  [ "$reported" = "$program ${version%-*}" ] ||
    fail "$program --version says '$reported', the package is $version"
done

step "the workbench starts on the offscreen platform and quits"
rm "$user_folder/quorvane.log"
status=0
run env QT_QPA_PLATFORM=offscreen timeout 60 "$bin/quorvane-workbench" --quit-after 1 \
  >"$scratch/workbench.log" 2>&1 || status=$?
if [ "$status" != 0 ]; then
  cat "$scratch/workbench.log" >&2
  fail "the workbench ended with status $status"
fi
[ -f "$user_folder/quorvane.log" ] || fail "the workbench made no quorvane.log in $user_folder"

echo "package check passed: $(basename "$deb")"
