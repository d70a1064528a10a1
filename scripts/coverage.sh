#!/usr/bin/env bash
# Reports which lines the tests run, with no threshold: the C++ unit tests
# built with gcov's counts (CMake option QUORVIK_COVERAGE, build-coverage/,
# summed by lcov), then the R integration tests with covr, which counts the
# package's R lines and the C++ lines R reaches. Prints a table per file and
# leaves the lcov and covr data in build/coverage/. Takes some minutes: the
# R suite runs once more, with its long calls.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
out="$PWD/build/coverage"
mkdir -p "$out"

echo "== C++ lines the unit tests run"
cmake -S . -B build-coverage -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVIK_COVERAGE=ON >/dev/null
cmake --build build-coverage -j4
lcov --zerocounters --directory build-coverage --quiet
ctest --test-dir build-coverage -j4 >"$out/ctest.log" || { cat "$out/ctest.log"; exit 1; }
lcov --capture --directory build-coverage --output-file "$out/all.info" --quiet 2>/dev/null
lcov --extract "$out/all.info" "$PWD/src/*" "$PWD/inst/include/*" \
     --output-file "$out/cpp.info" --quiet
lcov --list "$out/cpp.info"

echo "== R lines (and the C++ lines they reach) the R tests run"
# covr builds in the package's folder: a clean copy of it, so that the
# checkout stays clean.
rm -rf "$out/quorvik"
mkdir -p "$out/quorvik"
git ls-files -co --exclude-standard | grep -v -E '^build(-|/)' | tar -cf - -T - | tar -xf - -C "$out/quorvik"
# QUORVIK_COVERAGE tells the tests that time is spent on the counts.
QUORVIK_COVERAGE=1 OUT="$out" NOT_CRAN=true Rscript -e '
cov <- covr::package_coverage(file.path(Sys.getenv("OUT"), "quorvik"), type = "tests",
                              quiet = TRUE)
saveRDS(cov, file.path(Sys.getenv("OUT"), "r.rds"))
print(cov, group = "filename")'
