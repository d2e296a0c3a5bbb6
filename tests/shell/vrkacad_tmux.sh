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
#   fields T     on terminal type T the first key typed replaces a
#                proposed value (the output name, the number 1 of the
#                scale), typing stops at a field's end, and the key panel
#                says what Esc does (xterm-256color, xterm, xterm-mono);
#   no_color     NO_COLOR=1 on a 256-colour terminal: no colour at all,
#                the marks in reverse video;
#   fallback     a terminal type the host lacks that names an xterm-like
#                terminal runs as xterm-256color, said in one line;
#   centred      in a 120 x 40 terminal the screen stands in the middle;
#   suspend      Ctrl-Z under an interactive shell stops the program with
#                the terminal given back; fg brings the screen back;
#   start_dir    vrkacad DIR starts in DIR; the command line's answers
#                (--help, --version, an unknown option, a missing DIR);
#   contour      a contour map export leaves no isol.tmp behind.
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
  # VRK_ENV: more of the environment (NO_COLOR=1); VRK_ARGS: arguments.
  LANG=C.UTF-8 tm new-session -d -x "$1" -y "$2" -e LANG=C.UTF-8 -e LC_ALL= \
    sh -c 'TERM=$1 env $3 "$2" $4; echo $? > status.new; mv status.new status' sh "$3" "$program" \
    "${VRK_ENV:-}" "${VRK_ARGS:-}" ||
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
  tm capture-pane -p -J -S - | grep -F -q 'set TERM to the type of a terminal that can' ||
    fail "TERM=dumb: the message does not say which TERM to set"
  tm kill-server
}

# The text of the pane's row that holds <text>, from column <col> (from 1)
# for <width> characters.
pane_cells() {
  tm capture-pane -p | /usr/bin/python3 -c '
import sys
text, col, width = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for line in sys.stdin.read().split("\n"):
    if text in line:
        print(line.ljust(col + width)[col - 1:col - 1 + width]); break
' "$@"
}

case_fields() {
  start 80 25 "$1"
  wait_for "WALKERB.KRG"
  wait_for "ESC-exit"
  tm send-keys Enter
  wait_for "Output file : WALKERB"
  wait_for "ESC-back"
  # The first key replaces the proposed name; typing stops at the field's
  # end: ".DXF" beside it stays.
  tm send-keys x
  wait_for "Output file : x "
  tm send-keys End ' Карта 0123456789012345678901234567890'
  sleep 0.3
  [ "$(pane_cells "Output file :" 41 28)" = "x Карта 0123456789012345.DXF" ] ||
    fail "$1: the name ran past its field: $(pane_cells "Output file :" 41 28)"
  accept_binary_dos
  # 5 typed over the proposed 1 (the cursor in the field's second cell).
  tm send-keys 5
  sleep 0.3
  [ "$(pane_cells "1 mm. of drawing represents" 49 12)" = "5           " ] ||
    fail "$1: typing 5 over the scale's 1 gave: $(pane_cells "1 mm. of drawing represents" 49 12)"
  differ "$1 number field" "1 mm. of drawing represents" 0 42 0 -1
  # Esc cancels the form: nothing is written.
  tm send-keys Escape
  wait_for "ESC-exit"
  ls "$work" | grep -q "DXF" && fail "$1: a cancelled form left a drawing"
  leave_vrkacad
  tm kill-server
}

case_no_color() {
  VRK_ENV=NO_COLOR=1 start 80 25 xterm-256color
  wait_for "WALKERB.KRG"
  differ "no colour bar" "WALKERB.KRG" 0 0 0 -1
  tm capture-pane -e -p > "$work/pane"
  /usr/bin/python3 - "$work/pane" <<'PY' || fail "NO_COLOR: colours were sent"
import re, sys
codes = []
for m in re.finditer(r"\x1b\[([0-9;]*)m", open(sys.argv[1], encoding="utf-8").read()):
    codes += [int(x) for x in m.group(1).split(";") if x]
colours = [c for c in codes if 30 <= c <= 49 and c not in (39, 49) or 90 <= c <= 107]
assert not colours, colours
assert 7 in codes, "no reverse video"
PY
  tm send-keys Escape
  tm kill-server
}

case_fallback() {
  term=xterm-kitty
  infocmp "$term" >/dev/null 2>&1 && term=foot-vrk-unknown
  start 80 25 "$term" keep
  wait_for "WALKERB.KRG"
  tm send-keys Escape
  [ "$(exit_status)" = 0 ] || fail "$term: exit status not 0"
  n=$(tm capture-pane -p -J -S - | grep -c "no description of the terminal type \"$term\" here; using xterm-256color")
  [ "$n" = 1 ] || fail "$term: not told in one line ($n)"
  tm kill-server
}

case_centred() {
  start 120 40 xterm-256color
  wait_for "VRK 3.0 software package"
  # Row 4, column 52 of the 80 x 25 screen, 7 rows and 20 columns in.
  row=$(tm capture-pane -p | grep -n "VRK 3.0 software package" | cut -d: -f1)
  [ "$row" = 11 ] || fail "centred: the title on row $row, not 11"
  [ "$(pane_cells "VRK 3.0 software package" 72 24)" = "VRK 3.0 software package" ] ||
    fail "centred: not at column 72: $(tm capture-pane -p | grep "VRK 3.0")"
  tm send-keys Escape
  tm kill-server
}

case_suspend() {
  tm kill-server >/dev/null 2>&1
  runs=$((runs + 1))
  socket="vrk-shell-$$-$runs"
  conf=/dev/null
  shell=$(command -v bash || echo sh)
  LANG=C.UTF-8 tm new-session -d -x 80 -y 25 -e LANG=C.UTF-8 -e LC_ALL= -e PS1='vrk$ ' \
    "$shell" --norc -i 2>/dev/null || LANG=C.UTF-8 tm new-session -d -x 80 -y 25 -e PS1='vrk$ ' sh -i ||
    fail "tmux did not start"
  wait_for 'vrk$'
  tm send-keys "TERM=xterm-256color '$program'" Enter
  wait_for "WALKERB.KRG"
  tm send-keys C-z
  wait_for "Stopped"
  tm capture-pane -p | grep -F -q "WALKERB.KRG" && fail "Ctrl-Z: the terminal was not given back"
  tm send-keys "fg" Enter
  wait_for "WALKERB.KRG"
  wait_for "Select the file"
  tm send-keys Escape
  wait_for 'vrk$ '
  sleep 0.2
  tm capture-pane -p | grep -F -q "Select the file" && fail "after fg: the program did not end"
  tm kill-server
}

case_start_dir() {
  mkdir -p "$work/other dir"
  cp "$work/WALKERB.KRG" "$work/other dir/OTHER.KRG"
  VRK_ARGS="other" start 80 25 xterm-256color
  # "other" does not exist: status 1 and a line that names it.
  [ "$(exit_status)" = 1 ] || fail "vrkacad other: exit status not 1"
  mv "$work/other dir" "$work/other"
  VRK_ARGS="other" start 80 25 xterm-256color
  wait_for "OTHER.KRG"
  tm capture-pane -p | grep -F -q "WALKERB.KRG" && fail "vrkacad other: lists the current directory"
  tm send-keys Escape
  [ "$(exit_status)" = 0 ] || fail "vrkacad other: exit status not 0"
  tm kill-server
  "$program" --help | grep -F -q "Usage: vrkacad [DIRECTORY]" || fail "--help"
  "$program" --version | grep -F -q "vrkacad" || fail "--version"
  "$program" --bogus 2> "$work/err" && fail "--bogus was taken"
  "$program" --bogus 2>/dev/null
  [ $? = 2 ] || fail "--bogus: exit status not 2"
  grep -F -q 'unknown option "--bogus"' "$work/err" || fail "--bogus: no message"
  "$program" "$work/nothere" 2> "$work/err"
  [ $? = 1 ] || fail "a missing DIR: exit status not 1"
  grep -F -q "nothere" "$work/err" || fail "a missing DIR: not named"
}

case_contour() {
  cp "$samples/WALKER.KRP" "$work/"
  start 80 25 xterm-256color
  wait_for "WALKER.KRP"
  tm send-keys Enter
  wait_for "Output file : WALKER "
  export_ascii_map
  tm send-keys Escape
  wait_gone "HELP"
  leave_vrkacad
  [ -s WALKER.DXF ] || fail "no WALKER.DXF"
  [ -e isol.tmp ] && fail "isol.tmp left behind"
  rm -f WALKER.DXF WALKER.KRP
}

cp "$samples/WALKERB.KRG" "$samples/WALKER.MDL" "$work/"
echo "set -g remain-on-exit on" > "$work/keep.conf"
cd "$work" || exit 1
[ $# -gt 0 ] || set -- export "colours xterm-256color" "colours xterm" "colours screen" "colours linux" \
  "colours vt100" "colours xterm-mono" too_small refused quit "fields xterm-256color" "fields xterm" \
  "fields xterm-mono" no_color fallback centred suspend start_dir contour
for c in "$@"; do
  echo "--- $c"
  # shellcheck disable=SC2086
  eval case_$c
done
echo "ok"
