#!/usr/bin/env bash
# The demo of vrkacad: installs what is missing, builds vrkacad (its help
# file and configuration with it, nothing else), copies
# the Walker Lake sample results and their model data file into a fresh
# scratch directory and starts vrkacad there, so that the title screen
# shows the sample files at once.  The drawings made are left in that
# directory, which is named when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# JOBS=N limits the build to N compilers at once (default: the number of
# processors).
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
case "$jobs" in
  '' | *[!0-9]* | 0) echo "JOBS must be a number of 1 or more, not \"$jobs\"" >&2; exit 2 ;;
esac
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs" --target vrkacad

demo=$(mktemp -d "${TMPDIR:-/tmp}/vrkacad-demo.XXXXXX")
cp samples/demo/* "$demo/"
cd "$demo"
"$root/build/bin/vrkacad" || true
echo "The demo directory (sample files and the drawings made): $demo"
ls -l "$demo"
