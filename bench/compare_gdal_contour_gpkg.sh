#!/bin/sh
# compare_gdal_contour_gpkg.sh BIN_DIR [N ...]
#
# The GeoPackage of a contour map, side by side with gdal_contour: the
# N x N point result of contour_inputs (a smooth field, about 15 % of the
# nodes without data, 63 levels: ten classes at density 7) by
# `vrkexport --format gpkg` (its layers contours, bands and labels; the
# inputs have no model data file), and `gdal_contour -f GPKG` with the same
# 63 levels on the GeoTIFF of the same grid (the nodes without data as
# nodata), lines only.  The two run in turn, REPS rounds (default 7), both
# pinned by taskset to the same CORES (default 2,3); every output is
# removed before its run.  THREADS (default "1 2") are the export's
# --threads, each run in every round after gdal_contour (on 2 the bands
# are made beside the tracing).  Prints each run's wall time and peak
# resident set, the medians, the ratio (export / gdal_contour) and each
# side's minimum and maximum.  BIN_DIR holds vrkexport and contour_inputs (a build
# with -DVRK_BENCH=ON); N defaults to 1000; WORK (default a fresh directory
# under /tmp) takes the files; DISK_PROBE=1 adds the disk's pace to each
# round.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:?usage: compare_gdal_contour_gpkg.sh BIN_DIR [N ...]}" && pwd)
shift
[ $# -gt 0 ] || set -- 1000
reps=${REPS:-7}
# timed (compare_rounds.sh) pins every run to CORES.
CORES=${CORES:-2,3}
threads=${THREADS:-1 2}
DISK_PROBE=${DISK_PROBE:-0}
work=${WORK:-$(mktemp -d /tmp/gpkg_compare.XXXXXX)}
mkdir -p "$work"
cd "$work"

# shellcheck source=bench/compare_rounds.sh
. "$here/compare_rounds.sh"
# shellcheck disable=SC2086 # the levels are one argument each
run_peer() { timed gdal_contour -q -f GPKG -fl $levels "c$n.tif" "g$n.gpkg"; }
run_ours() {
  timed "$bin/vrkexport" --threads "$1" --format gpkg --units-per-mm 10 --density 7 \
    -o "O$n.gpkg" "C$n.KRP"
}
# The program with GDAL loaded (36 MB resident for a small map), the value
# grid and the edge marks (6 bytes a node), the cell centres and the bands'
# lists of cells (8), the boundary of the largest band with its index and
# the GeoPackage's writes in flight (36 MB); on 2 threads up to 4 bands
# waiting to be written (16 MB more).
bound_kb() { awk -v n="$1" -v t="$2" 'BEGIN { printf "%.0f", (14 * n * n + (72 + (t > 1 ? 16 : 0)) * 1048576) / 1024 }'; }
span() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s-%s", lo, hi }'; }

for n in "$@"; do
  "$bin/contour_inputs" . "$n"
  gdal_translate -q -of GTiff -a_nodata -9999 -a_ullr 0 "$n" "$n" 0 "c$n.bin" "c$n.tif"
  levels=$(cat "c$n.levels")
  compare_rounds "$n" gdal_contour "g$n.gpkg" "O$n.gpkg"
  line="N=$n min-max: gdal_contour $(cut -d' ' -f1 "peer$n.txt" | span) s"
  for t in $threads; do line="$line, export on $t $(cut -d' ' -f1 "ours$n.t$t.txt" | span) s"; done
  echo "$line"
done
