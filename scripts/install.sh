#!/usr/bin/env bash
# Installs the package from this checkout into the library folder $1 (by
# default build/rlib), building from a clean copy so no object file of an
# earlier build is reused.
set -euo pipefail
cd "$(dirname "$0")/.."
lib="${1:-build/rlib}"
mkdir -p "$lib"
R CMD INSTALL --preclean --no-multiarch --library="$lib" . >"build/install.log" 2>&1 || {
  cat build/install.log >&2
  exit 1
}
echo "installed quorvik into $lib"
