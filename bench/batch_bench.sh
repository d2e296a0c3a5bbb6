#!/bin/sh
# batch_bench.sh BIN_DIR [COUNT] [N]
#
# A batch of COUNT contour map exports (default 32) of N x N point results
# (default 500; the field of contour_bench, 10 classes at density 7: 63
# levels), ASCII DXF, by one vrkexport call at -j 1 and at -j JOBS
# (default 4), in turn, REPS rounds (default 3), every call pinned by
# taskset to CORES (default 0-3).  Prints each run's wall time and the
# medians with the fastest and slowest run.  BIN_DIR holds vrkexport and contour_inputs (a build
# with -DVRK_BENCH=ON); WORK (default a fresh directory under /tmp) takes
# the files.  OUTPUT_FREE=1 runs every export with the drawings' file I/O
# switched off (BIN_DIR/libnull_output.so preloaded, inherited by the
# children); the DXF size is then 0.
set -eu
bin=$(cd "${1:?usage: batch_bench.sh BIN_DIR [COUNT] [N]}" && pwd)
count=${2:-32}
n=${3:-500}
reps=${REPS:-3}
jobs=${JOBS:-4}
cores=${CORES:-0-3}
work=${WORK:-$(mktemp -d /tmp/batch_bench.XXXXXX)}
free=${OUTPUT_FREE:+env LD_PRELOAD=$bin/libnull_output.so}
mkdir -p "$work"
cd "$work"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

"$bin/contour_inputs" . "$n"
i=1
while [ "$i" -le "$count" ]; do
  cp "C$n.KRP" "R$i.KRP"
  i=$((i + 1))
done
: > time1.txt
: > "time$jobs.txt"
r=1
while [ "$r" -le "$reps" ]; do
  for j in 1 "$jobs"; do
    rm -rf "out$j"
    mkdir "out$j"
    # shellcheck disable=SC2086 # $free is empty or a command and its words
    /usr/bin/time -f "%e" -o time.txt taskset -c "$cores" $free "$bin/vrkexport" --ascii --units-per-mm 10 --density 7 \
      -j "$j" --outdir "out$j" R*.KRP 2> /dev/null
    cat time.txt >> "time$j.txt"
    printf '%s results of %s x %s, -j %s, run %s: %s s\n' "$count" "$n" "$n" "$j" "$r" "$(cat time.txt)"
  done
  r=$((r + 1))
done
spread() { sort -n "$1" | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%s-%s", a, b }'; }
one=$(median < time1.txt)
all=$(median < "time$jobs.txt")
printf 'medians: -j 1 %s s (%s), -j %s %s s (%s), speed-up %s; %s bytes of DXF per batch\n' "$one" \
  "$(spread time1.txt)" "$jobs" "$all" "$(spread "time$jobs.txt")" \
  "$(awk -v a="$one" -v b="$all" 'BEGIN { printf "%.2f", a / b }')" "$(cat out1/*.DXF | wc -c)"
