#!/bin/sh
# vrkexport in a real (tmux) terminal: a progress line of the contour
# levels while a contour map is drawn, gone when the result's line comes;
# with standard error not a terminal, no progress at all.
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

"$program" --density 7 -o again.dxf WALKER.KRP 2> err.txt || fail "the second export failed"
grep -q "levels" err.txt && fail "progress written where standard error is not a terminal"
[ "$(wc -l < err.txt)" -eq 1 ] || fail "not one line: $(cat err.txt)"
grep -q "$(printf '\r')" err.txt && fail "a carriage return in standard error"
echo "vrkexport in a terminal: passed"
