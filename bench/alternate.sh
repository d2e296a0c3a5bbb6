#!/bin/sh
# alternate.sh NAME COMMAND [NAME COMMAND ...]
#
# Runs the commands in turn, ROUNDS times (default 5): round 1 runs each
# once in the order given, round 2 again, and so on, so that a machine whose
# pace changes within minutes (other tenants, the shared disk) slows every
# command alike.  Each runs through `sh -c` pinned by taskset to CORES
# (default 0-3); BEFORE (default none) runs untimed before each, e.g. to
# remove the outputs.  Prints each round's wall times, then for each command
# the median, the fastest and the slowest and the median's ratio to the
# first command's.  No figure here is a test: the ratio is what to read.
set -eu
if [ $# -lt 2 ] || [ $(($# % 2)) -ne 0 ]; then
  echo "usage: alternate.sh NAME COMMAND [NAME COMMAND ...]" >&2
  exit 2
fi
rounds=${ROUNDS:-5}
cores=${CORES:-0-3}
before=${BEFORE:-true}
times=$(mktemp -d "${TMPDIR:-/tmp}/alternate.XXXXXX")
trap 'rm -rf "$times"' EXIT

name=
cmd=
r=1
while [ "$r" -le "$rounds" ]; do
  line="round $r:"
  k=0
  i=1
  while [ "$i" -le $# ]; do
    eval "name=\${$i}"
    eval "cmd=\${$((i + 1))}"
    sh -c "$before"
    /usr/bin/time -f "%e" -o "$times/last" taskset -c "$cores" sh -c "$cmd" > /dev/null 2>&1 ||
      { echo "$name failed: $cmd" >&2; exit 1; }
    t=$(cat "$times/last")
    echo "$t" >> "$times/$k"
    line="$line $name $t s"
    k=$((k + 1))
    i=$((i + 2))
  done
  echo "$line"
  r=$((r + 1))
done

k=0
i=1
first=
while [ "$i" -le $# ]; do
  eval "name=\${$i}"
  stats=$(sort -n "$times/$k" | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }')
  med=${stats%% *}
  [ -n "$first" ] || first=$med
  echo "$stats" | awk -v n="$name" -v f="$first" '{ printf "%s: median %.3f s (%.3f-%.3f), ratio to the first %.2f\n", n, $1, $2, $3, $1 / f }'
  k=$((k + 1))
  i=$((i + 2))
done
