#!/usr/bin/env bash
# Installs the package from this checkout into the library folder $1 (by
# default build/rlib). It builds from a fresh copy of the package files, so no
# object file of an earlier build is reused and the checkout stays clean.
set -euo pipefail
cd "$(dirname "$0")/.."
lib="${1:-build/rlib}"
mkdir -p "$lib"
lib="$(cd "$lib" && pwd)"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/quorvik"
tar --exclude='./build' --exclude='./build-*' --exclude='./.git' --exclude='*.o' \
    --exclude='*.so' -cf - . | tar -xf - -C "$stage/quorvik"
R CMD INSTALL --no-multiarch --library="$lib" "$stage/quorvik" >"$stage/install.log" 2>&1 || {
  cat "$stage/install.log" >&2
  exit 1
}
echo "installed quorvik into $lib"
