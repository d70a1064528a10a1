#!/usr/bin/env bash
# Runs every test: the layout of the C++ files (scripts/format.sh, and
# scripts/layout.sh: every source listed and described, no include cycle) and
# the lints of the R files (scripts/lint.sh), the C++ unit tests under ctest,
# built with every warning an error, the same tests built with ASan and UBSan
# and with ThreadSanitizer, a short run of every fuzz harness (fuzz/run.sh,
# 15 s each), every .C entry point called from R under valgrind, then the R
# integration tests with testthat against the package installed into
# build/rlib, and R CMD check.
set -euo pipefail
cd "$(dirname "$0")/.."
# R asks timedatectl for the time zone where TZ is unset, which warns on a
# machine without systemd; the tests run in UTC.
export TZ="${TZ:-UTC}"
bash scripts/deps.sh

echo "== Layout of the C++ files"
bash scripts/format.sh
bash scripts/layout.sh

echo "== Lints of the R files"
bash scripts/lint.sh

echo "== C++ unit tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVIK_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

echo "== C++ unit tests with AddressSanitizer and UBSan"
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVIK_SANITIZE=ON >/dev/null
cmake --build build-san -j"$(nproc)"
ctest --test-dir build-san --output-on-failure -j"$(nproc)"

echo "== C++ unit tests with ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVIK_TSAN=ON >/dev/null
cmake --build build-tsan -j"$(nproc)"
ctest --test-dir build-tsan --output-on-failure -j"$(nproc)"

echo "== Fuzz harnesses, 15 s each"
bash fuzz/run.sh 15

echo "== .C entry points under valgrind"
bash scripts/valgrind.sh

echo "== R integration tests"
bash scripts/install.sh build/rlib
NOT_CRAN=true R_LIBS="$PWD/build/rlib" Rscript -e 'testthat::test_dir("tests/testthat", package = "quorvik", load_package = "installed", stop_on_failure = TRUE)'

echo "== R CMD check"
bash scripts/check.sh
