#!/usr/bin/env bash
# One-thread searches of a past revision and of the working tree, side by
# side: builds bench/search_driver.cpp against the library sources of each
# (the OBJECTS of src/Makevars.in but R's own glue) with the light bench
# host of each, then runs them alternately, pinned to one core. The values
# printed must agree to the last digit.
#
#   bash bench/side_by_side.sh [revision] [core]    # default f9bc94b, core 3
set -euo pipefail
cd "$(dirname "$0")/.."
rev=${1:-f9bc94b}
core=${2:-3}
work=$(mktemp -d)
trap 'git worktree remove --force "$work/old" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
git worktree add --detach "$work/old" "$rev" >/dev/null 2>&1

build() {
    local tree=$1 out=$2 files=""
    local objects
    objects=$(sed -n '/^OBJECTS/,/^$/p' "$tree/src/Makevars.in" | sed 's/OBJECTS =//; s/\\//g')
    for o in $objects; do
        case $o in init.o | r_host.o) continue ;; esac
        files="$files $tree/src/${o%.o}.cpp"
    done
    # shellcheck disable=SC2086
    g++ -std=c++17 -O2 -ffp-contract=off -pthread -I"$tree/inst/include" -I"$tree/include" -I"$tree/src" \
        bench/search_driver.cpp "$tree/bench/bench_host.cpp" $files -o "$out" -lm
}
build "$work/old" "$work/old.bin"
build . "$work/new.bin"
for round in 1 2; do
    echo "== $rev, round $round"
    taskset -c "$core" "$work/old.bin"
    echo "== working tree, round $round"
    taskset -c "$core" "$work/new.bin"
done
