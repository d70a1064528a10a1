#!/usr/bin/env bash
# R CMD build and R CMD check (no manual, offline) of a clean copy of the
# package; fails when the check reports an ERROR or a WARNING.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$PWD/build/check"
rm -rf "$out"
mkdir -p "$out/quorvik"
git ls-files -co --exclude-standard | grep -v -E '^build(-|/)' | tar -cf - -T - | tar -xf - -C "$out/quorvik"
cd "$out"
R CMD build --no-manual quorvik >build.log 2>&1 || { cat build.log; exit 1; }
# The clock check needs the network, which the check does not have here.
_R_CHECK_FUTURE_FILE_TIMESTAMPS_=FALSE _R_CHECK_FORCE_SUGGESTS_=false \
  R CMD check --no-manual --as-cran quorvik_*.tar.gz >check.log 2>&1 || true
grep -E "^(\* checking .*(WARNING|ERROR|NOTE)|Status:)" check.log || true
if ! grep -q "^Status: " check.log || grep -q -E "^Status: .*(ERROR|WARNING)" check.log; then
  cat quorvik.Rcheck/00check.log 2>/dev/null || cat check.log
  exit 1
fi
