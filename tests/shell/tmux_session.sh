# Sourced by the tmux cases: a detached 80 x 25 tmux terminal of its own
# (socket named after the case and the process), a scratch directory $work
# removed at the end, and the steps the cases share.
# Needs: program (the vrkacad program) and case_name set by the caller.
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed: skipped"; exit 77; }
socket="vrk-$case_name-$$"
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

# vrkacad in the current directory, in a UTF-8 terminal.
start_vrkacad() {
  LANG=C.UTF-8 tm new-session -d -x 80 -y 25 -e LANG=C.UTF-8 -e LC_ALL= "$program" || fail "tmux did not start"
}

# From an accepted output name to the parameter form: Binary DXF, DOS
# texts.
accept_binary_dos() {
  tm send-keys Enter
  wait_for "File type : Binary   ASCII"
  tm send-keys Enter
  wait_for "Cyrillic for : DOS    WINDOWS"
  tm send-keys Enter
  wait_for "F5 - change variable"
}

# From the output window with the proposed name to the help window of the
# finished drawing: ASCII DXF, DOS texts, the map form's defaults.
export_ascii_map() {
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
}

# Esc in the file list: the program must end.
leave_vrkacad() {
  wait_for "Select the file"
  tm send-keys Escape
  i=0
  while [ $i -lt 100 ] && tm has-session 2>/dev/null; do sleep 0.05; i=$((i + 1)); done
  tm has-session 2>/dev/null && fail "vrkacad did not end"
}
