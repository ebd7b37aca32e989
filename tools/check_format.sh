#!/usr/bin/env bash
# Fails, naming each file, when clang-format (with the project's
# .clang-format) would change a C++ source or header of the tree. Run by
# the test command; to mend what it names:
#
#   clang-format -i FILE...
#
# CLANG_FORMAT names another clang-format binary.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
format="${CLANG_FORMAT:-clang-format}"
cd "$root"
if ! command -v "$format" >/dev/null; then
  echo "check_format: $format not found" >&2
  exit 2
fi

# The tracked files in a clone; every source outside the build folders
# otherwise.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cc' '*.h')
else
  mapfile -t files < <(find . \( -name 'build*' -prune \) -o \
    -type f \( -name '*.cc' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi

unformatted=()
for file in "${files[@]}"; do
  [ -f "$file" ] || continue
  if ! "$format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done
if [ "${#unformatted[@]}" -gt 0 ]; then
  echo "check_format: clang-format would change ${#unformatted[@]} file(s):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "check_format: ${#files[@]} files as clang-format writes them"
