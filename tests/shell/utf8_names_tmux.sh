#!/bin/sh
# Runs the real vrkacad in a tmux terminal in a directory of copies with
# other names: the sample block result as "карта.krg", its model data file
# in small letters ("walker.mdl", the header says WALKER.MDL), and a result
# whose name has no code page 866 form.  The list must say that a name was
# left out and show the Cyrillic name; the drawing must get the proposed
# Cyrillic name and the data points.
# Usage: utf8_names_tmux.sh <vrkacad program> <samples directory>
set -u
program=$1
samples=$2
case_name=utf8
. "$(dirname "$0")/tmux_session.sh"

cp "$samples/WALKERB.KRG" "$work/карта.krg"
cp "$samples/WALKERB.KRG" "$work/a€.krg"
cp "$samples/WALKER.MDL" "$work/walker.mdl"
cd "$work" || exit 1
start_vrkacad
wait_for "Some names not shown !"
wait_for "Not in code page 866 or too long"
tm send-keys Enter
wait_for "VRK 3.0 software package"
wait_for "карта.krg"
tm capture-pane -p | grep -F -q "a€" && fail "a name without a code page 866 form is listed"
tm send-keys Enter
wait_for "Input file : карта.krg"
wait_for "Output file : карта"
export_ascii_map
tm capture-pane -p | grep -F -q "File not found" && fail "the model data file in small letters was not found"
tm send-keys Escape
# The fresh list says it again.
wait_for "Some names not shown !"
tm send-keys Enter
leave_vrkacad

[ -s "карта.DXF" ] || fail "no карта.DXF: $(ls)"
/usr/bin/python3 - <<'PY' || fail "ezdxf could not load карта.DXF, or it has no data points"
import ezdxf
doc = ezdxf.readfile("карта.DXF")
labels = [e for e in doc.modelspace() if e.dxf.layer == "FAC2"]
assert len(labels) > 100, len(labels)
print("карта.DXF:", len(doc.modelspace()), "entities,", len(labels), "data point labels")
PY
echo "ok"
