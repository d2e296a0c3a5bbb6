#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal
# build, then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the tests labelled parallel (several
# threads or processes at once) under ThreadSanitizer, then the fuzz
# targets; the Release build a user makes is built and tested too.  Every
# build treats warnings as errors.  Exits non-zero on any failure.  JOBS=N
# limits the cores it takes.
set -euo pipefail
cd "$(dirname "$0")/.."
# JOBS=N limits the builds and the test runs to N at once (default: the
# number of processors).
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
case "$jobs" in
  '' | *[!0-9]* | 0) echo "JOBS must be a number of 1 or more, not \"$jobs\"" >&2; exit 2 ;;
esac
scripts/install-deps.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRK_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

# The build a user makes: -O3 finds warnings the other levels do not, and
# every drawing must come out the same to the byte there too.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVRK_WERROR=ON
cmake --build build-release -j "$jobs"
ctest --test-dir build-release --output-on-failure -j "$jobs" --timeout 600

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVRK_SANITIZE=ON -DVRK_BENCH=OFF -DVRK_WERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900

cmake -S . -B build-tsan -DVRK_TSAN=ON -DVRK_WERROR=ON
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir build-tsan -L parallel --no-tests=ignore --output-on-failure -j "$jobs" --timeout 900
scripts/fuzz.sh 30
