#!/usr/bin/env bash
# Runs every test: the C++ unit tests under ctest, then the R integration
# tests with testthat against the package installed into build/rlib.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

echo "== C++ unit tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

echo "== R integration tests"
bash scripts/install.sh build/rlib
R_LIBS="$PWD/build/rlib" Rscript -e 'testthat::test_dir("tests/testthat", package = "quorvik", load_package = "installed", stop_on_failure = TRUE)'

echo "== R CMD check"
bash scripts/check.sh
