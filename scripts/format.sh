#!/usr/bin/env bash
# Checks that every C++ source and header of the checkout follows
# .clang-format (clang-format 14) and fails, listing the files and the number
# of lines that differ, where one does not. With --fix it rewrites them in
# place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$clang_format" ] || { echo "format.sh: clang-format is not installed" >&2; exit 1; }

mapfile -t files < <(git ls-files -co --exclude-standard '*.cpp' '*.h' | grep -v -E '^build(-|/)')
if [ "${1:-}" = "--fix" ]; then
  for f in "${files[@]}"; do
    "$clang_format" -i --style=file "$f"
  done
  exit 0
fi
status=0
for f in "${files[@]}"; do
  changed=$("$clang_format" --style=file "$f" | diff "$f" - | grep -c '^<' || true)
  [ "$changed" -eq 0 ] && continue
  echo "format.sh: $f: $changed lines differ from .clang-format" >&2
  status=1
done
[ "$status" -eq 0 ] && echo "format.sh: every C++ file follows .clang-format"
exit "$status"
