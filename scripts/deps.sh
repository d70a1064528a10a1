#!/usr/bin/env bash
# Installs what building and testing quorvik needs on a Debian machine, when
# it is missing: R with its headers, testthat, MASS (for its data), future and
# future.apply (the restarts of a search), parallelly (core counts), progressr
# (progress of long searches), quadprog (the margins of the split polish),
# ggplot2 (the autoplot method), class (the vignette's nearest neighbours), bit64 (tests of
# integer64 columns), mlbench (data sets of the search benchmarks in
# bench/), CMake, a C++ compiler, GoogleTest, Google Benchmark with OpenBLAS
# (the benchmarks' reference product), checkbashisms (devscripts, for R CMD
# check of the configure script), clang with its libFuzzer runtime (libclang-rt-14-dev) for
# the fuzz harnesses, valgrind, knitr, rmarkdown and pandoc, which build the
# vignette, qpdf, which R CMD check --as-cran needs once the package has
# built documents in inst/doc, clang-format and lintr (the layout of the C++
# files and the lints of the R files), covr and lcov (scripts/coverage.sh), and
# generics, broom, tibble, dplyr, recipes and caret (the tidy methods, the
# recipes step and the caret model list, tested where they are installed).
set -euo pipefail

packages=(r-base-dev r-cran-testthat r-cran-mass r-cran-future r-cran-future.apply
          r-cran-parallelly r-cran-progressr r-cran-quadprog r-cran-ggplot2 r-cran-bit64 r-cran-mlbench
          r-cran-class
          cmake g++ make libgtest-dev libbenchmark-dev libopenblas-dev devscripts clang libclang-rt-14-dev
          valgrind r-cran-knitr r-cran-rmarkdown pandoc qpdf clang-format-14 r-cran-lintr
          r-cran-covr lcov r-cran-generics r-cran-broom r-cran-tibble r-cran-dplyr r-cran-recipes
          r-cran-caret)
missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
