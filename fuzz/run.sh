#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang into build-fuzz and runs each for
# a number of seconds (default 15):
#   bash fuzz/run.sh [seconds] [harness ...]
# Harnesses: indices ludcomp orthonormal sort optimize1 optimize2 optimize3 polish
# (all by default). With QUORVIK_FUZZ_PARALLEL=1 they run side by side.
# New inputs go to build-fuzz/corpus/<harness> (fuzz/corpus/<harness> holds
# the seeds and is only read); a failing input is kept in
# build-fuzz/artifacts/<harness>/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-15}"
shift || true
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(indices ludcomp orthonormal sort optimize1 optimize2 optimize3 polish)
fi

cmake -S . -B build-fuzz -DQUORVIK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${harnesses[@]/#/fuzz_}" >/dev/null

run_one() {
  local name="$1" corpus="build-fuzz/corpus/$1" artifacts="build-fuzz/artifacts/$1/"
  mkdir -p "$corpus" "$artifacts"
  local log="build-fuzz/fuzz-$name.log"
  if build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$artifacts" \
       "$corpus" "fuzz/corpus/$name" >"$log" 2>&1; then
    local runs
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "fuzz $name: ${runs:-?} executions in ${seconds} s, no failure"
  else
    echo "fuzz $name: FAILED, see $log and $artifacts" >&2
    grep -E "quorvik fuzz|ERROR|runtime error|SUMMARY" "$log" | head -5 >&2 || true
    return 1
  fi
}

status=0
if [ "${QUORVIK_FUZZ_PARALLEL:-0}" = 1 ]; then
  pids=()
  for h in "${harnesses[@]}"; do run_one "$h" & pids+=($!); done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
else
  for h in "${harnesses[@]}"; do run_one "$h" || status=1; done
fi
exit $status
