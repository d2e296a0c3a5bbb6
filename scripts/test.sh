#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal
# build, then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the tests labelled parallel (several
# threads or processes at once) under ThreadSanitizer, then the fuzz
# targets.  Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVRK_SANITIZE=ON -DVRK_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900

cmake -S . -B build-tsan -DVRK_TSAN=ON
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 \
  ctest --test-dir build-tsan -L parallel --no-tests=ignore --output-on-failure -j "$jobs" --timeout 900
scripts/fuzz.sh 30
