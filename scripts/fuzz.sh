#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each for the
# given number of seconds (default 60) from its seed corpus in fuzz/corpus.
# Fails when a target crashes, a sanitizer reports, a run hangs (10 s) or
# takes more than 2 GB.  Findings land in build-fuzz/fuzz-findings/.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
# JOBS=N: at most N compilers and fuzz targets at once (default: the
# number of processors).
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
build=build-fuzz

mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVRK_FUZZ=ON -DVRK_BENCH=OFF -DVRK_WERROR=ON > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs" --target vrk_fuzz_all

findings="$build/fuzz-findings"
mkdir -p "$findings" "$build/fuzz-corpus"
targets=()
for bin in "$build"/fuzz/*_fuzz; do targets+=("$(basename "$bin" _fuzz)"); done

run_one() {
  local t=$1
  local work="$build/fuzz-corpus/$t"
  mkdir -p "$work"
  # New inputs go to the work corpus; the seeds in fuzz/corpus stay as
  # they are.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/${t}_fuzz" "$work" "fuzz/corpus/$t" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$t-" > "$findings/$t.log" 2>&1 &&
    echo 0 > "$findings/$t.status" || echo 1 > "$findings/$t.status"
}

# As many targets at a time as there are processors.
for t in "${targets[@]}"; do
  rm -f "$findings/$t.status"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
done
wait

failed=0
for t in "${targets[@]}"; do
  if [ "$(cat "$findings/$t.status" 2>/dev/null)" = 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$findings/$t.log" | tail -1)
    echo "fuzz $t: ${runs:-?} runs in ${seconds} s, no finding"
  else
    failed=1
    echo "fuzz $t: FINDING (log $findings/$t.log)" >&2
    grep -E "ERROR|SUMMARY|broken promise|runtime error|Test unit written" "$findings/$t.log" | head -8 >&2 || true
  fi
done
exit "$failed"
