#!/bin/sh
# compare_gdal_contour.sh BIN_DIR [N ...]
#
# The contour map export of an N x N point result (a smooth field, about
# 15 % of the nodes without data, 10 classes at density 7: 63 levels) by
# vrkexport, side by side with gdal_contour on the same grid as a
# GeoTIFF (the nodes without data as nodata) and the same 63 levels, into
# DXF files.  The two run in turn, REPS times each (default 5); every
# output is removed before its run.  Prints each run's wall time and
# maximum resident set (/usr/bin/time), the medians and their ratio, and
# between each N and the next the exponents e of time ~ N^e for both and of
# the export's time against its DXF size (1.0: time linear in the output)
# and against the sizes of its result file and its DXF together (1.0: time
# linear in the input plus the output).
# BIN_DIR holds vrkexport and contour_inputs (a build with
# -DVRK_BENCH=ON); N defaults to 1000 2000 4000; WORK (default a fresh
# directory under /tmp) takes the files; EXPORT_OPTS (default none) adds
# options to vrkexport; THREADS (default "1 4") are the thread counts of the
# export (--threads), each run in every round after gdal_contour; the first
# one is the base of the speed-ups and of the exponents.  FIELD=wide takes
# the field of wide hills (contour_inputs), whose DXF grows like N.
# OUTPUT_FREE=1 runs the export with the drawing's file I/O switched off
# (BIN_DIR/libnull_output.so preloaded): its DXF size is then 0.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:?usage: compare_gdal_contour.sh BIN_DIR [N ...]}" && pwd)
shift
[ $# -gt 0 ] || set -- 1000 2000 4000
reps=${REPS:-5}
opts=${EXPORT_OPTS:-}
threads=${THREADS:-1 4}
field=${FIELD:-}
work=${WORK:-$(mktemp -d /tmp/contour_compare.XXXXXX)}
mkdir -p "$work"
cd "$work"

: > "$work/medians.txt"
# shellcheck source=bench/compare_rounds.sh
. "$here/compare_rounds.sh"
# shellcheck disable=SC2086 # the levels are one argument each
run_peer() { timed gdal_contour -q -f DXF -fl $levels "c$n.tif" "g$n.dxf"; }
# shellcheck disable=SC2086 # EXPORT_OPTS is a list of options
free=${OUTPUT_FREE:+env LD_PRELOAD=$bin/libnull_output.so}
# shellcheck disable=SC2086 # $free is empty or a command and its words
run_ours() { timed $free "$bin/vrkexport" --ascii --units-per-mm 10 --density 7 --threads "$1" $opts -o "O$n.DXF" "C$n.KRP"; }
# The grid, the edge marks of each thread, the blocks held for the writer
# (64 MB a thread, 8 MB of the level being written, 8 MB in the writer's
# hands), the file sink's buffers of whole blocks (32 MB) and 16 MB.
bound_kb() {
  awk -v n="$1" -v t="$2" 'BEGIN { printf "%.0f", ((4 + 2 * t) * n * n + (t > 1 ? 64 * t + 16 : 0) * 1048576 + 48 * 1048576) / 1024 }'
}

for n in "$@"; do
  # shellcheck disable=SC2086 # FIELD is empty or one word
  "$bin/contour_inputs" . "$n" $field
  gdal_translate -q -of GTiff -a_nodata -9999 -a_ullr 0 "$n" "$n" 0 "c$n.bin" "c$n.tif"
  levels=$(cat "c$n.levels")
  compare_rounds "$n" gdal_contour "g$n.dxf" "O$n.DXF"
  echo "$n $g $o $(wc -c < "O$n.DXF") $(wc -c < "C$n.KRP")" >> medians.txt
done
awk 'NR > 1 {
       l = log($1 / n)
       printf "N=%s to %s: gdal_contour time ~ N^%.2f, export time ~ N^%.2f", n, $1, log($2 / g) / l, log($3 / o) / l
       # With the output free the DXF has no size.
       if ($4 > 0 && d > 0) printf ", export DXF ~ N^%.2f, export time ~ DXF^%.2f", log($4 / d) / l, log($3 / o) / log($4 / d)
       # The work an export cannot avoid: the records read and the DXF written.
       printf ", export time ~ (result + DXF)^%.2f", log($3 / o) / log(($5 + $4) / (r + d))
       printf "\n"
     }
     { n = $1; g = $2; o = $3; d = $4; r = $5 }' medians.txt
