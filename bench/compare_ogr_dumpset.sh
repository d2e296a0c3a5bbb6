#!/bin/sh
# compare_ogr_dumpset.sh BIN_DIR [N]
#
# dumpset's table (operation 4) of an N point model data file (3
# coordinates, 2 variables; dumpset_inputs), side by side with ogr2ogr
# writing the same points from a CSV file (with its column types) into an
# "ESRI Shapefile" table.  The two run in turn, REPS times each (default 5);
# every output is removed before its run.  Prints each run's wall time and
# maximum resident set (/usr/bin/time), the medians and their ratio.
# BIN_DIR holds dumpset and dumpset_inputs (a build with -DVRK_BENCH=ON); N
# defaults to 1000000; WORK (default a fresh directory under /tmp) takes
# the files.
set -eu
bin=$(cd "${1:?usage: compare_ogr_dumpset.sh BIN_DIR [N]}" && pwd)
n=${2:-1000000}
reps=${REPS:-5}
work=${WORK:-$(mktemp -d /tmp/dumpset_compare.XXXXXX)}
mkdir -p "$work"
cd "$work"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

"$bin/dumpset_inputs" . "$n"
: > ours.txt
: > ogr.txt
r=1
while [ "$r" -le "$reps" ]; do
  rm -rf ogr
  /usr/bin/time -f "%e %M" -o time.txt ogr2ogr -f "ESRI Shapefile" ogr model.csv
  read -r gs gm < time.txt
  rm -f MODEL.DBF
  /usr/bin/time -f "%e %M" -o time.txt "$bin/dumpset" 4 1 model.mdl MODEL.DBF 0 > /dev/null
  read -r os om < time.txt
  echo "$gs $gm" >> ogr.txt
  echo "$os $om" >> ours.txt
  printf 'run %s: ogr2ogr %s s %s KB, dumpset %s s %s KB\n' "$r" "$gs" "$gm" "$os" "$om"
  r=$((r + 1))
done
g=$(cut -d' ' -f1 ogr.txt | median)
o=$(cut -d' ' -f1 ours.txt | median)
printf 'N=%s medians: ogr2ogr %s s, dumpset %s s, ratio %s; tables %s vs %s bytes\n' \
  "$n" "$g" "$o" "$(awk -v a="$o" -v b="$g" 'BEGIN { printf "%.3f", a / b }')" \
  "$(wc -c < MODEL.DBF)" "$(wc -c < ogr/model.dbf)"
