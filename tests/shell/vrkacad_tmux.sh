#!/bin/sh
# Runs the real vrkacad in a detached 80 x 25 tmux terminal through one
# block map export in a scratch directory holding the sample block result
# and its model data file; the drawing must appear and load in ezdxf.
# Usage: vrkacad_tmux.sh <vrkacad program> <samples directory>
set -u
program=$1
samples=$2
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed: skipped"; exit 77; }
socket="vrk-shell-$$"
work=$(mktemp -d)
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tm kill-server >/dev/null 2>&1; rm -rf "$work"; }
trap cleanup EXIT INT TERM
fail() { echo "FAIL: $*"; echo "--- screen ---"; tm capture-pane -p 2>/dev/null; exit 1; }

wait_for() {
  i=0
  while [ $i -lt 200 ]; do
    tm capture-pane -p 2>/dev/null | grep -F -q -- "$1" && return 0
    sleep 0.05
    i=$((i + 1))
  done
  fail "never showed: $1"
}

cp "$samples/WALKERB.KRG" "$samples/WALKER.MDL" "$work/"
cd "$work" || exit 1
LANG=C.UTF-8 tm new-session -d -x 80 -y 25 -e LANG=C.UTF-8 -e LC_ALL= "$program" || fail "tmux did not start"
wait_for "VRK 3.0 software package"
wait_for "WALKERB.KRG"
tm send-keys Enter
wait_for "Map export :"
wait_for "Output file : WALKERB"
tm send-keys Enter
wait_for "File type : Binary   ASCII"
tm send-keys Right
sleep 0.2
tm send-keys Enter
wait_for "Cyrillic for : DOS    WINDOWS"
tm send-keys Enter
wait_for "Exporting a map"
wait_for "F5 - change variable"
tm send-keys Enter
# Size warnings, if the sample's size asks them, are accepted.
i=0
while [ $i -lt 4 ] && tm capture-pane -p | grep -F -q "Enter-confirm"; do
  tm send-keys Enter
  sleep 0.3
  i=$((i + 1))
done
wait_for "HELP"
tm send-keys Escape
wait_for "Select the file"
tm send-keys Escape
i=0
while [ $i -lt 100 ] && tm has-session 2>/dev/null; do sleep 0.05; i=$((i + 1)); done
tm has-session 2>/dev/null && fail "vrkacad did not end"

[ -s WALKERB.DXF ] || fail "no WALKERB.DXF"
/usr/bin/python3 - <<'PY' || fail "ezdxf could not load WALKERB.DXF"
import ezdxf
doc = ezdxf.readfile("WALKERB.DXF")
n = len(doc.modelspace())
assert n > 100, n
print("WALKERB.DXF:", n, "entities")
PY
echo "ok"
