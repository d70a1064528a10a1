#!/usr/bin/env bash
# R CMD build and R CMD check --as-cran (no manual, offline) of a clean copy
# of the package; fails when the check reports an ERROR or a WARNING, or a
# NOTE that is not on the allow-list below. The testthat suite is left out
# (--no-tests): scripts/test.sh runs it once, against the installed package.
set -euo pipefail
cd "$(dirname "$0")/.."

# NOTEs the check may give, one extended regular expression each, matched
# against the check's "* checking ... NOTE" line. Every entry needs a comment
# saying why the NOTE cannot be avoided. None can at present: the check of
# future file timestamps would ask a time server for the clock, which it
# cannot reach offline, so the files are compared with the local clock alone
# (_R_CHECK_SYSTEM_CLOCK_ below).
allowed_notes=()

out="$PWD/build/check"
rm -rf "$out"
mkdir -p "$out/quorvik"
git ls-files -co --exclude-standard | grep -v -E '^build(-|/)' | tar -cf - -T - | tar -xf - -C "$out/quorvik"
cd "$out"
R CMD build --no-manual quorvik >build.log 2>&1 || { cat build.log; exit 1; }
_R_CHECK_SYSTEM_CLOCK_=FALSE _R_CHECK_FORCE_SUGGESTS_=false \
  R CMD check --no-manual --no-tests --as-cran quorvik_*.tar.gz >check.log 2>&1 || true
grep -E "^(\* checking .*(WARNING|ERROR|NOTE)|Status:)" check.log || true
if ! grep -q "^Status: " check.log || grep -q -E "^Status: .*(ERROR|WARNING)" check.log; then
  cat quorvik.Rcheck/00check.log 2>/dev/null || cat check.log
  exit 1
fi
# Every NOTE the status counts must be found on a "* checking" line, so that
# none escapes the allow-list.
counted=$(sed -n -E 's/^Status: (.*[^0-9])?([0-9]+) NOTEs?$/\2/p' check.log)
found=$(grep -c -E "^\* checking .*NOTE$" check.log || true)
unexpected=0
if [ "${counted:-0}" -ne "$found" ]; then
  echo "check.sh: the status counts ${counted:-0} NOTEs, the log shows $found" >&2
  unexpected=1
fi
while IFS= read -r note; do
  allowed=0
  for pattern in "${allowed_notes[@]}"; do
    if [[ $note =~ $pattern ]]; then allowed=1; break; fi
  done
  if [ "$allowed" -eq 0 ]; then
    echo "check.sh: a NOTE not on the allow-list: $note" >&2
    unexpected=1
  fi
done < <(grep -E "^\* checking .*NOTE$" check.log || true)
if [ "$unexpected" -ne 0 ]; then
  cat quorvik.Rcheck/00check.log 2>/dev/null || cat check.log
  exit 1
fi
