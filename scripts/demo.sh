#!/usr/bin/env bash
# The main job: installs quorvik and runs projection pursuits on R's iris
# data and MASS's crabs, printing each projection found and its index.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
mkdir -p build
bash scripts/install.sh build/rlib >/dev/null
R_LIBS="$PWD/build/rlib" Rscript scripts/demo.R
