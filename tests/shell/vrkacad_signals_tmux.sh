#!/bin/sh
# The real vrkacad in a detached 80 x 25 tmux terminal, ended by a signal at
# the moments that matter: while the parameter form of an export is shown
# (the drawing's temporary file exists by then), and while the help page of
# a finished drawing is shown.  Afterwards the output's name holds the
# earlier file or the complete drawing, never a part of one, no temporary
# file or "isol.tmp" is left, the exit status tells the signal and the
# terminal is back in its normal mode.
# Usage: vrkacad_signals_tmux.sh <vrkacad program> <samples directory>
set -u
program=$1
samples=$2
case_name=signals
. "$(dirname "$0")/tmux_session.sh"
runs=0

# Starts vrkacad in a fresh directory; the shell around it prints its exit
# status and the terminal's mode when it has ended.
start() {
  rm -rf "$work/run"
  mkdir "$work/run"
  cp "$samples/WALKERB.KRG" "$samples/WALKER.KRP" "$samples/WALKER.MDL" "$work/run/"
  printf 'old' >"$work/run/$1"
  cd "$work/run" || exit 1
  # A server of its own for each run: the last one may still be ending.
  tm kill-server >/dev/null 2>&1
  runs=$((runs + 1))
  socket="vrk-signals-$$-$runs"
  LANG=C.UTF-8 tm new-session -d -x 80 -y 25 -e LANG=C.UTF-8 -e LC_ALL= \
    "sh -c '\"$program\"; echo \"exit status \$?\"; stty -a | tr \" \" \"\\n\" | grep -x -e icanon -e -icanon; sleep 30'" ||
    fail "tmux did not start"
  wait_for "VRK 3.0 software package"
}

# The keys from the file list to the parameter form of the file at
# position $1 of the list (Down $1 - 1 times), over an existing output.
to_form() {
  n=1
  while [ "$n" -lt "$1" ]; do tm send-keys Down; sleep 0.1; n=$((n + 1)); done
  tm send-keys Enter
  wait_for "Map export :"
  tm send-keys Enter
  wait_for "Exists ! Enter - replace"
  accept_binary_dos
}

program_pid() {
  shell=$(tm display-message -p '#{pane_pid}')
  pgrep -P "$shell" | head -n 1
}

# $1 signal, $2 the exit status it gives
ended_by() {
  pid=$(program_pid)
  [ -n "$pid" ] || fail "vrkacad is not running"
  kill -s "$1" "$pid"
  wait_for "exit status $2"
  [ "$1" = KILL ] && return 0
  # The terminal's mode is printed a moment after the status.
  i=0
  while [ $i -lt 200 ] && ! tm capture-pane -p | grep -x -q -e icanon -e -icanon; do sleep 0.05; i=$((i + 1)); done
  tm capture-pane -p | grep -x -q icanon || fail "the terminal was not restored after SIG$1"
}

no_leftovers() {
  for f in "$work"/run/vrk* "$work"/run/isol.tmp; do
    [ -e "$f" ] && fail "left behind: $f"
  done
  return 0
}

# The list is sorted: WALKER.KRP first, WALKERB.KRG second.
for sig in TERM:143 HUP:129 INT:130; do
  name=${sig%%:*}
  status=${sig##*:}
  start WALKERB.DXF
  wait_for "WALKERB.KRG"
  to_form 2
  ended_by "$name" "$status"
  [ "$(cat WALKERB.DXF)" = old ] || fail "SIG$name in the form: the earlier drawing is lost"
  no_leftovers

  start WALKER.DXF
  wait_for "WALKER.KRP"
  to_form 1
  ended_by "$name" "$status"
  [ "$(cat WALKER.DXF)" = old ] || fail "SIG$name in the contour form: the earlier drawing is lost"
  no_leftovers
done

# SIGKILL cannot be answered: the temporary file stays, but the output's
# name still holds the earlier file.
start WALKERB.DXF
wait_for "WALKERB.KRG"
to_form 2
ended_by KILL 137
[ "$(cat WALKERB.DXF)" = old ] || fail "SIGKILL in the form: the earlier drawing is lost"

# A hang-up at the help page of a finished drawing: the drawing is complete.
start OTHER.DXF
wait_for "WALKERB.KRG"
tm send-keys Down
sleep 0.1
tm send-keys Enter
wait_for "Map export :"
export_ascii_map
ended_by HUP 129
no_leftovers
/usr/bin/python3 - <<'PY' || fail "the drawing of the help page is not complete"
import ezdxf
doc = ezdxf.readfile("WALKERB.DXF")
assert len(doc.modelspace()) > 100
data = open("WALKERB.DXF", "rb").read()
assert data.rstrip(b"\r\n \0").endswith(b"EOF"), data[-20:]
print("WALKERB.DXF complete:", len(doc.modelspace()), "entities")
PY
echo "ok"
