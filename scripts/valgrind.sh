#!/usr/bin/env bash
# Installs quorvik into build/rlib-valgrind and runs tests/valgrind/entry_points.R,
# which calls every .C entry point, in R under valgrind memcheck. Fails on any
# memcheck error (invalid reads or writes, uninitialised values, bad frees),
# on definitely lost bytes, and on a failed check in the script itself.
# R_C_BOUNDS_CHECK makes R also check the guard bytes it places around every
# array it hands to .C.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v valgrind >/dev/null || { echo "valgrind.sh: valgrind is not installed" >&2; exit 1; }
mkdir -p build
bash scripts/install.sh build/rlib-valgrind >/dev/null
log="build/valgrind-entry-points.log"
status=0
R_LIBS="$PWD/build/rlib-valgrind" R_C_BOUNDS_CHECK=yes \
  R -d "valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite" \
    --vanilla -f tests/valgrind/entry_points.R >"$log" 2>&1 || status=$?
# The script's last line shows that it ran to its end.
if [ "$status" -ne 0 ] || ! grep -q "^quorvik entry points: all calls checked" "$log"; then
  grep -E "^==[0-9]+== " "$log" | head -60 >&2 || true
  tail -20 "$log" >&2
  echo "valgrind.sh: FAILED (exit $status), full log in $log" >&2
  exit 1
fi
grep -E "ERROR SUMMARY|definitely lost" "$log" | sed 's/^==[0-9]*== /valgrind: /'
echo "valgrind: every .C entry point clean"
