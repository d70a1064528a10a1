#!/usr/bin/env bash
# Installs what building and testing quorvik needs on a Debian machine, when
# it is missing: R with its headers, testthat, CMake, a C++ compiler,
# GoogleTest and Google Benchmark.
set -euo pipefail

packages=(r-base-dev r-cran-testthat cmake g++ make libgtest-dev libbenchmark-dev)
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
