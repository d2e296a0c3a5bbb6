#!/bin/sh
# compare_gdal_polygonize.sh BIN_DIR [N ...]
#
# The block map export of an N x N block result (the field of
# block_map_bench: ten classes, regions a few dozen cells across, blocks
# that do not meet the conditions, a corner without cells, 400 data
# points) by vrkexport, side by side with gdal_polygonize on the same
# cells' signed classes as a GeoTIFF (the cells without data, class 0, as
# nodata), both into DXF files.  The two run in turn, REPS times each
# (default 5); every output is removed before its run.  Prints each run's
# wall time and maximum resident set (/usr/bin/time), the medians and their
# ratio, the export's peak against its bound, and both DXF sizes.  BIN_DIR holds vrkexport and block_map_bench (a build with
# -DVRK_BENCH=ON); N defaults to 1000 3000; WORK (default a fresh directory
# under /tmp) takes the files; EXPORT_OPTS (default none) adds options to
# vrkexport; THREADS (default "1 4") are the thread counts of the export
# (--threads), each run in every round after gdal_polygonize.
# OUTPUT_FREE=1 runs the export with the drawing's file I/O switched off
# (BIN_DIR/libnull_output.so preloaded): its DXF size is then 0.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:?usage: compare_gdal_polygonize.sh BIN_DIR [N ...]}" && pwd)
shift
[ $# -gt 0 ] || set -- 1000 3000
reps=${REPS:-5}
opts=${EXPORT_OPTS:-}
threads=${THREADS:-1 4}
work=${WORK:-$(mktemp -d /tmp/polygonize_compare.XXXXXX)}
mkdir -p "$work"
cd "$work"

# shellcheck source=bench/compare_rounds.sh
. "$here/compare_rounds.sh"
run_peer() { timed gdal_polygonize.py -q -f DXF "b$n.tif" "g$n.dxf"; }
free=${OUTPUT_FREE:+env LD_PRELOAD=$bin/libnull_output.so}
# shellcheck disable=SC2086 # EXPORT_OPTS is a list of options, $free a command
run_ours() { timed $free "$bin/vrkexport" --ascii --units-per-mm 10 --threads "$1" $opts -o "O$n.DXF" BIG.KRG; }
# The class grid, the blocks held for the writer (8 MB a thread, 8 MB of
# the piece being written, 8 MB in the writer's hands), the file sink's
# buffers of whole blocks (32 MB) and 16 MB.
bound_kb() { awk -v n="$1" -v t="$2" 'BEGIN { printf "%.0f", (n * n + (t > 1 ? 8 * t + 16 : 0) * 1048576 + 48 * 1048576) / 1024 }'; }

for n in "$@"; do
  # Each size in a directory of its own: the export finds the model data
  # file TEST.MDL beside the result.
  mkdir -p "n$n"
  cd "n$n"
  "$bin/block_map_bench" --write-result=. --side="$n" --write-classes
  gdal_translate -q -of GTiff -a_nodata 0 -a_ullr 0 "$n" "$n" 0 BIG.cls "b$n.tif"
  compare_rounds "$n" gdal_polygonize "g$n.dxf" "O$n.DXF"
  cd ..
done
