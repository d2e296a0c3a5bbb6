# shellcheck shell=sh disable=SC2154 # threads, reps, run_peer, run_ours and bound_kb come from the caller
# compare_rounds.sh: sourced by the comparison scripts.
#
# compare_rounds N PEER PEER_OUT OURS_OUT runs REPS rounds: in each the
# caller's run_peer, then run_ours T for each T of $threads, every output
# (PEER_OUT, OURS_OUT) removed before its run; each runs its program through
# timed (wall seconds and peak resident KB into time.txt).  Then it prints the
# medians, the ratio to the peer, the speed-up over the first thread count
# and the peak against the caller's bound_kb N T, and leaves the peer's
# median in g and the first thread count's in o.  Unless DISK_PROBE=0, each
# round ends with the disk's pace at that time: 1 GB written and synced by
# dd (a shared disk's pace changes within minutes, and a drawing of
# gigabytes goes at it).  Every run is pinned by taskset to CORES (default
# 0-3), the peer's and ours alike.

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
timed() { /usr/bin/time -f "%e %M" -o time.txt taskset -c "${CORES:-0-3}" "$@"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
disk_pace() {
  dd if=/dev/zero of=disk_probe.bin bs=2M count=512 conv=fsync 2>&1 | awk '/copied/ { print $(NF - 1), $NF }'
  rm -f disk_probe.bin
}

compare_rounds() {
  n=$1 peer=$2 peer_out=$3 ours_out=$4
  : > "peer$n.txt"
  for t in $threads; do : > "ours$n.t$t.txt"; done
  r=1
  while [ "$r" -le "$reps" ]; do
    rm -f "$peer_out"
    # The peers' DXF layers refuse their ID fields; they write the drawing all the same.
    run_peer 2> /dev/null || true
    read -r gs gm < time.txt
    echo "$gs $gm" >> "peer$n.txt"
    line="N=$n run $r: $peer $gs s $gm KB"
    for t in $threads; do
      rm -f "$ours_out" isol.tmp
      run_ours "$t" 2> /dev/null
      read -r os om < time.txt
      echo "$os $om" >> "ours$n.t$t.txt"
      line="$line, export on $t $os s $om KB"
    done
    [ "${DISK_PROBE:-1}" = 0 ] || line="$line, disk $(disk_pace)"
    echo "$line"
    r=$((r + 1))
  done
  g=$(cut -d' ' -f1 "peer$n.txt" | median)
  o=
  for t in $threads; do
    ot=$(cut -d' ' -f1 "ours$n.t$t.txt" | median)
    om=$(cut -d' ' -f2 "ours$n.t$t.txt" | sort -n | tail -1)
    [ -n "$o" ] || o=$ot
    printf 'N=%s medians: %s %s s, export on %s threads %s s, ratio %s, speed-up %s; peak %s KB (bound %s KB)\n' \
      "$n" "$peer" "$g" "$t" "$ot" "$(ratio "$ot" "$g")" "$(ratio "$o" "$ot")" "$om" "$(bound_kb "$n" "$t")"
  done
  printf 'N=%s DXF: export %s bytes, %s %s bytes\n' "$n" "$(wc -c < "$ours_out")" "$peer" "$(wc -c < "$peer_out")"
}
