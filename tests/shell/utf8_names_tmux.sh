#!/bin/sh
# Runs the real vrkacad in a tmux terminal in a directory of copies with
# other names: the sample block result as "карта.krg" and as the long
# "Очень_длинное_имя.KRG", its model data file in small letters
# ("walker.mdl", the header says WALKER.MDL), and a result whose name has
# no code page 866 form.  Every name must be listed, the long and the
# foreign one shortened with the mark; the drawings must get the proposed
# names (the long one whole) and the data points.
# Usage: utf8_names_tmux.sh <vrkacad program> <samples directory>
set -u
program=$1
samples=$2
case_name=utf8
. "$(dirname "$0")/tmux_session.sh"

cp "$samples/WALKERB.KRG" "$work/карта.krg"
cp "$samples/WALKERB.KRG" "$work/Очень_длинное_имя.KRG"
cp "$samples/WALKERB.KRG" "$work/a€.krg"
cp "$samples/WALKER.MDL" "$work/walker.mdl"
cd "$work" || exit 1
start_vrkacad
wait_for "VRK 3.0 software package"
# Sorted by the bytes shown: a?~.krg, Очень_д~.KRG, карта.krg.
wait_for "a?~.krg"
wait_for "Очень_д~.KRG"
wait_for "карта.krg"
tm send-keys Down Down
sleep 0.2
tm send-keys Enter
wait_for "Input file : карта.krg"
wait_for "Output file : карта"
export_ascii_map
tm capture-pane -p | grep -F -q "File not found" && fail "the model data file in small letters was not found"
tm send-keys Escape
wait_for "Очень_д~.KRG"
tm send-keys Down
sleep 0.2
tm send-keys Enter
wait_for "Input file : Очень_д~.KRG"
wait_for "Output file : Очень_длинное_имя"
export_ascii_map
tm send-keys Escape
leave_vrkacad

[ -s "Очень_длинное_имя.DXF" ] || fail "no Очень_длинное_имя.DXF: $(ls)"
[ -s "карта.DXF" ] || fail "no карта.DXF: $(ls)"
/usr/bin/python3 - <<'PY' || fail "ezdxf could not load карта.DXF, or it has no data points"
import ezdxf
doc = ezdxf.readfile("карта.DXF")
labels = [e for e in doc.modelspace() if e.dxf.layer == "FAC2"]
assert len(labels) > 100, len(labels)
print("карта.DXF:", len(doc.modelspace()), "entities,", len(labels), "data point labels")
PY
echo "ok"
