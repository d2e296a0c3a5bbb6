#!/usr/bin/env bash
# The demo of vrkacad: installs what is missing, builds everything, copies
# the Walker Lake sample results and their model data file into a fresh
# scratch directory and starts vrkacad there, so that the title screen
# shows the sample files at once.  The drawings made are left in that
# directory, which is named when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

demo=$(mktemp -d "${TMPDIR:-/tmp}/vrkacad-demo.XXXXXX")
cp samples/demo/* "$demo/"
cd "$demo"
"$root/build/bin/vrkacad" || true
echo "The demo directory (sample files and the drawings made): $demo"
ls -l "$demo"
