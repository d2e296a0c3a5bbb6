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
set -eu
bin=$(cd "${1:?usage: compare_gdal_polygonize.sh BIN_DIR [N ...]}" && pwd)
shift
[ $# -gt 0 ] || set -- 1000 3000
reps=${REPS:-5}
opts=${EXPORT_OPTS:-}
threads=${THREADS:-1 4}
work=${WORK:-$(mktemp -d /tmp/polygonize_compare.XXXXXX)}
mkdir -p "$work"
cd "$work"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for n in "$@"; do
  # Each size in a directory of its own: the export finds the model data
  # file TEST.MDL beside the result.
  mkdir -p "n$n"
  cd "n$n"
  "$bin/block_map_bench" --write-result=. --side="$n" --write-classes
  gdal_translate -q -of GTiff -a_nodata 0 -a_ullr 0 "$n" "$n" 0 BIG.cls "b$n.tif"
  : > "gdal$n.txt"
  for t in $threads; do : > "ours$n.t$t.txt"; done
  r=1
  while [ "$r" -le "$reps" ]; do
    rm -f "g$n.dxf"
    # gdal_polygonize's DXF layer refuses its DN field; it writes the polygons all the same.
    /usr/bin/time -f "%e %M" -o time.txt gdal_polygonize.py -q -f DXF "b$n.tif" "g$n.dxf" 2> /dev/null || true
    read -r gs gm < time.txt
    echo "$gs $gm" >> "gdal$n.txt"
    line="N=$n run $r: gdal_polygonize $gs s $gm KB"
    for t in $threads; do
      rm -f "O$n.DXF"
      # shellcheck disable=SC2086 # EXPORT_OPTS is a list of options
      /usr/bin/time -f "%e %M" -o time.txt "$bin/vrkexport" --ascii --units-per-mm 10 --threads "$t" $opts \
        -o "O$n.DXF" BIG.KRG 2> /dev/null
      read -r os om < time.txt
      echo "$os $om" >> "ours$n.t$t.txt"
      line="$line, export on $t $os s $om KB"
    done
    echo "$line"
    r=$((r + 1))
  done
  g=$(cut -d' ' -f1 "gdal$n.txt" | median)
  first=
  for t in $threads; do
    ot=$(cut -d' ' -f1 "ours$n.t$t.txt" | median)
    om=$(cut -d' ' -f2 "ours$n.t$t.txt" | sort -n | tail -1)
    [ -n "$first" ] || { first=$t; o=$ot; }
    # The class grid, the blocks held for the writer (64 MB a thread, 8 MB of
    # the piece being written, 8 MB in the writer's hands) and 16 MB.
    budget=$(awk -v n="$n" -v t="$t" 'BEGIN { printf "%.0f", (n * n + (t > 1 ? 64 * t + 16 : 0) * 1048576 + 16 * 1048576) / 1024 }')
    printf 'N=%s medians: gdal_polygonize %s s, export on %s threads %s s, ratio %s, speed-up %s; peak %s KB (bound %s KB)\n' \
      "$n" "$g" "$t" "$ot" "$(awk -v a="$ot" -v b="$g" 'BEGIN { printf "%.2f", a / b }')" \
      "$(awk -v a="$o" -v b="$ot" 'BEGIN { printf "%.2f", a / b }')" "$om" "$budget"
  done
  printf 'N=%s DXF: export %s bytes, gdal_polygonize %s bytes\n' "$n" "$(wc -c < "O$n.DXF")" "$(wc -c < "g$n.dxf")"
  cd ..
done
