#!/bin/sh
# Runs the real vrkacad in detached tmux terminals, in a scratch directory
# holding the sample block result and its model data file.  The cases:
#   export       one block map export at 80 x 25: the drawing must appear and
#                load in ezdxf;
#   colours T    on terminal type T the bar of the file list, the chosen
#                option and the output file field differ from their
#                neighbours (xterm-256color, xterm, screen, linux, vt100,
#                xterm-mono);
#   too_small    a terminal under 80 x 25 shows its whole message at every
#                width, Esc, Ctrl-C and q end the program with status 0 and
#                the terminal restored, and growing the window goes on where
#                the program was;
#   refused      TERM=dumb is refused at once with a message and status 1.
#   quit         in the file list function keys are still read whole (F2,
#                the arrows), and Esc ends the program promptly (well
#                within a second: a check that it does not wait on).
# Usage: vrkacad_tmux.sh <vrkacad program> <samples directory> [case ...]
# (all cases when none is named).
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
samples=$2
shift 2
case_name=shell
. "$(dirname "$0")/tmux_session.sh"
# Each start has a server of its own: a server being killed can still hold
# its socket when the next one starts; a case may keep a configuration.
runs=0
socket="vrk-shell-$$-0"
conf=/dev/null
tm() { tmux -L "$socket" -f "$conf" "$@"; }

# Waits until the pane no longer shows the text, up to 10 seconds.
wait_gone() {
  i=0
  while [ $i -lt 200 ]; do
    tm capture-pane -p 2>/dev/null | grep -F -q -- "$1" || return 0
    sleep 0.05
    i=$((i + 1))
  done
  fail "never went: $1"
}

# start <columns> <rows> <terminal type> [keep]: vrkacad in a new tmux server;
# with keep the pane stays when the program ends, for its screen.  The exit
# status goes to a file (tmux does not always learn it before the pane is
# dead).
start() {
  tm kill-server >/dev/null 2>&1
  runs=$((runs + 1))
  socket="vrk-shell-$$-$runs"
  if [ "${4:-}" = keep ]; then conf="$work/keep.conf"; else conf=/dev/null; fi
  rm -f "$work/status"
  LANG=C.UTF-8 tm new-session -d -x "$1" -y "$2" -e LANG=C.UTF-8 -e LC_ALL= \
    sh -c 'TERM=$1 "$2"; echo $? > status.new; mv status.new status' sh "$3" "$program" ||
    fail "tmux did not start"
}

# Waits until the program has ended; prints its exit status.
exit_status() {
  i=0
  until [ -s "$work/status" ]; do
    i=$((i + 1))
    [ $i -gt 200 ] && { echo "not ended"; return; }
    sleep 0.05
  done
  cat "$work/status"
}

# differ <what> <text> <row> <col> <drow> <dcol>: in the pane with its
# attributes, the cell at (row, col) from the first character of the text
# and the cell (drow, dcol) further must look different (colour, bold,
# reverse video, blink...).
differ() {
  tm capture-pane -e -p > "$work/pane"
  /usr/bin/python3 - "$work/pane" "$@" <<'PY' || fail "$1: looks like its neighbour"
import re, sys
pane, what, text, r0, c0, dr, dc = sys.argv[1], sys.argv[2], sys.argv[3], *map(int, sys.argv[4:8])
rows = []  # each row: a list of (character, look)
for line in open(pane, encoding="utf-8").read().split("\n"):
    look, cells = {}, []
    for part in re.split(r"(\x1b\[[0-9;]*m)", line):
        if part.startswith("\x1b["):
            codes = [int(x) if x else 0 for x in part[2:-1].split(";")]
            i = 0
            while i < len(codes):
                c = codes[i]
                if c == 0: look = {}
                elif c in (38, 48):  # 256 colours or RGB
                    n = 3 if codes[i + 1] == 5 else 5
                    look["fg" if c == 38 else "bg"] = tuple(codes[i:i + n]); i += n - 1
                elif 30 <= c <= 37 or 90 <= c <= 97: look["fg"] = c
                elif 40 <= c <= 47 or 100 <= c <= 107: look["bg"] = c
                elif c == 39: look.pop("fg", None)
                elif c == 49: look.pop("bg", None)
                elif 21 <= c <= 29: look.pop(c - 20, None); look.pop(2, None) if c == 22 else None
                else: look[c] = True
                i += 1
        else:
            cells += [(ch, tuple(sorted(look.items(), key=str))) for ch in part]
    rows.append(cells)
plain = ["".join(ch for ch, _ in r) for r in rows]
at = [(r, line.find(text)) for r, line in enumerate(plain) if text in line]
if not at: sys.exit(print(what + ": not on the screen: " + text) or 1)
r, c = at[0][0] + r0, at[0][1] + c0
def look(r, c):
    if r >= len(rows) or c >= len(rows[r]):
        return " ", {}
    return rows[r][c][0], dict(rows[r][c][1])
def seen(cell, text_too):
    # What the eye sees of a cell: the colour behind it (the foreground's
    # in reverse video), and for a character also its own colour and
    # weight.  A blank shows only what is behind it.
    ch, l = cell
    rev = l.get(7, False)
    behind = l.get("fg", "default fg") if rev else l.get("bg", "default bg")
    if not text_too:
        return behind, l.get(4, False)
    front = l.get("bg", "default bg") if rev else l.get("fg", "default fg")
    return behind, l.get(4, False), front, l.get(1, False), l.get(5, False)
ca, cb = look(r, c), look(r + dr, c + dc)
text_too = ca[0] != " " and cb[0] != " "
a, b = seen(ca, text_too), seen(cb, text_too)
print("%s: %r at (%d,%d) %s, neighbour %r %s" % (what, ca[0], r + 1, c + 1, ca[1], cb[0], cb[1]))
sys.exit(0 if a != b else 1)
PY
}

# The block map export.
case_export() {
  start 80 25 screen
  wait_for "VRK 3.0 software package"
  wait_for "WALKERB.KRG"
  tm send-keys Enter
  wait_for "Map export :"
  wait_for "Output file : WALKERB"
  export_ascii_map
  tm send-keys Escape
  # The file list throws away keys typed ahead: the next one waits for it.
  wait_gone "HELP"
  leave_vrkacad

  [ -s WALKERB.DXF ] || fail "no WALKERB.DXF"
  /usr/bin/python3 - <<'PY' || fail "ezdxf could not load WALKERB.DXF"
import ezdxf
doc = ezdxf.readfile("WALKERB.DXF")
n = len(doc.modelspace())
assert n > 100, n
print("WALKERB.DXF:", n, "entities")
PY
  rm -f WALKERB.DXF
}

# The marks of the screens on one terminal type.
case_colours() {
  start 80 25 "$1"
  wait_for "WALKERB.KRG"
  # The bar against the list beside and below it.
  differ "$1 bar" "WALKERB.KRG" 0 0 0 -1
  differ "$1 bar" "WALKERB.KRG" 0 0 1 0
  tm send-keys Enter
  wait_for "Output file : WALKERB"
  # The field (column 41) against the window before it, below it and the
  # ".DXF" after its 24 cells.
  differ "$1 field" "Output file : WALKERB" 0 14 0 -1
  differ "$1 field" "Output file : WALKERB" 0 14 1 0
  differ "$1 field" "Output file : WALKERB" 0 14 0 24
  tm send-keys Enter
  wait_for "File type : Binary   ASCII"
  # The chosen option against the window before it and the other option.
  differ "$1 chosen option" "File type : Binary" 0 12 0 -1
  differ "$1 chosen option" "File type : Binary" 0 12 0 9
  tm kill-server
}

# The message fits, in words, at <columns> x <rows>.
whole_message() {
  start "$1" "$2" screen keep
  wait_for "80 x 25"
  text=$(tm capture-pane -p | tr -s ' \n' '  ')
  for sentence in "This program needs a terminal of at least 80 x 25 characters." \
    "Please enlarge the window." "Esc, Ctrl-C or q ends the program."; do
    case "$text" in *"$sentence"*) ;; *) fail "$1 x $2: the message is cut: $sentence" ;; esac
  done
}

# Ends the program on the too small screen with the key; the terminal is
# given back.
ends_with() {
  tm send-keys "$@"
  status=$(exit_status)
  [ "$status" = 0 ] || fail "$* on the too small screen: exit status $status"
  tm capture-pane -p | grep -F -q "80 x 25" && fail "$*: the terminal was not given back"
  return 0
}

case_too_small() {
  whole_message 80 24
  ends_with q
  whole_message 30 10
  ends_with Escape
  whole_message 20 8
  ends_with C-c
  # Every other key waits; growing the window shows the program's screen,
  # shrinking it again and growing it back returns to the same dialog.
  whole_message 80 24
  tm send-keys Enter x F1
  sleep 0.2
  tm resize-window -x 80 -y 25
  wait_for "VRK 3.0 software package"
  wait_for "WALKERB.KRG"
  tm send-keys Enter
  wait_for "Output file : WALKERB"
  tm resize-window -x 80 -y 24
  wait_for "80 x 25"
  tm resize-window -x 80 -y 25
  wait_for "Output file : WALKERB"
  tm send-keys Escape
  # The file list throws away keys typed ahead.
  wait_gone "Map export :"
  tm send-keys Escape
  status=$(exit_status)
  [ "$status" = 0 ] || fail "vrkacad at its end: $status"
  tm kill-server
}

case_quit() {
  start 80 25 xterm-256color
  wait_for "WALKERB.KRG"
  tm send-keys F2
  wait_for "Change current drive/path to :"
  tm send-keys Escape
  wait_gone "Change current drive/path to :"
  wait_for "WALKERB.KRG"
  tm send-keys Down Up End Home
  sleep 0.3
  [ -s "$work/status" ] && fail "a cursor key in the file list ended the program"
  tm capture-pane -p | grep -F -q "WALKERB.KRG" || fail "the file list went"
  started=$(date +%s%N)
  tm send-keys Escape
  status=$(exit_status)
  took=$(( ($(date +%s%N) - started) / 1000000 ))
  [ "$status" = 0 ] || fail "Esc in the file list: exit status $status"
  [ "$took" -lt 1000 ] || fail "Esc in the file list: the program took $took ms to end"
  tm kill-server
}

case_refused() {
  start 80 25 dumb keep
  [ "$(exit_status)" = 1 ] || fail "TERM=dumb: exit status not 1"
  tm capture-pane -p -J -S - | grep -F -q 'The terminal type "dumb" is unknown here or cannot place the cursor' ||
    fail "TERM=dumb: no message"
  tm kill-server
}

cp "$samples/WALKERB.KRG" "$samples/WALKER.MDL" "$work/"
echo "set -g remain-on-exit on" > "$work/keep.conf"
cd "$work" || exit 1
[ $# -gt 0 ] || set -- export "colours xterm-256color" "colours xterm" "colours screen" "colours linux" \
  "colours vt100" "colours xterm-mono" too_small refused quit
for c in "$@"; do
  echo "--- $c"
  # shellcheck disable=SC2086
  eval case_$c
done
echo "ok"
