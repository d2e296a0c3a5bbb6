#!/bin/sh
# vrkexport in a real (tmux) terminal: a progress line of the contour
# levels while a contour map is drawn, gone when the result's line comes;
# in a narrow terminal, three at once, the line is cut to its width and
# overwrites itself; with standard error not a terminal, no progress at all.
#   sh vrkexport_tmux.sh <vrkexport> <samples/demo>
program=$1
samples=$2
case_name=vrkexport_tmux
. "$(dirname "$0")/../shell/tmux_session.sh"

cp "$samples/WALKER.KRP" "$samples/WALKER.MDL" "$work/"
cd "$work" || fail "no work directory"
LANG=C.UTF-8 tm new-session -d -x 120 -y 25 sh || fail "tmux did not start"
tm pipe-pane -o "cat >> '$work/raw'"
tm send-keys "'$program' --density 7 WALKER.KRP; echo \"status \$?\"" Enter
wait_for "status 0"
screen=$(tm capture-pane -p)
echo "$screen" | grep -F -q "WALKER.KRP: point map of a variable -> WALKER.DXF, " || fail "no line of the drawing"
echo "$screen" | grep -F -q "levels" && fail "the progress line was left on the screen"
# What the terminal was sent reaches the log a moment after the screen.
i=0
while [ $i -lt 40 ] && ! grep -a -q "WALKER.KRP: [0-9]* of 63 levels" raw 2>/dev/null; do sleep 0.05; i=$((i + 1)); done
grep -a -q "WALKER.KRP: [0-9]* of 63 levels" raw || fail "no progress line was written"
[ -f WALKER.DXF ] || fail "no drawing"

# 40 columns, three exports of long names at once: each progress line is
# one line of at most 39 characters, written over the one before.
for n in 1 2 3; do cp WALKER.KRP "WALKER_WITH_A_LONG_NAME_$n.KRP"; done
tm resize-window -x 40 -y 25 || fail "the terminal cannot be narrowed"
tm send-keys "clear" Enter
: > raw
# Exports this small may end before a progress line is due: a few rounds.
round=0
while [ $round -lt 20 ]; do
  round=$((round + 1))
  tm send-keys "'$program' --density 7 -j 3 --outdir narrow WALKER_WITH_A_LONG_NAME_*.KRP; echo \"narrow \$?\" $round" Enter
  wait_for "narrow 0 $round"
  progress=$(tr '\r' '\n' < raw | grep -a -v -- ' -> ' | sed -n 's/^\x1b\[K\(WALKER_WITH_A_LONG_NAME_[1-3]\.KRP: [^\x1b]*\).*/\1/p')
  [ -n "$progress" ] && break
done
[ -n "$progress" ] || fail "no progress line in the narrow terminal"
# Each progress line as written after a carriage return and the clear of
# the line: at most 39 characters, cut with "..." (the line of one export
# alone is 45).
wide=$(echo "$progress" | awk '{ if (length($0) > 39) print }' | head -n 1)
[ -z "$wide" ] || fail "a progress line wider than the terminal: $wide"
echo "$progress" | grep -q '\.\.\.$' || fail "no progress line was cut: $progress"
screen=$(tm capture-pane -p)
echo "$screen" | grep -F -q "levels" && fail "a progress line was left on the narrow screen"
[ "$(ls narrow | wc -l)" -eq 3 ] || fail "not three drawings: $(ls narrow)"

"$program" --density 7 -o again.dxf WALKER.KRP 2> err.txt || fail "the second export failed"
grep -q "levels" err.txt && fail "progress written where standard error is not a terminal"
[ "$(wc -l < err.txt)" -eq 1 ] || fail "not one line: $(cat err.txt)"
grep -q "$(printf '\r')" err.txt && fail "a carriage return in standard error"
echo "vrkexport in a terminal: passed"
