#!/usr/bin/env bash
# The differential run of the six indices against the references
# (fuzz/differential.cpp), on several processes side by side:
#   bash fuzz/differential.sh [seconds] [processes] [first seed]
# (defaults 3600 s, 2 processes, seed 1; process k takes seed first + k).
# Builds into build (the plain RelWithDebInfo build), runs a copy of the
# driver, prints every process's progress and mismatches as they come and
# ends with one line that sums them up; fails when a case mismatched.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-3600}"
processes="${2:-2}"
first="${3:-1}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j4 --target quorvik_differential >/dev/null
# A copy, so that a rebuild during the run leaves it alone.
runner="$(mktemp -d)"
trap 'rm -rf "$runner"' EXIT
cp build/tests/cpp/quorvik_differential "$runner/"

echo "differential run: $processes processes, $seconds s each, seeds $first.. ($(date -u +%FT%TZ))"
pids=()
for ((k = 0; k < processes; ++k)); do
  "$runner/quorvik_differential" --seconds "$seconds" --seed $((first + k)) \
    | sed -u "s/^/[seed $((first + k))] /" | tee "$runner/out.$k" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

cases=0 mismatches=0 finished=0
for ((k = 0; k < processes; ++k)); do
  line="$(grep 'differential done:' "$runner/out.$k" || true)"
  [ -n "$line" ] || continue
  finished=$((finished + 1))
  cases=$((cases + $(sed -n 's/.*done: \([0-9]*\) cases.*/\1/p' <<<"$line")))
  mismatches=$((mismatches + $(sed -n 's/.* \([0-9]*\) mismatches.*/\1/p' <<<"$line")))
done
echo "DIFFERENTIAL RESULT: $cases cases, $mismatches mismatches, $finished of $processes processes finished ($(date -u +%FT%TZ))"
[ "$mismatches" -eq 0 ] && [ "$finished" -eq "$processes" ]
